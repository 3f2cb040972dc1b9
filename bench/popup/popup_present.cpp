// popup/present: InlineView::present for ten rows as the engine calls it,
// timed inside the engine's own observation: the first show (new rows on a
// hidden popup: rows built, styled, placed, shown) and the path after Down
// (same rows, only the highlight restyled, no rebuild, no placement).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <chrono>
#include <functional>
#include <vector>

#include "engine/clock.h"
#include "engine/inline_assist.h"
#include "qt/desktop_modern_inline.h"
#include "windows/win32/constants.h"
#include "windows/win32/sim/sim_desktop.h"

namespace {

using velmora::Json;
using namespace velmora::inline_assist;
using Clock = std::chrono::steady_clock;

// A timer host with no clock: the requested delay is ignored and callbacks wait in pending until
// fire() is called, so the benchmark decides when the engine's next tick runs.
class ManualTimers : public velmora::TimerHost {
 public:
  void after(int, std::function<void()> callback) override {
    pending.push_back(std::move(callback));
  }
  void fire() {
    // The list is taken out before the loop because a callback may call after() again. Pushing
    // onto the vector being walked could invalidate the iteration; this way a re-armed callback
    // waits for the next fire().
    auto due = std::exchange(pending, {});
    for (auto& callback : due)
      callback();
  }
  std::vector<std::function<void()>> pending;
};

class ScriptedText : public TextAccess {
 public:
  // Each capture hands out a new target holding whatever text is at that moment, so changing the
  // text member is how show_new_rows() simulates typing.
  std::shared_ptr<CaptureTarget> capture(win32::HWND hwnd, bool, const Json&) override {
    auto target = std::make_shared<CaptureTarget>();
    target->hwnd = hwnd;
    target->text = text;
    return target;
  }
  std::optional<win32::POINT> caret_position(CaptureTarget& target) override {
    // A fixed caret gives the popup the same anchor in every round, so placement work does not
    // vary with position.
    target.caret_rect = win32::RECT{300, 200, 301, 216};
    return win32::POINT{300, 200};
  }
  void insert(const CaptureTarget&, std::string_view) override {}
  Json diagnostic() const override { return Json::object(); }
  std::string text = "타이";
};

// Times each present call the engine makes.
class TimedView : public InlineViewPort {
 public:
  explicit TimedView(std::shared_ptr<InlineViewPort> inner) : inner_(std::move(inner)) {}
  // Only the inner present call lies between the two clock readings. The result goes to last in
  // seconds, the unit SetIterationTime() expects, and a later call overwrites it, so read it right
  // after the tick that presented.
  bool present(Inline& engine, const CaptureTarget& target, win32::POINT caret) override {
    const auto start = Clock::now();
    const bool shown = inner_->present(engine, target, caret);
    last = std::chrono::duration<double>(Clock::now() - start).count();
    return shown;
  }
  void hide() override { inner_->hide(); }
  void open_phrase(Inline& engine, std::shared_ptr<CaptureTarget> target,
                   const std::string& body) override {
    inner_->open_phrase(engine, std::move(target), body);
  }
  void deleteLater() override { inner_->deleteLater(); }
  double last = 0;

 private:
  std::shared_ptr<InlineViewPort> inner_;
};

struct Scripted {
  std::shared_ptr<win32::SimDesktop> sim = std::make_shared<win32::SimDesktop>();
  ManualTimers timers;
  std::shared_ptr<ScriptedText> text = std::make_shared<ScriptedText>();
  velmora::desktop_modern_inline::InlineView* popup = nullptr;
  std::shared_ptr<TimedView> view;
  std::unique_ptr<Inline> engine;
  Json settings = {{"role", "pharmacist"},
                   {"accept_key", "selected-enter"},
                   {"popup_size", "xl"},
                   {"popup_font_scale", 100}};

