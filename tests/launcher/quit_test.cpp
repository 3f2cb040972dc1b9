// Quitting the real program from its window while worker threads hang in
// name lookups that never answer: the quit takes one bound however many
// groups wait, the log names each group whose thread had to be let go, and
// the program ends without running static destructors under that thread.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "foundation/workers.h"
#include "tests/launcher/program_fixture.h"

namespace velmora {
namespace {

using namespace std::chrono_literals;

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(QuitTest, ThreadsStuckInLookupsAreLetGoWithinOneBoundAndNothingRunsUnderThem) {
  testing::ProgramCopy program;
  testing::SharedRuntime runtime(program);
  testing::install_app_library(program, VELMORA_STUCK_QUIT_LIBRARY);
  testing::Process velmora(program, {},
                           {std::string("LD_PRELOAD=") + VELMORA_STALL_SHIM,
                            "ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0", "no_proxy=*"});
  ASSERT_TRUE(testing::eventually(
      [&] { return contains(velmora.error_output(), "velmora-test: quitting"); }, 2min))
      << velmora.error_output();
  const std::optional<int> code = velmora.wait(workers::QUIT_WAIT + 4s);
  const std::string log = velmora.error_output();
  ASSERT_TRUE(code) << "still running well after the quit's bound\n" << log;
  EXPECT_EQ(*code, 0) << log;
  // The pool's GET gave up at the stop request: one pool thread was let go.
  EXPECT_TRUE(contains(log, "velmora: velmora-query: 1 thread still running, let go at quit\n"))
      << log;
  EXPECT_TRUE(contains(log, "velmora: stalled-own: 1 thread still running, let go at quit\n"))
      << log;
  EXPECT_TRUE(contains(log, "velmora: ending at once: 2 worker threads let go at quit\n")) << log;
  EXPECT_FALSE(contains(log, "static state destroyed")) << log;
}

}  // namespace
}  // namespace velmora
