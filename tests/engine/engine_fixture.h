#pragma once
// An engine on the simulated desktop with a scripted text target, a
// recording view and timers fired by hand; lookups are scripted too.
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/inline_assist.h"
#include "foundation/timer_host.h"
#include "tests/engine/hook_fixture.h"
#include "tests/support/sandbox.h"

namespace velmora::testing {

// A waker that only counts; the test runs its callback (ManualTimers::wake_up).
class CountingWaker : public Waker {
 public:
  void wake() noexcept override { wakes.fetch_add(1); }
  std::atomic<int> wakes{0};
  std::function<void()> callback;
};

// Timers that run only when the test fires them. Wakers only when asked.
class ManualTimers : public TimerHost {
 public:
  void after(int milliseconds, std::function<void()> callback) override {
    pending.push_back({milliseconds, std::move(callback)});
  }
  std::shared_ptr<Waker> waker(std::function<void()> callback) override {
    if (!wakeable) return nullptr;
    auto made = std::make_shared<CountingWaker>();
    made->callback = std::move(callback);
    wakers.push_back(made);
    return made;
  }
  // Runs the callback of every waker woken since the last call, once each;
  // returns how many ran.
  int wake_up() {
    int ran = 0;
    for (auto& made : wakers) {
      if (made->wakes.exchange(0) == 0) continue;
      made->callback();
      ++ran;
    }
    return ran;
  }
  bool wakeable = false;
  std::vector<std::shared_ptr<CountingWaker>> wakers;
  // Runs the callbacks pending now (not those they schedule); returns how many.
  int fire() {
    auto due = std::exchange(pending, {});
    for (auto& timer : due)
      timer.second();
    return static_cast<int>(due.size());
  }
  std::vector<std::pair<int, std::function<void()>>> pending;
};

// A text target whose field is whatever the test says.
class FakeText : public inline_assist::TextAccess {
 public:
  std::shared_ptr<inline_assist::CaptureTarget> capture(win32::HWND hwnd, bool context,
                                                        const Json& policy) override {
    ++captures;
    last_policy = policy;
    last_context_flag = context;
    if (capture_failure) capture_failure();
    auto target = std::make_shared<inline_assist::CaptureTarget>();
    target->hwnd = hwnd;
    target->runtime_id = {42, 7};
    target->text = text;
    target->context = context_text;
    target->selection = "(3, 3)";
    return target;
  }
  std::optional<win32::POINT> caret_position(inline_assist::CaptureTarget& target) override {
    if (caret) target.caret_rect = win32::RECT{caret->x, caret->y, caret->x + 1, caret->y + 16};
    return caret;
  }
  void insert(const inline_assist::CaptureTarget& target, std::string_view value) override {
    if (insert_failure) insert_failure();
    inserted.emplace_back(target.text, std::string(value));
  }
  Json diagnostic() const override { return diagnostic_record; }

  std::string text = "타이";
  std::string context_text;
  std::optional<win32::POINT> caret = win32::POINT{300, 200};
  std::function<void()> capture_failure;
  std::function<void()> insert_failure;
  std::vector<std::pair<std::string, std::string>> inserted;
  Json diagnostic_record = Json::object();
  Json last_policy;
  bool last_context_flag = false;
  int captures = 0;
};

class FakePhraseWindow : public inline_assist::PhraseWindow {
 public:
  bool winfo_exists() const override { return open; }
  void destroy() override {
    open = false;
    ++destroyed;
  }
  bool open = true;
  int destroyed = 0;
};

// Records what the engine asks of its popup.
class RecordingView : public inline_assist::InlineViewPort {
 public:
  struct Presented {
    std::vector<std::string> rows;
    int selected = 0;
    win32::POINT caret;
  };
  bool present(inline_assist::Inline& engine, const inline_assist::CaptureTarget&,
               win32::POINT caret) override {
    Presented shown{{}, engine.selected(), caret};
    for (const Json& row : engine.rows())
      shown.rows.push_back(row.value("display", ""));
    presented.push_back(shown);
    if (!placeable) return false;
    visible = true;
    return true;
  }
  void hide() override {
    if (hide_failure) hide_failure();
    visible = false;
    ++hides;
  }
  void open_phrase(inline_assist::Inline&, std::shared_ptr<inline_assist::CaptureTarget> target,
                   const std::string& body) override {
    phrases.emplace_back(target ? target->text : "", body);
  }
  void deleteLater() override { deleted = true; }

  std::vector<Presented> presented;
  std::vector<std::pair<std::string, std::string>> phrases;
  std::function<void()> hide_failure;
  bool placeable = true;
  bool visible = false;
  bool deleted = false;
  int hides = 0;
};

class Knowledge : public inline_assist::KnowledgeAnswers {
 public:
  bool local_autocomplete() const override {
    if (failure) failure();
    return local;
  }
  bool enabled() const override { return service; }
  bool local = true;
  bool service = false;
  std::function<void()> failure;
};

Json row(const std::string& display, Json extra = Json::object());

// The scripted lookup: rows per query. A test may replace it while a lookup
// worker is about to run it.
class ScriptedLookup {
 public:
  using Function = std::function<inline_assist::LookupResult(const std::string&, const Json&)>;
  ScriptedLookup& operator=(Function function);
  inline_assist::LookupResult operator()(const std::string& query, const Json& settings);

 private:
  std::mutex mutex_;
  Function function_;
};

class EngineFixture : public HookFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Builds the engine (not yet switched on) with the parts as set up.
  void build();
  // Fires the pending tick and waits for a pending lookup to finish.
  void tick();
  void wait_for_lookup();
  // Ticks until the popup shows (or gives up after a few ticks).
  void tick_until_shown();
  std::string status_file() const;

  std::unique_ptr<Sandbox> sandbox;
  ManualTimers timers;
  std::shared_ptr<FakeText> text = std::make_shared<FakeText>();
  std::shared_ptr<RecordingView> view = std::make_shared<RecordingView>();
  std::shared_ptr<Knowledge> knowledge = std::make_shared<Knowledge>();
  std::shared_ptr<inline_assist::StatusValue> status =
      std::make_shared<inline_assist::StatusValue>();
  Json settings = {{"role", "pharmacist"}, {"accept_key", "selected-enter"}};
  // Held by a test to keep a lookup running; the scripted rows per query.
  std::mutex lookup_mutex;
  ScriptedLookup lookup_rows;
  std::atomic<int> lookups{0};
  std::unique_ptr<inline_assist::Inline> engine;
};

}  // namespace velmora::testing
