/*
 * Drives autocomplete from a chain of timer ticks, which a wake can restart early. A tick drains
 * the key events first, then observes the field once input has been quiet long enough, and writes
 * a status record when something changed. The rows, selection, proposal and target belong together
 * and are emptied together, while the token tells events of an earlier state from current ones. A
 * failure inside a tick is recorded and the popup cleared, and the next tick is scheduled all the
 * same.
 */
#include "engine/inline_assist.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "dictionary/autocomplete_local.h"
#include "engine/clock.h"
#include "foundation/app_paths.h"
#include "foundation/errors.h"

namespace velmora::inline_assist {
namespace {

constexpr int FIRST_TICK_MS = 40;

std::string accept_label(const std::string& key) {
  if (key == "enter") return "Enter로 확정";
  if (key == "tab-enter") return "Tab·Enter로 확정";
  if (key == "click") return "후보를 클릭해 확정";
  return "↑↓로 고른 뒤 Enter";
}

std::string text_member(const Json& record, const char* key, const std::string& fallback) {
  if (record.is_object()) {
    auto found = record.find(key);
    if (found != record.end() && found->is_string()) return found->get<std::string>();
  }
  return fallback;
}

// The kind name a failure is recorded under.
std::string kind_of(const std::exception& failure) {
  // Only the project's own Error carries a kind; other exceptions share one name.
  if (auto* error = dynamic_cast<const Error*>(&failure)) return error->kind();
  return "RuntimeError";
}

}  // namespace

std::string StatusValue::get() const {
  std::lock_guard lock(mutex_);
  return value_;
}

void StatusValue::set(std::string value) {
  std::lock_guard lock(mutex_);
  value_ = std::move(value);
}

// Members are initialised in the order the class declares them: life_ before waker_, and waker_
// before keys_. The wake callback captures life_ and the keys take the waker, so reordering the
// declarations would hand over unbuilt members.
Inline::Inline(TimerHost& root, SettingsGetter settings, std::shared_ptr<StatusCell> status,
               Neighbours neighbours)
    : root_(root),
      settings_(std::move(settings)),
      status_(std::move(status)),
      waker_(root.waker([this, life = std::weak_ptr<int>(life_)] {
        if (life.lock()) woken();
      })),
      uia_(std::move(neighbours.uia)),
      keys_(std::make_unique<Keys>(waker_)),
      knowledge_(neighbours.knowledge ? std::move(neighbours.knowledge)
                                      : std::make_shared<KnowledgeAnswers>()),
      lookup_(neighbours.lookup ? std::move(neighbours.lookup) : LookupFunction(&Inline::lookup)) {
  if (!uia_) throw ValueError("Inline needs a text target");
  // One worker serves the local dictionary; two only when the remote service
  // alone serves autocomplete.
  int workers = knowledge_->local_autocomplete() ? 1 : (knowledge_->enabled() ? 2 : 1);
  executor_ = std::make_unique<LookupPool>(workers);
  std::function<void()> warm_up = neighbours.warm_up
                                      ? std::move(neighbours.warm_up)
                                      : std::function<void()>(&autocomplete_local::warm_up);
  executor_->submit([warm_up] {
    warm_up();
    return LookupResult{};
  });
  schedule(FIRST_TICK_MS);
}

Inline::~Inline() {
  if (!closed_) {
    try {
      close();
    } catch (...) {
    }
  }
}

// The callback keeps the chain number of its scheduling. If a wake raises chain_ from 4 to 5, the
// pending callback still holds 4 and does nothing, while the woken tick schedules its successor
// under 5, so two chains never run side by side.
void Inline::schedule(int milliseconds) {
  std::weak_ptr<int> life = life_;
  root_.after(milliseconds, [this, life, chain = chain_] {
    if (life.lock() && chain == chain_) tick();
  });
}

void Inline::woken() {
  if (closed_) return;
  ++chain_;
  tick();
}

void Inline::set_modern_view(std::shared_ptr<InlineViewPort> view) {
  modern_view_ = std::move(view);
}

void Inline::set_phrase_window(std::shared_ptr<PhraseWindow> window) {
  phrase_window_ = std::move(window);
}

void Inline::set_enabled(bool enabled) {
  // A new token makes accept events from before the switch stale, whichever way the switch goes.
  ++token_;
  if (future_) {
    future_->cancel();
    future_.reset();
  }
  enabled_ = enabled;
  keys_->set_enabled(enabled);
  if (phrase_window_ && phrase_window_->winfo_exists()) {
    phrase_window_->destroy();
    phrase_window_.reset();
  }
  clear();
  fingerprint_.reset();
  dismissed_.reset();
  status_->set(enabled ? ready_status() : "자동완성 꺼짐");
}

std::string Inline::ready_status() const {
  Json record = settings_();
  std::string role = text_member(record, "role", "");
  std::string label = role == "pharmacist" ? "약사용" : "의사용";
  return label + " 자동완성 켜짐 · " +
         accept_label(text_member(record, "accept_key", "selected-enter")) + " · Esc 취소";
}

// Disarms the keys before hiding the view, so they are already disarmed if hide throws. The
// fingerprint, the token and a running lookup stay as they are; callers that want the field seen
// afresh reset the fingerprint themselves.
void Inline::clear() {
  keys_->set_armed(std::nullopt);
  keys_->set_choice_made(false);
  if (modern_view_) modern_view_->hide();
  shown_ = false;
  proposal_.clear();
  target_.reset();
  rows_.clear();
  selected_ = 0;
}

void Inline::handle_event(const KeyEvent& event) {
  // A next or previous event with an old token, or with no rows left, moves nothing and falls
  // through to the typed-key handling below.
  bool current = event.token && *event.token == token_ && !rows_.empty();
  switch (event.kind) {
    case EventKind::accept:
      // An event without a token becomes -1, which does not match a token counted up from 0.
      accept(event.token.value_or(-1));
      return;
    case EventKind::next:
    case EventKind::previous:
      if (current) {
        int count = static_cast<int>(rows_.size());
        bool next = event.kind == EventKind::next;
        // selected_ is 0 before the user has chosen anything, so the first step must not move from
        // it: next picks row 0 and previous picks the last row.
        if (!keys_->choice_made()) {
          selected_ = next ? 0 : count - 1;
        } else {
          // The second modulo brings a negative remainder back into range: with 3 rows, previous
          // from 0 gives (-1 + 3) % 3 = 2, and next from 2 gives 0.
          selected_ = ((selected_ + (next ? 1 : -1)) % count + count) % count;
        }
        keys_->set_choice_made(true);
        proposal_ = display_of(rows_[selected_]);
        return;
      }
      break;
    case EventKind::dismiss:
      // Remembers which field state was dismissed; clear leaves fingerprint_ alone, so it also
      // stays in place.
      dismissed_ = fingerprint_;
      clear();
      return;
    default:
      break;
  }
  // The quiet delay counts from when the key was typed, not from this tick.
  last_input_ = std::max(last_input_, event.time > 0 ? event.time : monotonic());
  clear();
  fingerprint_.reset();
}

double Inline::quiet_delay() const {
  if (knowledge_->local_autocomplete()) return 0.06;
  return knowledge_->enabled() ? 0.12 : 0.18;
}

// With the remote service the ticks come faster while a lookup is pending, 30 ms against 60, so
// its rows are picked up sooner.
int Inline::next_interval() const {
  if (knowledge_->local_autocomplete()) return 30;
  if (knowledge_->enabled()) return future_ ? 30 : 60;
  return 100;
}

void Inline::record_failure(const std::exception& failure) {
  std::string kind = kind_of(failure);
  last_error_ = kind + ": " + failure.what();
  try {
    // The message itself is passed on only for a ValueError; other failures show just their kind.
    // An exception from diagnose is dropped because this runs inside the handlers of tick.
    diagnose(kind == "ValueError" ? last_error_ : kind);
  } catch (...) {
  }
}

void Inline::tick() {
  if (closed_) return;
  try {
    // Events come before the quiet check because they can move last_input_: a key drained here
    // postpones observe within this same tick.
    while (auto event = keys_->take_event())
      handle_event(*event);
    keys_->watch();
    double delay = quiet_delay();
    if (enabled_ && monotonic() - last_input_ >= delay) observe();
    diagnose("ready");
  } catch (const std::exception& failure) {
    record_failure(failure);
    // Hiding may fail as well (a broken view); the engine goes on regardless.
    try {
      clear();
    } catch (const std::exception& hide_failure) {
      record_failure(hide_failure);
    }
    // Without this the next tick would still hold the fingerprint from before the failure.
    fingerprint_.reset();
  }
  // The chain of ticks never ends while the engine is open: a failure while
  // choosing the interval falls back to the slowest one.
  int interval = 100;
  try {
    interval = next_interval();
  } catch (const std::exception& failure) {
    record_failure(failure);
  }
  schedule(interval);
}

// Compares the whole record with the previous one and returns early when they are equal, so steady
// ticks do not touch the disk. After a RuntimeError the state reads "RuntimeError" and lastError
// stays empty.
void Inline::diagnose(const std::string& state) {
  Json input = uia_->diagnostic();
  if (!input.is_object()) input = Json::object();
  Json record = {{"enabled", enabled_},
                 {"state", state},
                 {"shown", shown_},
                 {"lastError", last_error_.rfind("ValueError:", 0) == 0 ? last_error_ : ""},
                 {"input", input}};
  if (diagnostic_state_ && *diagnostic_state_ == record) return;
  diagnostic_state_ = record;
  // Written in place and only on change; no part of the system reads it, so
  // a failed write is not worth more than the next change.
  std::error_code ignored;
  std::filesystem::path folder = app_paths::config();
  std::filesystem::create_directories(folder, ignored);
  std::ofstream out(folder / "inline-status.json", std::ios::binary | std::ios::trunc);
  if (out) out << json::dump_compact(record);
}

void Inline::close() {
  // Set first, so a tick or wake arriving from here on returns at once. clear still uses the keys
  // and the view, so it has to run before they are closed.
  closed_ = true;
  clear();
  keys_->close();
  if (modern_view_) modern_view_->deleteLater();
  if (phrase_window_ && phrase_window_->winfo_exists()) phrase_window_->destroy();
  executor_->shutdown();
}

}  // namespace velmora::inline_assist
