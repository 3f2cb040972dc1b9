/*
 * Drives the event host and the Value cell with real timers, threads and Qt's event loop.
 * Callbacks run while qWaitFor or qWait turns the loop on the test's thread; the tests then look
 * at call order, identifiers and pending(). Worker threads try to schedule, wake and release, and
 * are joined before the plain locals they write are read. That a callback did not run can only be
 * shown by waiting a fixed time, so those waits are longer than the delays they cover.
 */
#include <gtest/gtest.h>

#include <QSocketNotifier>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <climits>
#include <string>
#include <thread>
#include <vector>

#include "foundation/errors.h"
#include "qt/desktop_qt_host.h"

namespace velmora::desktop_qt_host {
namespace {

// findChildren() lists direct children in the order they were added, so the last timer is the
// newest. Null means the host has none.
QTimer* timer_of(QtEventHost& host) {
  const auto timers = host.findChildren<QTimer*>();
  return timers.isEmpty() ? nullptr : timers.back();
}

// The error that scheduling from a worker thread raises ("" when none).
std::string from_worker(QtEventHost& host, std::optional<QtEventHost::Identifier>* result) {
  // The exception has to be caught inside the thread, since one that leaves a thread function ends
  // the process. The join makes both error and *result readable afterwards.
  std::string error;
  std::thread worker([&] {
    try {
      *result = host.schedule(0, [] {});
    } catch (const RuntimeError& e) {
      error = e.what();
    }
  });
  worker.join();
  return error;
}

TEST(QtEventHostTest, IdentifiersAndPreciseSingleShotTimers) {
  QtEventHost host;
  struct Case {
    double delay;
    int interval;
  };
  QtEventHost::Identifier expected = 1;
  // A delay loses its fraction (2.9 gives 2), a negative one becomes 0 and one too large for int
  // becomes INT_MAX. Identifiers run from 1 to 5 although each timer is cancelled before the next
  // is made.
  for (const Case& c : {Case{40, 40}, Case{-5, 0}, Case{2.9, 2}, Case{0, 0}, Case{1e12, INT_MAX}}) {
    EXPECT_EQ(host.schedule(c.delay, [] {}), expected++);
    QTimer* timer = timer_of(host);
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->interval(), c.interval) << c.delay;
    EXPECT_TRUE(timer->isSingleShot());
    EXPECT_EQ(timer->timerType(), Qt::PreciseTimer);
    // expected has already moved on, so expected - 1 is the identifier just issued: 1 in the first
    // round.
    host.after_cancel(expected - 1);
  }
  EXPECT_EQ(host.pending(), 0u);
}

TEST(QtEventHostTest, OnlyTheUiThreadSchedules) {
  QtEventHost host;
  EXPECT_EQ(host.schedule(10, [] {}), 1u);
  std::optional<QtEventHost::Identifier> result;
  EXPECT_EQ(from_worker(host, &result), "UI timers must be scheduled on the UI thread");
  EXPECT_EQ(host.pending(), 1u);
  EXPECT_EQ(host.schedule(10, [] {}), 2u);  // the refusal used no identifier up

  host.destroy();
  // Preset so that the nullopt below proves the call returned an empty result and did not simply
  // leave the variable alone.
  result = 99;
  EXPECT_EQ(from_worker(host, &result), "");  // closed: nothing, from any thread
  EXPECT_EQ(result, std::nullopt);
  EXPECT_EQ(host.schedule(0, [] {}), std::nullopt);
}

TEST(QtEventHostTest, CallbacksRunOnceAndFailuresGoNoFurther) {
  QtEventHost host;
  std::vector<std::string> reports;
  host.set_failure_report([&](const std::string& text) { reports.push_back(text); });
  std::vector<int> order;
  // The throwing callback is due first. The second must still run, and the report carries the
  // error's type name before its message.
  const auto failing = host.schedule(0, [&] {
    order.push_back(1);
    throw ValueError("실패");
  });
  host.after(5, [&] { order.push_back(2); });
  ASSERT_TRUE(QTest::qWaitFor([&] { return order.size() == 2; }, 2000));
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  EXPECT_EQ(reports, std::vector<std::string>{"ValueError: 실패"});
  EXPECT_FALSE(host.is_pending(*failing));
  EXPECT_EQ(host.pending(), 0u);

  // Cancelling what fired, what was cancelled, what never was, or nothing.
  const auto cancelled = host.schedule(0, [&] { order.push_back(3); });
  host.after_cancel(cancelled);
  host.after_cancel(cancelled);
  host.after_cancel(failing);
  host.after_cancel(12345);
  host.after_cancel(std::nullopt);
  // Long enough for the cancelled zero-delay callback to have fired if the cancel had not worked.
  QTest::qWait(20);
  EXPECT_EQ(order.size(), 2u);
}

TEST(QtEventHostTest, ARescheduledCallbackGetsAFreshIdentifier) {
  QtEventHost host;
  std::vector<QtEventHost::Identifier> seen;
  std::optional<QtEventHost::Identifier> own;
  // The lambda reads own and tick by reference, so each run sees the identifier stored by the
  // latest schedule() call. Both must outlive the waiting loop.
  std::function<void()> tick = [&] {
    host.after_cancel(own);  // its own, already forgotten: nothing happens
    seen.push_back(*own);
    if (seen.size() < 3) own = host.schedule(1, tick);
  };
  own = host.schedule(1, tick);
  ASSERT_TRUE(QTest::qWaitFor([&] { return seen.size() == 3; }, 2000));
  EXPECT_EQ(seen, (std::vector<QtEventHost::Identifier>{1, 2, 3}));
}

TEST(QtEventHostTest, AfterDestroyNothingRuns) {
  QtEventHost host;
  int runs = 0;
  // The first callback closes the host while the second is already due.
  host.after(0, [&] {
    ++runs;
    host.destroy();
  });
  host.after(0, [&] { ++runs; });
  host.after(30, [&] { ++runs; });
  // Outlasts the 30 ms timer, so a callback that survived destroy() would be counted.
  QTest::qWait(80);
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(host.closed());
  EXPECT_EQ(host.pending(), 0u);
  host.destroy();  // a second time: nothing
  EXPECT_EQ(host.pending(), 0u);
}

TEST(QtEventHostTest, WakesFromOtherThreadsRunOnTheUiThreadFoldedIntoOne) {
  QtEventHost host;
  std::vector<bool> on_ui_thread;
  auto waker =
      host.waker([&] { on_ui_thread.push_back(QThread::currentThread() == host.thread()); });
  ASSERT_TRUE(waker);
  std::thread worker([&] {
    for (int i = 0; i < 5; ++i)
      waker->wake();
  });
  // The loop does not turn while this thread waits here, so the five wakes are all in before the
  // first callback can run.
  worker.join();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !on_ui_thread.empty(); }, 3000));
  // Leaves time for a surplus second call to show up before the count is compared.
  QTest::qWait(30);
  EXPECT_EQ(on_ui_thread, std::vector<bool>{true});  // five wakes, one call
  waker->wake();
  EXPECT_TRUE(QTest::qWaitFor([&] { return on_ui_thread.size() == 2; }, 3000));
  EXPECT_TRUE(host.pending() == 0);  // no timer: the loop slept until the wake
  std::string error;
  std::thread refused([&] {
    try {
      host.waker([] {});
    } catch (const RuntimeError& e) {
      error = e.what();
    }
  });
  refused.join();
  EXPECT_EQ(error, "UI timers must be scheduled on the UI thread");
}

