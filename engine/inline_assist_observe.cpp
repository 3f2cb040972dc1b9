// Observing the focused field: capture, fingerprint, lookup, present, arm.
#include <array>

#include "engine/clock.h"
#include "engine/inline_assist.h"
#include "foundation/text.h"
#include "windows/win32/api.h"
#include "windows/win32/key_state.h"

namespace velmora::inline_assist {
namespace {

constexpr std::size_t MAX_ROWS = 10;

bool flag(const Json& row, const char* key) {
  auto found = row.find(key);
  return found != row.end() && found->is_boolean() && found->get<bool>();
}

// Drops rows too long to show, keeps one row per display and at most 10.
std::vector<Json> shown_rows(const std::vector<Json>& rows) {
  std::vector<Json> kept;
  for (const Json& row : rows) {
    // The cap follows the row's kind, and "personal" wins when both flags are set: a display of
    // length 250 stays on a personal or pharmacy row and is dropped on an ordinary one.
    std::size_t limit = flag(row, "personal") ? 1000 : flag(row, "pharmacy") ? 300 : 100;
    if (text::length(display_of(row)) > limit) continue;
    kept.push_back(row);
  }
  // Of rows with the same display the first stays, in the place of the last.
  std::vector<Json> unique;
  // For kept rows A1, B, A2 with A1 and A2 sharing a display, A1 is skipped because a later twin
  // exists, B is added, and at A2 the search from the front finds A1. The result is B, A1.
  for (std::size_t i = 0; i < kept.size(); ++i) {
    std::string display = display_of(kept[i]);
    bool later = false;
    for (std::size_t j = i + 1; j < kept.size(); ++j) {
      if (display_of(kept[j]) == display) later = true;
    }
    if (later) continue;
    std::size_t first = i;
    for (std::size_t j = 0; j < i; ++j) {
      if (display_of(kept[j]) == display) {
        first = j;
        break;
      }
    }
    unique.push_back(kept[first]);
  }
  // The cut comes after the duplicates are gone, so twins never use up one of the ten places.
  if (unique.size() > MAX_ROWS) unique.resize(MAX_ROWS);
  return unique;
}

}  // namespace

void Inline::observe() {
  if (phrase_window_ && phrase_window_->winfo_exists()) return;
  // Resetting the fingerprint makes the next call without a modifier differ from it, so the lookup
  // starts afresh even in an unchanged field.
  if (win32::modifier_held(win32::api())) {
    clear();
    fingerprint_.reset();
    return;
  }
  Json settings = settings_();
  std::string accept_key = "selected-enter";
  if (settings.is_object() && settings.contains("accept_key") &&
      settings["accept_key"].is_string()) {
    accept_key = settings["accept_key"].get<std::string>();
  }
  keys_->set_accept_mode(accept_key);
  std::shared_ptr<CaptureTarget> capture =
      uia_->capture(win32::api().GetForegroundWindow(), true, settings);
  std::optional<win32::POINT> caret = uia_->caret_position(*capture);
  if (!caret) {
    clear();
    fingerprint_.reset();
    return;
  }
  Fingerprint current{capture->hwnd,    capture->runtime_id,  capture->text,
                      capture->context, {caret->x, caret->y}, capture->selection};
  if (fingerprint_ != current) {
    clear();
    fingerprint_ = current;
    ++token_;
    target_ = capture;
    // A submission that fails (the Excel-only lookup runs at once) leaves the
    // cancelled job in place; its token is old, so its result is never taken.
    if (future_) future_->cancel();
    future_ = submit_lookup(capture->text, capture->context, settings_());
    future_token_ = token_;
  }
  // A dismissed field still gets its lookup above, but the return comes before the result is taken
  // or shown.
  if (dismissed_ && *dismissed_ == current) return;
  target_ = capture;
  // done() does not wait, so an unfinished lookup is simply looked at again on the next call. The
  // token test refuses a result that belongs to an earlier fingerprint.
  if (future_ && future_->done() && future_token_ == token_) take_result();
  if (rows_.empty()) {
    clear();
    return;
  }
  if (modern_view_) {
    if (modern_view_->present(*this, *target_, *caret)) {
      shown_ = true;
      // The keys are armed only after present() reports a placed popup; otherwise they are
      // disarmed, so none acts on a list the user cannot see.
      keys_->set_armed(arming_for(capture->hwnd, monotonic(), token_, !rows_.empty()));
    } else {
      shown_ = false;
      keys_->set_armed(std::nullopt);
    }
    return;
  }
  clear();
}

void Inline::take_result() {
  LookupResult result = future_->result();
  future_.reset();
  // Failed sources change only the status line; rows from the other sources are still shown below.
  if (!result.errors.empty()) {
    std::string labels;
    for (const std::string& label : result.errors) {
      if (!labels.empty()) labels += ", ";
      labels += label;
    }
    status_->set("자료를 읽지 못했습니다: " + labels +
                 " · 다른 입력 기능은 계속 사용할 수 있습니다.");
  } else {
    status_->set(ready_status());
  }
  rows_ = shown_rows(result.rows);
  selected_ = 0;
  proposal_ = rows_.empty() ? std::string() : display_of(rows_.front());
}

}  // namespace velmora::inline_assist
