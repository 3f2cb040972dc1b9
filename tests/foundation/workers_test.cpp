// Worker groups: named threads with one stop request that the work sees
// through current_stop(), joined within a bound.
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "foundation/errors.h"
#include "foundation/workers.h"

namespace velmora {
namespace {

using namespace std::chrono_literals;

TEST(WorkerGroup, NamedThreadsSeeTheirStopRequestAndEndTogether) {
  EXPECT_FALSE(workers::current_stop().stop_possible());  // not a worker
  workers::Group group("velmora-query");
  std::promise<std::string> name;
  std::atomic<int> stopped{0};
  for (int i = 0; i < 3; ++i)
    group.start([&, first = i == 0] {
      if (first) {
        char buffer[32] = {};
        pthread_getname_np(pthread_self(), buffer, sizeof buffer);
        name.set_value(buffer);
      }
      while (!workers::stop_requested())
        std::this_thread::sleep_for(1ms);
      try {
        workers::throw_if_stopped();
      } catch (const OsError&) {
        ++stopped;
      }
    });
  group.start([] { throw std::runtime_error("a failing work ends its thread only"); });
  EXPECT_EQ(name.get_future().get(), "velmora-query");
  group.stop();
  EXPECT_TRUE(group.join());
  EXPECT_EQ(stopped.load(), 3);
  EXPECT_EQ(group.running(), 0u);

  // After a stop, new threads get a request of their own.
  std::promise<bool> fresh;
  group.start([&] { fresh.set_value(workers::stop_requested()); });
  EXPECT_FALSE(fresh.get_future().get());
}

TEST(WorkerGroup, AThreadThatIgnoresTheRequestIsLetGoAfterTheBound) {
  auto release = std::make_shared<std::atomic<bool>>(false);
  auto ended = std::make_shared<std::atomic<bool>>(false);
  {
    workers::Group group("stubborn", 100ms);
    group.start([release, ended] {
      while (!release->load())
        std::this_thread::sleep_for(1ms);
      ended->store(true);
    });
    group.stop();
    EXPECT_FALSE(group.join());
    EXPECT_EQ(group.running(), 1u);
  }  // the group is gone; the thread holds what it uses by itself
  release->store(true);
  for (int i = 0; i < 5000 && !ended->load(); ++i)
    std::this_thread::sleep_for(1ms);
  EXPECT_TRUE(ended->load());
}

// A thread that takes no notice of stop requests (as one stuck in a system
// call), until the test lets it end; it holds only what it was given.
struct Stuck {
  std::shared_ptr<std::atomic<bool>> release = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<std::atomic<bool>> ended = std::make_shared<std::atomic<bool>>(false);

  std::function<void()> work() const {
    return [release = release, ended = ended] {
      while (!release->load())
        std::this_thread::sleep_for(1ms);
      ended->store(true);
    };
  }
  void end() const {
    release->store(true);
    for (int i = 0; i < 5000 && !ended->load(); ++i)
      std::this_thread::sleep_for(1ms);
    EXPECT_TRUE(ended->load());
  }
};

TEST(WorkerQuit, EveryGroupStopsAtOnceAndAllWaitAgainstOneDeadline) {
  using Clock = std::chrono::steady_clock;
  Stuck first, second, orphan;
  std::atomic<bool> saw_stop{false};
  // Let go by its owner before the quit, and still running.
  {
    workers::Group early("early-work", 10ms);
    early.start(orphan.work());
  }
  auto stubborn = std::make_unique<workers::Group>("stubborn-one");
  auto other = std::make_unique<workers::Group>("stubborn-two");
  workers::Group polite("polite");
  stubborn->start(first.work());
  other->start(second.work());
  polite.start([&] {
    while (!workers::stop_requested())
      std::this_thread::sleep_for(1ms);
    saw_stop = true;
  });

  // No group's own stop() is called: the quit asks them all.
  workers::begin_quit(2s);
  const Clock::time_point began = Clock::now();
  EXPECT_TRUE(polite.join());
  EXPECT_TRUE(saw_stop.load());
  EXPECT_FALSE(stubborn->join());  // waits out the quit's deadline
  stubborn.reset();
  EXPECT_GE(Clock::now() - began, 1900ms);
  // The next group waits against the same deadline, not a bound of its own.
  const Clock::time_point second_wait = Clock::now();
  EXPECT_FALSE(other->join());
  other.reset();
  EXPECT_LT(Clock::now() - second_wait, 1s);

  ::testing::internal::CaptureStderr();
  EXPECT_EQ(workers::end_quit(), 3u);
  const std::string log = ::testing::internal::GetCapturedStderr();
  for (const char* name : {"stubborn-one", "stubborn-two", "early-work"})
    EXPECT_NE(
        log.find(std::string("velmora: ") + name + ": 1 thread still running, let go at quit\n"),
        std::string::npos)
        << log;
  EXPECT_EQ(log.find("polite"), std::string::npos) << log;
  EXPECT_EQ(workers::threads_left_at_quit(), 3u);
  first.end();
  second.end();
  orphan.end();

  // Once the quit has ended, a group waits its own bound again.
  Stuck later;
  workers::Group after("after-quit", 300ms);
  after.start(later.work());
  const Clock::time_point before = Clock::now();
  EXPECT_FALSE(after.join());
  EXPECT_GE(Clock::now() - before, 250ms);
  later.end();
}

TEST(WorkerQuit, AQuitWhoseThreadsAllEndLetsNothingGo) {
  workers::Group group("quick");
  group.start([] {
    while (!workers::stop_requested())
      std::this_thread::sleep_for(1ms);
  });
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(workers::end_quit(), 0u);  // begins the quit itself
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(group.running(), 0u);
  EXPECT_EQ(workers::threads_left_at_quit(), 0u);
}

}  // namespace
}  // namespace velmora
