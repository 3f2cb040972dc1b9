// Tk's timers as the engine's timer host: order, cancelling, closing, the
// UI-thread rule and wakes from other threads.
#include "classic/tk/tk_timer_host.h"

#include <gtest/gtest.h>

#include <thread>

namespace velmora::classic_tk {
namespace {

using namespace std::chrono_literals;

// Schedules work through the timer host and lets the interpreter's loop fire it, since callbacks
// run only while run_until or run_for turns that loop. The cases cover firing order, cancelling
// and closing, the refusal of calls from a foreign thread, and wakes sent from such a thread that
// must arrive on the loop's own.
TEST(TkTimerHost, RunsCallbacksInTimeOrderOnTheLoop) {
  Interp interp;
  TkTimerHost host(interp);
  std::vector<int> order;
  host.after(30, [&] { order.push_back(3); });
  host.after(0, [&] { order.push_back(1); });
  host.after(10, [&] { order.push_back(2); });
  // A negative delay counts as 0 and queues behind the earlier 0 timer, which is why the result
  // begins 1, 0.
  host.after(-5, [&] { order.push_back(0); });
  EXPECT_EQ(host.pending(), 4u);
  interp.run_until([&] { return order.size() == 4; }, 2s);
  EXPECT_EQ(order, (std::vector<int>{1, 0, 2, 3}));
  EXPECT_EQ(host.pending(), 0u);
}

TEST(TkTimerHost, CancelAndDestroyStopPendingTimers) {
  Interp interp;
  TkTimerHost host(interp);
  int runs = 0;
  auto cancelled = host.schedule(0, [&] { ++runs; });
  host.after_cancel(cancelled);
  host.after_cancel(cancelled);  // twice: ignored
  host.after_cancel(std::nullopt);
  host.after(0, [&] { ++runs; });
  host.destroy();
  EXPECT_FALSE(host.schedule(0, [&] { ++runs; }).has_value());
  interp.run_for(30ms);
  EXPECT_EQ(runs, 0);
  EXPECT_TRUE(host.closed());
}

TEST(TkTimerHost, RefusesOtherThreadsAndReportsFailures) {
  Interp interp;
  TkTimerHost host(interp);
  std::string refused;
  std::thread([&] {
    try {
      host.after(0, [] {});
    } catch (const RuntimeError& error) {
      // Written on the other thread and read only after join, so it needs no lock.
      refused = error.what();
    }
  }).join();
  EXPECT_EQ(refused, "UI timers must be scheduled on the UI thread");

  std::vector<std::string> reports;
  host.set_failure_report([&](const std::string& text) { reports.push_back(text); });
  bool later = false;
  host.after(0, [] { throw ValueError("실패"); });
  // Due after the failing callback, so reaching it shows that an exception does not stop later
  // timers.
  host.after(5, [&] { later = true; });
  interp.run_until([&] { return later; }, 2s);
  EXPECT_EQ(reports, (std::vector<std::string>{"ValueError: 실패"}));
}

TEST(TkTimerHost, AWakeFromAnotherThreadRunsOnTheLoopThread) {
  Interp interp;
  TkTimerHost host(interp);
  std::thread::id ran_on;
  int wakes = 0;
  auto waker = host.waker([&] {
    ran_on = std::this_thread::get_id();
    ++wakes;
  });
  ASSERT_NE(waker, nullptr);
  std::thread([&] {
    waker->wake();
    waker->wake();  // before the loop ran: one call
  }).join();
  EXPECT_TRUE(interp.run_until([&] { return wakes > 0; }, 2s));
  // Gives a second wake time to arrive, so a count of one really means that the two were merged.
  interp.run_for(20ms);
  EXPECT_EQ(wakes, 1);
  EXPECT_EQ(ran_on, std::this_thread::get_id());
  host.destroy();
  // The waker outlives the closed host, and a wake through it must then have no effect.
  waker->wake();
  interp.run_for(20ms);
  EXPECT_EQ(wakes, 1);
}

}  // namespace
}  // namespace velmora::classic_tk