TEST(QtEventHostTest, AReleasedWakerOrAClosedHostRunsNothing) {
  QtEventHost host;
  int calls = 0;
  auto released = host.waker([&] { ++calls; });
  auto kept = host.waker([&] { ++calls; });
  // Moving the waker in makes the thread its sole holder, and mutable allows the reset. The wake
  // comes before the release, yet the callback must not run.
  std::thread worker([waker = std::move(released)]() mutable {
    waker->wake();
    waker.reset();  // the last holder lets go on another thread
  });
  worker.join();
  // Its watch ends without running the callback.
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return host.findChildren<QSocketNotifier*>().size() == 1; }, 3000));
  EXPECT_EQ(calls, 0);
  host.destroy();
  // The holder outlives the host's closing, and a wake through it must have no effect.
  kept->wake();
  QTest::qWait(50);
  EXPECT_EQ(calls, 0);
}

TEST(ValueTest, HoldsWholeValuesAcrossThreads) {
  Value cell;
  EXPECT_EQ(cell.get(), "");
  cell.set("사전 자료를 확인하고 있습니다");
  EXPECT_EQ(cell.get(), "사전 자료를 확인하고 있습니다");
  EXPECT_EQ(Value("현재 버전 v1.0.6").get(), "현재 버전 v1.0.6");

  // Two lengths and two letters: a read that mixed two writes would match neither string.
  const std::string a(4000, 'a'), b(3000, 'b');
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (int i = 0; i < 2000; ++i)
      cell.set(i % 2 ? a : b);
    done = true;
  });
  bool whole = true;
  while (!done) {
    const std::string seen = cell.get();
    // The first text is still a valid answer, because the reader may run before the writer's first
    // set().
    whole = whole && (seen == a || seen == b || seen == "사전 자료를 확인하고 있습니다");
  }
  writer.join();
  EXPECT_TRUE(whole);
}

}  // namespace
}  // namespace velmora::desktop_qt_host
