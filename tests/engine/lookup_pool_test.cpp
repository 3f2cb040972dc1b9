// The lookup workers: cancelling, polling, failures, shutting down.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "engine/lookup_pool.h"
#include "foundation/errors.h"

namespace velmora::inline_assist {
namespace {

using namespace std::chrono_literals;

// Polls once a millisecond for up to 2000 rounds, then returns without a word, so a caller has to
// check done() itself.
void wait_done(const LookupJob& job) {
  for (int i = 0; i < 2000 && !job.done(); ++i)
    std::this_thread::sleep_for(1ms);
}

TEST(LookupPoolTest, QueuedJobsCanBeCancelledAndFailuresComeBackOnResult) {
  LookupPool pool(1);
  std::mutex gate;
  // The gate is locked before the first submit, so the pool's one worker gets stuck inside the
  // blocking job and the queued job behind it can still be cancelled.
  std::unique_lock hold(gate);
  auto blocking = pool.submit([&] {
    std::lock_guard wait(gate);
    return LookupResult{{Json{{"display", "a"}}}, {}};
  });
  auto queued = pool.submit([] { return LookupResult{}; });
  auto failing =
      pool.submit([]() -> LookupResult { throw ValueError("자동완성 검색어를 확인하세요."); });
  EXPECT_TRUE(queued->cancel());
  EXPECT_FALSE(blocking->done());
  hold.unlock();
  wait_done(*failing);
  ASSERT_TRUE(failing->done());
  EXPECT_THROW(failing->result(), ValueError);
  EXPECT_EQ(blocking->result().rows.size(), 1u);
  EXPECT_FALSE(blocking->cancel());  // finished jobs stay finished
  // Cancelled and done are separate states: wait_done() on a cancelled job would use up all its
  // rounds.
  EXPECT_FALSE(queued->done());
  EXPECT_TRUE(queued->cancelled());
}

TEST(LookupPoolTest, ShutdownCancelsWaitingJobsWithoutWaitingAndDestructionJoins) {
  auto pool = std::make_unique<LookupPool>(1);
  std::mutex gate;
  std::unique_lock hold(gate);
  std::atomic<bool> finished{false};
  auto running = pool->submit([&] {
    std::lock_guard wait(gate);
    finished = true;
    return LookupResult{};
  });
  // Gives the worker time to enter the job. If shutdown() found it still waiting, it would be
  // cancelled and finished would stay false.
  std::this_thread::sleep_for(10ms);
  auto waiting = pool->submit([] { return LookupResult{}; });
  pool->shutdown();  // returns while the running job still waits for the gate
  EXPECT_TRUE(waiting->cancelled());
  EXPECT_FALSE(running->done());
  // The gate has to open before the reset, as the join would otherwise wait for a job that waits
  // for this thread. The reset is explicit because the pool is declared before the gate and
  // finished, and would outlive them at the end of the scope.
  hold.unlock();
  pool.reset();  // joins: the job's captures are never used after this
  EXPECT_TRUE(finished);
  EXPECT_TRUE(running->done());
}

TEST(LookupPoolTest, CompletedJobHoldsItsResult) {
  auto job = LookupJob::completed(LookupResult{{}, {"PC 자동완성 사전"}});
  EXPECT_TRUE(job->done());
  EXPECT_EQ(job->result().errors.size(), 1u);
}

}  // namespace
}  // namespace velmora::inline_assist
