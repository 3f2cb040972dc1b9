// The fit table runs on three simulated screens side by side, the screens
// clinics and pharmacies have: a 1366x768 laptop at 100 %, a 1920x1080 screen
// at 125 % (1536x864 in Qt's pixels) and the same laptop at 125 % (1093x614).
// The simulated screens have no taskbar, so each is given as its work area:
// Windows' 40-pixel taskbar left off (50 device pixels at 125 %). Otherwise
// as every Qt test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "foundation/app_paths.h"
#include "qt/kit/desktop_modern_app.h"
#include "tests/support/sandbox.h"

int main(int argc, char** argv) {
  static velmora::testing::TempDir home;
  ::setenv("HOME", home.path().c_str(), 1);
  velmora::app_paths::set_config_for_testing(home.path() / ".config" / "velmora-pharmacist");
  const auto screens = home.path() / "screens.json";
  std::ofstream(screens) << R"({"synchronousWindowSystemEvents": false, "windowFrameMargins": true,
  "screens": [
    {"name": "laptop", "x": 0, "y": 0, "width": 1366, "height": 728,
     "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
    {"name": "wide", "x": 1366, "y": 0, "width": 1920, "height": 1030,
     "logicalDpi": 120, "logicalBaseDpi": 96, "dpr": 1},
    {"name": "laptop-125", "x": 3286, "y": 0, "width": 1366, "height": 718,
     "logicalDpi": 120, "logicalBaseDpi": 96, "dpr": 1}]})";
  ::setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + screens.string()).c_str(), 1);
  ::testing::InitGoogleTest(&argc, argv);
  velmora::desktop_modern::create_qt_app();
  return RUN_ALL_TESTS();
}
