// Qt tests share one application object, made as the program makes it, with
// HOME in a temporary folder like every other test process.
#include <gtest/gtest.h>

#include <cstdlib>

#include "foundation/app_paths.h"
#include "qt/kit/desktop_modern_app.h"
#include "tests/support/sandbox.h"

int main(int argc, char** argv) {
  static velmora::testing::TempDir home;
  ::setenv("HOME", home.path().c_str(), 1);
  velmora::app_paths::set_config_for_testing(home.path() / ".config" / "velmora-pharmacist");
  ::testing::InitGoogleTest(&argc, argv);
  velmora::desktop_modern::create_qt_app();
  return RUN_ALL_TESTS();
}
