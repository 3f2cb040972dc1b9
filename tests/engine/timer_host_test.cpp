// The event loop that runs the engine in programs without Qt.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "foundation/errors.h"
#include "foundation/timer_host.h"

namespace velmora {
namespace {

using namespace std::chrono_literals;

// The delays are 20, 0 and -10 ms, and the first callback adds one due 5 ms after it runs. That
// one comes before the 20 ms timer, hence 1, 0, 3, 2. The quit at 60 ms is due last, so nothing is
// left pending.
TEST(EventLoopTest, RunsCallbacksInDueOrderOnTheUiThread) {
  EventLoop loop;
  std::vector<int> order;
  auto ui = std::this_thread::get_id();
  loop.after(20, [&] { order.push_back(2); });
  loop.after(0, [&] {
    order.push_back(1);
    EXPECT_EQ(std::this_thread::get_id(), ui);
    loop.after(5, [&] { order.push_back(3); });
  });
  loop.after(-10, [&] { order.push_back(0); });  // counts as 0: due just after the first
  loop.after(60, [&] { loop.quit(); });
  loop.run();
  EXPECT_EQ(order, (std::vector<int>{1, 0, 3, 2}));
  EXPECT_EQ(loop.pending(), 0u);
}

TEST(EventLoopTest, OtherThreadsMayNotSchedule) {
  EventLoop loop;
  std::string message;
  std::thread([&] {
    // Caught inside the thread, since an exception leaving a thread function ends the process. The
    // join right after makes message readable without a lock.
    try {
      loop.after(1, [] {});
    } catch (const RuntimeError& error) {
      message = error.what();
    }
  }).join();
  EXPECT_EQ(message, "UI timers must be scheduled on the UI thread");
  EXPECT_EQ(loop.pending(), 0u);
}

TEST(EventLoopTest, FailuresAreReportedAndTheLoopGoesOn) {
  EventLoop loop;
  std::vector<std::string> reports;
  loop.set_failure_report([&](const std::string& text) { reports.push_back(text); });
  bool later = false;
  loop.after(0, [] { throw ValueError("잘못된 값"); });
  loop.after(1, [&] { later = true; });
  // The second callback makes the condition true, so the run ends well before its one-second
  // limit, which is there in case the failure stopped the loop.
  EXPECT_TRUE(loop.run_until([&] { return later; }, 1s));
  EXPECT_EQ(reports, std::vector<std::string>{"ValueError: 잘못된 값"});
}

TEST(EventLoopTest, QuitFromAnotherThreadAndDestroy) {
  EventLoop loop;
  loop.after(10000, [] { FAIL() << "never due"; });
  std::thread stopper([&] {
    // Lets run() settle into waiting for the ten-second timer, so that quit() has to wake it. The
    // 5 s bound tells a wake-up from a wait that ran its course.
    std::this_thread::sleep_for(20ms);
    loop.quit();
  });
  auto started = std::chrono::steady_clock::now();
  loop.run();
  stopper.join();
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
  loop.destroy();
  EXPECT_EQ(loop.pending(), 0u);
  // Scheduling after destroy() is dropped quietly instead of throwing, and the short run below
  // gives a wrongly kept callback the chance to fail the test.
  loop.after(0, [] { FAIL() << "nothing runs after destroy"; });
  EXPECT_EQ(loop.pending(), 0u);
  loop.run_for(10ms);
}

}  // namespace
}  // namespace velmora