  // The engine keeps a callback that captures this and is given timers to schedule on, so a
  // Scripted must stay where it was built and must outlive its engine.
  Scripted() {
    win32::set_api(sim);
    set_manual_clock(1000);
    const win32::DWORD pid = sim->add_program(u"C:\\Program Files\\Pharm\\pharm.exe");
    const win32::HWND window = sim->add_window(pid, u"PharmMain", {100, 100, 900, 700});
    sim->focus(sim->add_edit(window, u""));
    popup = new velmora::desktop_modern_inline::InlineView([](const Json&) {});
    view = std::make_shared<TimedView>(popup->port());
    Inline::Parts parts;
    parts.uia = text;
    parts.warm_up = [] {};
    // Ten rows are made from the query itself, so a new query always gives new display texts. For
    // the query "타이" they run from "타이레놀정 0밀리그램" (i = 0) to "타이레놀정 1125밀리그램" (i = 9).
    parts.lookup = [](const std::string& query, const std::string&, const Json&) {
      LookupResult result;
      for (int i = 0; i < 10; ++i)
        result.rows.push_back(
            {{"display", query + "레놀정 " + std::to_string(i * 125) + "밀리그램"},
             {"category", "해열진통제"}});
      return result;
    };
    engine = std::make_unique<Inline>(
        timers, [this] { return settings; }, std::make_shared<StatusValue>(), std::move(parts));
    engine->set_modern_view(view);
    engine->set_enabled(true);
  }
  // The engine goes first, while the timers, text source and view it was given still exist.
  // Deferred deletions are then delivered by hand, because no event loop is running to do it, and
  // the manual clock set in the constructor is undone.
  ~Scripted() {
    engine.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    use_system_clock();
  }
  void tick() {
    // Waits for the lookup job to finish or be cancelled before firing, for 2000 sleeps of at
    // least 50 microseconds, so roughly 100 ms or more. With no job it fires at once, and after
    // the last sleep it fires regardless.
    for (int i = 0; i < 2000; ++i) {
      auto job = engine->future();
      if (!job || job->done() || job->cancelled()) break;
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    timers.fire();
  }
  void show_new_rows(int round) {
    // What the event loop does between keystrokes: old rows deleted, events handled.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    // Alternating the prefix means that no round repeats the text of the round before it.
    text->text = round % 2 == 0 ? "타이" : "아세";
    engine->clear();
    engine->forget_fingerprint();
    // Showing may take several ticks. After five the function returns without an error, so the
    // caller has to check shown().
    for (int i = 0; i < 5 && !engine->shown(); ++i)
      tick();
  }
  void down() {
    win32::KEYINFO info;
    info.vk = win32::VK_DOWN;
    // Both messages carry the address of the same local key record, which has to stay alive until
    // the second callback returns.
    for (win32::UINT message : {256u, 257u})
      engine->keys().callback(0, message, reinterpret_cast<win32::LPARAM>(&info));
    tick();
  }
};

void present_first_show(benchmark::State& state) {
  Scripted s;
  int round = 0;
  for (auto _ : state) {
    s.show_new_rows(round++);
    if (!s.engine->shown()) {
      state.SkipWithError("the popup did not show");
      return;
    }
    // Reports only the time inside present(); the ticks, the waiting and the clean-up in
    // show_new_rows() stay out of the figure.
    state.SetIterationTime(s.view->last);
  }
  state.counters["rows"] = static_cast<double>(s.popup->widgets.size());
}

void present_after_down(benchmark::State& state) {
  Scripted s;
  s.show_new_rows(0);
  // A copy of the widget list, taken after the one untimed show, to compare with the list after
  // the loop. A difference means that rows were rebuilt and the timings are not those of a
  // restyled highlight.
  const auto rows = s.popup->widgets;
  for (auto _ : state) {
    QCoreApplication::processEvents();
    s.down();
    state.SetIterationTime(s.view->last);
  }
  if (s.popup->widgets != rows) state.SkipWithError("the rows were rebuilt");
  state.counters["rows"] = static_cast<double>(s.popup->widgets.size());
}

}  // namespace

// Call this after registering the keystroke benchmark. Each Scripted installs its own simulated
// desktop with set_api() and does not put the previous one back, while the keystroke benchmark
// relies on the one its Desk installed.
void register_present_benchmarks() {
  benchmark::RegisterBenchmark("popup/present_10_rows/first_show", present_first_show)
      ->UseManualTime()
      ->Unit(benchmark::kMicrosecond)
      ->Repetitions(5)
      ->ReportAggregatesOnly(true);
  benchmark::RegisterBenchmark("popup/present_10_rows/after_down", present_after_down)
      ->UseManualTime()
      ->Unit(benchmark::kMicrosecond)
      ->Repetitions(5)
      ->ReportAggregatesOnly(true);
}
