// The program's Qt entry with its real Windows layer and engine, on the
// simulated desktop.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include "tests/qt/picture.h"
#include "window/desktop_modern_run.h"
#include "window/desktop_modern_window.h"

namespace velmora::desktop_modern {
namespace {

TEST(RunTest, StartSize) {
  // A large screen gets the full 1200 by 820. On 1000 by 700 the window stays 40 narrower and 60
  // lower than the available area: 960 by 640.
  EXPECT_EQ(start_size(QRect(0, 0, 1920, 1040)), QSize(1200, 820));
  EXPECT_EQ(start_size(QRect(0, 0, 1000, 700)), QSize(960, 640));
}

TEST(RunTest, StartsWithTheWindowAndEndsThroughQuit) {
  bool seen = false;
  bool shown = false;
  // run blocks until the program quits, so the checks are queued before it and the flags are read
  // after it returns.
  QTimer::singleShot(500, [&] {
    for (QWidget* each : QApplication::topLevelWidgets()) {
      auto* window = dynamic_cast<ModernWindow*>(each);
      if (!window) continue;
      seen = true;
      shown = window->isVisible();
      EXPECT_EQ(window->size(), start_size(window->screen()->availableGeometry()));
      EXPECT_EQ(window->controller().settings()["role"], "pharmacist");
      testing::save_picture(*window, "main-window-started");
      // Ends the event loop, without which run below would not return.
      window->request_quit();
    }
  });
  run({});
  EXPECT_TRUE(seen);
  EXPECT_TRUE(shown);
}

TEST(RunTest, ResidentStartsHiddenWhenTheTrayIconExists) {
  bool hidden = false;
  QTimer::singleShot(500, [&] {
    for (QWidget* each : QApplication::topLevelWidgets()) {
      auto* window = dynamic_cast<ModernWindow*>(each);
      if (!window) continue;
      auto& controller = static_cast<Controller&>(window->controller());
      // Without a tray icon a hidden window could not be reached again, so a resident start then
      // minimizes it instead.
      hidden = controller.native().tray_ok() ? !window->isVisible() : window->isMinimized();
      window->request_quit();
    }
  });
  run({"--resident"});
  EXPECT_TRUE(hidden);
}

}  // namespace
}  // namespace velmora::desktop_modern
