// The dictionary-update check of a controller and how the controller starts
// its update checks.
#include <gtest/gtest.h>

#include <atomic>

#include "foundation/app_paths.h"
#include "foundation/errors.h"
#include "tests/updates/ui/updates_ui_fixture.h"
#include "updates/ui/autocomplete_updates_launch.h"
#include "window/desktop_modern_window.h"

namespace velmora::testing {
namespace {

using autocomplete_updates::launch_check;

// Counts how often the engine's switch is re-applied.
class CountingEngine final : public desktop_modern::Engine {
 public:
  // The engine is handed over to the controller, so the count is kept in the fixture, where a test
  // can read it.
  explicit CountingEngine(int& calls) : calls_(calls) {}
  bool enabled() const override { return true; }
  // Counts every call, whichever value is passed, because applying the same value again is what
  // the tests look for.
  void set_enabled(bool) override { ++calls_; }
  bool phrase_window_open() const override { return false; }
  void close() override {}

 private:
  int& calls_;
};

class LaunchTest : public ::testing::Test {
 protected:
  // An empty start function is allowed and leaves the controller without update checks. The
  // settings path points into the temporary folder, which keeps real settings out of the tests.
  std::unique_ptr<desktop_modern::Controller> make(desktop_modern::Controller::UpdatesStarter start,
                                                   bool testing = false) {
    return std::make_unique<desktop_modern::Controller>(desktop_modern::Controller::Options{
        testing, folder / "settings.json",
        [this](desktop_modern::Controller&) {
          return desktop_modern::Controller::Parts{std::make_unique<desktop_modern::NativeStub>(),
                                                   std::make_unique<CountingEngine>(engine_calls)};
        },
        std::move(start)});
  }
  // Polls until the data text leaves its first value.
  void settle(desktop_modern::Controller& controller) {
    // The check's poll stays armed at 200 ms until its result has been handled, so no pending
    // timer means finished. The loop gives up after 5000 rounds of 2 ms, about ten seconds.
    for (int i = 0; i < 5000 && timers.count(200) > 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      timers.fire(200);
    }
    ASSERT_EQ(timers.count(200), 0);
    (void)controller;
  }

  Sandbox sandbox;
  TempDir folder;
  ManualTimers timers;
  int engine_calls = 0;
};

TEST_F(LaunchTest, EachResultSetsItsText) {
  struct Case {
    std::function<bool()> work;
    std::string text;
    // The engine's switch is applied again only when the work returned true, that is, when new
    // words arrived. An unchanged result or an exception leaves the engine alone.
    int reapplied;
  };
  const std::vector<Case> cases = {
      {[] { return true; }, "새 자동완성 단어를 반영했습니다", 1},
      {[] { return false; }, "자동완성 단어가 최신입니다 · PC에서 빠르게 검색", 0},
      {[]() -> bool { throw OsError("down"); }, "저장된 자동완성 단어로 사용할 수 있습니다", 0},
  };
  for (const Case& item : cases) {
    auto controller = make({});
    // The counter is shared by the controllers of all cases. Resetting it after make() also drops
    // calls made during construction.
    engine_calls = 0;
    launch_check(*controller, item.work, &timers);
    EXPECT_EQ(timers.count(200), 1);
    settle(*controller);
    EXPECT_EQ(controller->data_text->get(), item.text);
    EXPECT_EQ(engine_calls, item.reapplied);
  }
}

// The gate keeps the first check running through the second launch and the closing, so its result
// is certain to arrive at a closed controller.
TEST_F(LaunchTest, OneCheckPerControllerAndNoTextAfterClosing) {
  auto controller = make({});
  std::atomic<int> runs{0};
  std::atomic<bool> finished{false};
  auto gate = std::make_shared<Gate>();
  auto work = [&runs, &finished, gate] {
    ++runs;
    gate->wait();
    finished = true;
    return true;
  };
  launch_check(*controller, work, &timers);
  // The second launch adds neither a thread nor a timer: one poll stays armed, and runs is still 1
  // at the end.
  launch_check(*controller, work, &timers);
  EXPECT_EQ(timers.count(200), 1);
  EXPECT_TRUE(controller->autocomplete_check_started);
  controller->close();
  gate->release();
  // The check thread may start late on a loaded machine: wait for its end,
  // then give its result a moment to land before the poll after closing.
  for (int i = 0; i < 5000 && !finished; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  ASSERT_TRUE(finished);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // The result of fire is ignored on purpose: what matters is that no poll remains afterwards and
  // that the text keeps its first value.
  timers.fire(200);
  EXPECT_EQ(timers.count(200), 0);
  EXPECT_EQ(controller->data_text->get(), "이 PC에 저장된 용어 자료를 사용합니다");
  EXPECT_EQ(runs, 1);
}

TEST_F(LaunchTest, UpdateChecksStartOnlyOutsideTestMode) {
  int starts = 0;
  auto counting = [&starts](desktop_modern::Controller&) { ++starts; };
  auto testing_controller = make(counting, true);
  // The starter runs during construction, so the count can be checked right after make(): 0 in
  // test mode, then 1 for the ordinary controller.
  EXPECT_EQ(starts, 0);
  auto running = make(counting);
  EXPECT_EQ(starts, 1);
}

TEST_F(LaunchTest, TheUpdateButtonReachesTheCheckerOutsideDevelopmentBuilds) {
  struct Counting final : desktop_modern::UpdateChecker {
    explicit Counting(int& count) : count(count) {}
    void action() override { ++count; }
    // A reference, because the controller owns the checker while the test reads the count.
    int& count;
  };
  int actions = 0;
  // The override is global state, so it is cleared with nullopt at the end for the tests that
  // follow.
  app_paths::set_development_for_testing(false);
  auto controller = make([&actions](desktop_modern::Controller& built) {
    built.updates = std::make_unique<Counting>(actions);
  });
  {
    // The window refers to the controller, so the inner scope destroys it first.
    desktop_modern::ModernWindow window(*controller);
    window.update_action();
    EXPECT_EQ(actions, 1);
    app_paths::set_development_for_testing(true);
    // The build kind is looked up at each click and not remembered by the window: the same window
    // that reached the checker before now leaves the count at 1.
    window.update_action();
    EXPECT_EQ(actions, 1);
    window.shut_down();
  }
  app_paths::set_development_for_testing(std::nullopt);
}

}  // namespace
}  // namespace velmora::testing
