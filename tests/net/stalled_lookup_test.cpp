// The shared GET while the name lookup never answers (the stall shim, which
// CTest preloads): the call ends at its deadline, and at a stop request of
// its group, however long the lookup stalls.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "foundation/errors.h"
#include "net/http_get.h"
#include "tests/support/internet_settings.h"
#include "tests/support/stalled_lookup.h"

namespace velmora {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class StalledLookupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testing::stalled_lookup_ready()) << testing::stalled_lookup_missing();
  }

  static http_get::Request request(std::chrono::milliseconds deadline) {
    http_get::Request get;
    get.url =
        std::string("https://content.") + testing::STALLED_DOMAIN + "/showcase/v1/current.json";
    get.deadline = deadline;
    return get;
  }

  // No proxy from the environment: the lookup is the server's own.
  testing::InternetSettings proxies_;
};

TEST_F(StalledLookupTest, AGetEndsAtItsDeadline) {
  const Clock::time_point start = Clock::now();
  EXPECT_THROW(http_get::get(request(2s), 100), TimeoutError);
  EXPECT_LT(Clock::now() - start, 3s);
}

TEST_F(StalledLookupTest, AStopRequestIsJoinedWithinASecond) {
  EXPECT_EQ(testing::failure_when_stopped([] { http_get::get(request(60s), 100); }),
            "stopped: the program is closing");
}

}  // namespace
}  // namespace velmora
