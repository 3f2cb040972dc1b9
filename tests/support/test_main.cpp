// Every test process runs with HOME in a temporary folder, so no test can
// touch the real home folder even before its own sandbox is made.
#include <gtest/gtest.h>

#include <cstdlib>

#include "foundation/app_paths.h"
#include "tests/support/sandbox.h"

int main(int argc, char** argv) {
  static velmora::testing::TempDir home;
  ::setenv("HOME", home.path().c_str(), 1);
  velmora::app_paths::set_config_for_testing(home.path() / ".config" / "velmora-pharmacist");
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
