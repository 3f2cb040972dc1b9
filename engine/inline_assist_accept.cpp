// Choosing and accepting a candidate: by the accept key or by a click.
#include "engine/clock.h"
#include "engine/inline_assist.h"
#include "phrases/personal_phrases.h"

namespace velmora::inline_assist {

// Passes the current token, so the token check in accept holds for a click on a listed row; an
// index outside the rows is ignored.
void Inline::click_candidate(int index) {
  if (index < 0 || index >= static_cast<int>(rows_.size())) return;
  selected_ = index;
  proposal_ = display_of(rows_[index]);
  accept(token_);
}

void Inline::keep_rows(std::size_t count) {
  if (rows_.size() <= count) return;
  rows_.resize(count);
  // With 8 rows, selection 6 and count 5, the selection falls back to 0 and the proposal follows
  // it.
  if (selected_ >= static_cast<int>(count)) selected_ = 0;
  proposal_ = rows_.empty() ? std::string() : display_of(rows_[selected_]);
}

void Inline::accept(std::int64_t token) {
  if (token != token_ || proposal_.empty() || !target_) return;
  // Target and text are copied out because clear empties both members.
  std::shared_ptr<CaptureTarget> target = target_;
  std::string text = proposal_;
  bool personal = false;
  if (!rows_.empty() && selected_ >= 0 && selected_ < static_cast<int>(rows_.size())) {
    const Json& row = rows_[selected_];
    auto found = row.find("personal");
    personal = found != row.end() && found->is_boolean() && found->get<bool>();
  }
  clear();
  fingerprint_.reset();
  // A personal phrase with fields or a line break goes to the phrase window instead of straight
  // into the field.
  if (personal &&
      (!personal_phrases::fields(text).empty() || text.find('\n') != std::string::npos)) {
    open_phrase(target, text);
    return;
  }
  uia_->insert(*target, text);
  // The insertion counts as input, so the quiet delay starts over.
  last_input_ = monotonic();
}

void Inline::open_phrase(std::shared_ptr<CaptureTarget> target, const std::string& text) {
  if (modern_view_) modern_view_->open_phrase(*this, std::move(target), text);
}

}  // namespace velmora::inline_assist
