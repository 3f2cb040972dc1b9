// The suite's program: a test run, or one of the helper modes that a case
// starts as its second process.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/conformance/backend.h"
#include "tests/conformance/helpers.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  int exit_code = 0;
  if (conformance::run_common_helper(arguments, &exit_code) ||
      conformance::backend().run_helper(arguments, &exit_code))
    return exit_code;
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
