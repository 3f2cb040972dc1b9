#pragma once
// The inline autocomplete engine: a state machine on the UI thread driven by
// one repeating timer. Each tick drains the accept-key hook's events, hides
// the popup while the user types, and once typing has been quiet observes
// the focused field, starts a lookup, picks up its rows and presents them;
// accept events write the chosen row back into the field.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "engine/inline_assist_keys.h"
#include "engine/inline_ports.h"
#include "engine/lookup_pool.h"
#include "foundation/json.h"
#include "foundation/timer_host.h"

namespace velmora::inline_assist {

// Identity of one observed field state; only whole-record equality is used.
struct Fingerprint {
  win32::HWND hwnd = nullptr;
  std::vector<int> runtime_id;
  std::string text;
  std::string context;
  std::pair<int, int> caret;
  std::string selection;
  bool operator==(const Fingerprint&) const = default;
};

// A candidate row's text to insert ("display"), or "" when it has none.
std::string display_of(const Json& row);

// The candidate sources of one lookup; standard() are the real ones.
struct LookupSources {
  std::function<std::vector<Json>(const std::string& query, const Json& settings)> priority;
  std::function<std::vector<Json>(const std::string& query, const Json& phrases,
                                  const Json& excluded)>
      phrases;
  std::function<std::vector<Json>(const std::string& query, const Json& settings)> dictionary;
  std::function<std::string(const Json& settings)> source_mode;
  static LookupSources standard();
};

class Inline {
 public:
  using SettingsGetter = std::function<Json()>;
  using LookupFunction = std::function<LookupResult(
      const std::string& query, const std::string& context, const Json& settings)>;

  // The neighbours the engine works with besides the timer host, settings
  // and status: the text layer, the knowledge answers, the lookup and the
  // pool's warm-up job.
  struct Neighbours {
    std::shared_ptr<TextAccess> uia;  // required
    std::shared_ptr<KnowledgeAnswers> knowledge = std::make_shared<KnowledgeAnswers>();
    LookupFunction lookup = &Inline::lookup;
    std::function<void()> warm_up;  // the pool's first job; the dictionary's by default
  };

  // Builds the accept-key hook (its RuntimeError passes), the lookup pool
  // with the warm-up job, and schedules the first tick after 40 ms.
  Inline(TimerHost& root, SettingsGetter settings, std::shared_ptr<StatusCell> status,
         Neighbours neighbours);
  ~Inline();
  Inline(const Inline&) = delete;
  Inline& operator=(const Inline&) = delete;

  void set_enabled(bool enabled);
  std::string ready_status() const;
  void clear();
  void tick();
  void observe();
  std::shared_ptr<LookupJob> submit_lookup(const std::string& query, const std::string& context,
                                           const Json& settings);
  // The merge over the priority list, the phrases and the dictionary; reads
  // no engine state and runs on any thread.
  static LookupResult lookup(const std::string& query, const std::string& context,
                             const Json& settings);
  static LookupResult lookup_with(const LookupSources& sources, const std::string& query,
                                  const Json& settings);
  void click_candidate(int index);
  void accept(std::int64_t token);
  void diagnose(const std::string& state);
  void close();

  // The popup attaches itself after construction.
  void set_modern_view(std::shared_ptr<InlineViewPort> view);

  // What the popup and the controller read and set.
  Json settings() const { return settings_(); }
  bool enabled() const { return enabled_; }
  bool closed() const { return closed_; }
  bool shown() const { return shown_; }
  const std::vector<Json>& rows() const { return rows_; }
  int selected() const { return selected_; }
  const std::string& proposal() const { return proposal_; }
  std::int64_t token() const { return token_; }
  const std::string& last_error() const { return last_error_; }
  // The blank-filling dialog records its own failures in the same form.
  void set_last_error(std::string text) { last_error_ = std::move(text); }
  TimerHost& root() { return root_; }
  TextAccess& uia() { return *uia_; }
  Keys& keys() { return *keys_; }
  const std::optional<Fingerprint>& fingerprint() const { return fingerprint_; }
  const std::optional<Fingerprint>& dismissed() const { return dismissed_; }
  std::shared_ptr<CaptureTarget> target() const { return target_; }
  std::shared_ptr<LookupJob> future() const { return future_; }
  int pool_workers() const { return executor_->workers(); }
  std::shared_ptr<PhraseWindow> phrase_window() const { return phrase_window_; }
  void set_phrase_window(std::shared_ptr<PhraseWindow> window);
  void forget_fingerprint() { fingerprint_.reset(); }
  // A view that shows only the first `count` rows drops the rest, so the
  // keys and the accept reach the rows on screen only.
  void keep_rows(std::size_t count);
  void set_last_input(double seconds) { last_input_ = seconds; }
  double last_input() const { return last_input_; }

 private:
  void schedule(int milliseconds);
  // A key the hook saw or a finished lookup: tick now and count the
  // following intervals from here.
  void woken();
  void handle_event(const KeyEvent& event);
  void record_failure(const std::exception& failure);
  int next_interval() const;
  double quiet_delay() const;
  void take_result();
  void open_phrase(std::shared_ptr<CaptureTarget> target, const std::string& text);

  TimerHost& root_;
  SettingsGetter settings_;
  std::shared_ptr<StatusCell> status_;
  // Pending timer callbacks and wakes hold a weak reference: once the engine
  // is gone they do nothing.
  std::shared_ptr<int> life_ = std::make_shared<int>(0);
  // None when the timer host cannot be woken; the ticks alone drive the engine.
  std::shared_ptr<Waker> waker_;
  // Only the tick scheduled last runs; a wake starts a new chain.
  std::uint64_t chain_ = 0;
  std::shared_ptr<InlineViewPort> modern_view_;
  bool enabled_ = false;
  bool closed_ = false;
  std::string last_error_;
  std::optional<Json> diagnostic_state_;
  std::shared_ptr<TextAccess> uia_;
  std::unique_ptr<Keys> keys_;
  std::shared_ptr<KnowledgeAnswers> knowledge_;
  LookupFunction lookup_;
  std::unique_ptr<LookupPool> executor_;
  std::shared_ptr<LookupJob> future_;
  std::int64_t future_token_ = 0;
  std::optional<Fingerprint> fingerprint_;
  std::optional<Fingerprint> dismissed_;
  std::shared_ptr<CaptureTarget> target_;
  std::string proposal_;
  std::vector<Json> rows_;
  int selected_ = 0;
  std::int64_t token_ = 0;
  double last_input_ = 0;
  bool shown_ = false;
  std::shared_ptr<PhraseWindow> phrase_window_;
};

}  // namespace velmora::inline_assist
