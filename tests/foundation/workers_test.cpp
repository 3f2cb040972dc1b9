// Worker groups: named threads with one stop request that the work sees
// through current_stop(), joined within a bound.
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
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

}  // namespace
}  // namespace velmora
