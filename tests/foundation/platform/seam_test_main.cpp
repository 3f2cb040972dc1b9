// The seam test program: GoogleTest, unless started as the second process.
#include <gtest/gtest.h>

#include "foundation/platform/folders.h"
#include "tests/foundation/platform/seam_child.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments = velmora::platform::program_arguments(argc, argv);
  if (arguments.size() >= 2 && arguments[1] == velmora::seam_test::kChildFlag)
    return velmora::seam_test::child_main(arguments);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
