// The knowledge transport while the name lookup never answers (the stall
// shim, which CTest preloads): its connect ends at the budget and at a stop
// request of its group; so does its libcurl fallback while the proxy's name
// is looked up.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "foundation/errors.h"
#include "knowledge/knowledge_fallback.h"
#include "knowledge/knowledge_transport.h"
#include "tests/support/internet_settings.h"
#include "tests/support/stalled_lookup.h"

namespace velmora {
namespace {

using namespace knowledge_transport;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class StalledLookupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testing::stalled_lookup_ready()) << testing::stalled_lookup_missing();
  }

  static Request post(const std::string& url) {
    Request r;
    r.url = url;
    r.body = "{}";
    r.headers = {{"Content-Type", "application/json"}};
    return r;
  }

  // Plain http: the connect is the same, and no trust store is read first
  // (which alone can take seconds on a busy machine under the sanitizers).
  const std::string origin_ = std::string("http://knowledge.") + testing::STALLED_DOMAIN;
  // No proxy unless a test names one: the lookup is the service's own.
  testing::InternetSettings proxies_;
};

TEST_F(StalledLookupTest, TheConnectEndsAtTheBudget) {
  KeepAliveOpener opener(origin_, nullptr);
  const Clock::time_point start = Clock::now();
  try {
    opener.open(post(origin_ + "/v1/terms"), 2.0);
    FAIL();
  } catch (const TimeoutError& e) {
    EXPECT_STREQ(e.what(), "Search connection deadline exceeded");
  }
  EXPECT_LT(Clock::now() - start, 3s);
}

TEST_F(StalledLookupTest, AStopRequestIsJoinedWithinASecond) {
  // Held by the call, in case it is let go.
  auto opener = std::make_shared<KeepAliveOpener>(origin_, nullptr);
  EXPECT_EQ(testing::failure_when_stopped(
                [opener, url = origin_ + "/v1/terms"] { opener->open(post(url), 60.0); }),
            "stopped: the program is closing");
}

TEST_F(StalledLookupTest, TheFallbackEndsAtTheBudgetWhileTheProxyIsLookedUp) {
  ::setenv("https_proxy",
           (std::string("http://proxy.") + testing::STALLED_DOMAIN + ":8080").c_str(), 1);
  CurlOpener fallback;
  const Clock::time_point start = Clock::now();
  EXPECT_THROW(fallback.open(post("https://knowledge.test/v1/terms"), 2.0), TimeoutError);
  EXPECT_LT(Clock::now() - start, 3s);
}

TEST_F(StalledLookupTest, TheFallbackIsJoinedWithinASecondOfAStopRequest) {
  ::setenv("https_proxy",
           (std::string("http://proxy.") + testing::STALLED_DOMAIN + ":8080").c_str(), 1);
  EXPECT_EQ(testing::failure_when_stopped(
                [] { CurlOpener().open(post("https://knowledge.test/v1/terms"), 60.0); }),
            "stopped: the program is closing");
}

}  // namespace
}  // namespace velmora
