/*
 * Tests JobPool, which runs submitted work on worker threads and hands each result to its callback
 * when the test calls poll. Results wait in the pool until then, so a test can let work finish and
 * still decide when it is delivered. The cases cover values and errors, delivery order,
 * replacement of a job by a newer one with the same key, a callback that throws, and shutdown.
 * Promises and gates hold workers at known points where timing would otherwise decide the result.
 */
#include <gtest/gtest.h>
#include <pthread.h>

#include <QTest>
#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "foundation/errors.h"
#include "foundation/workers.h"
#include "window/desktop_modern_jobs.h"

namespace velmora::desktop_modern {
namespace {

// Polls until nothing is pending (or two seconds passed).
void drain(JobPool& pool) {
  // At most 200 rounds of 10 ms, which gives the two seconds. Running out of rounds is not
  // reported here, so callers check the outcome themselves.
  for (int round = 0; round < 200 && !pool.empty(); ++round) {
    pool.poll();
    if (!pool.empty()) QTest::qWait(10);
  }
}

TEST(JobPoolTest, ValuesErrorsAndEmptyValues) {
  // One worker finishes the jobs in turn, so every poll finds a prefix of
  // them finished and the order below is the submit order.
  JobPool pool(1);
  std::vector<std::string> seen;
  pool.submit(
      "a", [] { return std::any(std::string("값")); },
      [&](std::any value, std::exception_ptr error) {
        EXPECT_FALSE(error);
        seen.push_back(std::any_cast<std::string>(value));
      });
  pool.submit(
      "b", []() -> std::any { throw ValueError("검색하지 못했습니다."); },
      [&](std::any value, std::exception_ptr error) {
        // A job that throws delivers an empty value together with its exception. Rethrowing it
        // shows that the type and message survive the change of thread.
        EXPECT_FALSE(value.has_value());
        try {
          std::rethrow_exception(error);
        } catch (const ValueError& failure) {
          seen.push_back(failure.what());
        }
      });
  // An empty result without an error is a success, so a callback has to look at error, not at the
  // value, to detect failure.
  pool.submit(
      "c", [] { return std::any(); },
      [&](std::any value, std::exception_ptr error) {
        EXPECT_FALSE(error);
        seen.push_back(value.has_value() ? "value" : "empty");
      });
  drain(pool);
  EXPECT_EQ(seen, (std::vector<std::string>{"값", "검색하지 못했습니다.", "empty"}));
}

// The inner scope destroys the pool before the final checks, so the destructor's stop and join are
// part of what is tested.
TEST(JobPoolTest, WorkersAreNamedVelmoraQueryAndJoinedAtTheEnd) {
  std::string name;
  std::atomic<bool> stopped{false};
  {
    JobPool pool;
    pool.submit(
        "named",
        [] {
          char buffer[32] = {};
          // Linux limits thread names to 15 characters; "velmora-query" has 13 and comes back
          // whole.
          pthread_getname_np(pthread_self(), buffer, sizeof buffer);
          return std::any(std::string(buffer));
        },
        [&](std::any value, std::exception_ptr) { name = std::any_cast<std::string>(value); });
    drain(pool);
    // A job still running when the pool goes is asked to stop and waited for.
    std::promise<void> started;
    pool.submit(
        "long",
        [&] {
          started.set_value();
          // Only a stop request ends this loop, so the destructor has to make one or the test
          // hangs.
          while (!workers::stop_requested())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
          stopped = true;
          return std::any();
        },
        [](std::any, std::exception_ptr) {});
    // Makes sure the job is running. If it were still queued, the pool could drop it and stopped
    // would stay false.
    started.get_future().wait();
  }
  EXPECT_EQ(name, "velmora-query");
  // Reliably true only because the destructor waited for the worker to leave its loop.
  EXPECT_TRUE(stopped.load());
}

TEST(JobPoolTest, ANewerJobOfTheSameKeyWins) {
  JobPool pool;
  std::vector<int> delivered;
  const auto keep = [&](std::any value, std::exception_ptr) {
    delivered.push_back(std::any_cast<int>(value));
  };
  pool.submit(
      "search", [] { return std::any(1); }, keep);
  QTest::qWait(50);  // the first has finished but was not polled
  // The same key makes the finished but undelivered result 1 obsolete, so only 2 reaches the
  // callback.
  pool.submit(
      "search", [] { return std::any(2); }, keep);
  drain(pool);
  EXPECT_EQ(delivered, std::vector<int>{2});

  // invalidate returns a count kept per key, which goes up with each call even if the key was
  // never submitted. It leaves no pending job behind.
  EXPECT_EQ(pool.invalidate("never"), 1);
  EXPECT_EQ(pool.invalidate("never"), 2);
  EXPECT_TRUE(pool.empty());
}

TEST(JobPoolTest, DeliveredInSubmitOrderUnfinishedOnesDoNotHoldOthersBack) {
  // The slow job keeps one worker; the other runs x before y.
  JobPool pool(2);
  std::promise<void> release;
  std::shared_future<void> gate = release.get_future().share();
  std::vector<std::string> delivered;
  const auto keep = [&](std::any value, std::exception_ptr) {
    delivered.push_back(std::any_cast<std::string>(value));
  };
  pool.submit(
      "slow",
      [gate] {
        gate.wait();
        return std::any(std::string("slow"));
      },
      keep);
  pool.submit(
      "x", [] { return std::any(std::string("x")); }, keep);
  pool.submit(
      "y", [] { return std::any(std::string("y")); }, keep);
  // drain would not do here: the slow job keeps the pool from becoming empty, so the loop stops
  // once two results have arrived.
  for (int round = 0; round < 200 && delivered.size() < 2; ++round) {
    pool.poll();
    QTest::qWait(10);
  }
  EXPECT_EQ(delivered, (std::vector<std::string>{"x", "y"}));
  // The slow job is still pending although later ones were delivered.
  EXPECT_FALSE(pool.empty());
  release.set_value();
  drain(pool);
  EXPECT_EQ(delivered.back(), "slow");
}

// An exception from a callback leaves poll at once. The failed job is gone by then, and the
// remaining finished ones wait for the next poll.
TEST(JobPoolTest, AFailingCallbackEndsThePassOnly) {
  JobPool pool(1);
  int later = 0;
  pool.submit(
      "first", [] { return std::any(1); },
      [](std::any, std::exception_ptr) { throw RuntimeError("broken page"); });
  pool.submit(
      "second", [] { return std::any(2); }, [&](std::any, std::exception_ptr) { ++later; });
  // One worker takes the jobs in turn: once a third has started, both are finished.
  std::promise<void> started;
  pool.submit(
      "third",
      [&started] {
        started.set_value();
        return std::any();
      },
      [](std::any, std::exception_ptr) {});
  // Without this wait, the second job might be unfinished at the poll, and later would be 0 for
  // the wrong reason.
  ASSERT_EQ(started.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_THROW(pool.poll(), RuntimeError);
  EXPECT_EQ(later, 0);
  // Would throw again if the failed job were still in the pool.
  drain(pool);
  EXPECT_EQ(later, 1);
  EXPECT_TRUE(pool.empty());
}

TEST(JobPoolTest, ShutdownCancelsQueuedWorkAndRefusesNewWork) {
  JobPool pool(1);
  std::promise<void> release;
  std::shared_future<void> gate = release.get_future().share();
  // The running job adds 1 and the queued one 10, so the final 1 shows that just the first ran;
  // both together would give 11.
  std::atomic<int> ran{0};
  std::promise<void> started;
  pool.submit(
      "busy",
      [gate, &ran, &started] {
        started.set_value();
        gate.wait();
        ++ran;
        return std::any();
      },
      [](std::any, std::exception_ptr) {});
  // The job has to be running before shutdown, which could otherwise cancel it along with the
  // queued one.
  ASSERT_EQ(started.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
  pool.submit(
      "queued",
      [&ran] {
        ran += 10;
        return std::any();
      },
      [](std::any, std::exception_ptr) { ADD_FAILURE() << "a cancelled job was delivered"; });
  // Returns while the busy job is still held at the gate; if it waited for that job, the test
  // would never reach the release below.
  pool.shutdown();
  EXPECT_THROW(pool.submit("late", [] { return std::any(); }, {}), RuntimeError);
  release.set_value();
  EXPECT_TRUE(QTest::qWaitFor([&] { return ran.load() > 0; }, 10000)) << "the running job ends";
  // Gives a wrongly kept result the chance to reach the callback that fails the test.
  pool.poll();
  EXPECT_EQ(ran.load(), 1) << "the queued one never runs";
}

}  // namespace
}  // namespace velmora::desktop_modern
