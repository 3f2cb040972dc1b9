// The stand-in tray icon of the simulated Windows layer.
#include <gtest/gtest.h>

#include "window/desktop_modern_desktop_tray.h"

namespace velmora::desktop_modern {
namespace {

// Claims to have a working tray, so a false from the wrapper must be the wrapper's own decision.
// Closes are counted outside, where the count survives the layer.
class TrayLayer final : public ModeLayer {
 public:
  explicit TrayLayer(int& closes) : closes_(closes) {}
  bool tray_ok() const override { return true; }
  void bind_modes(const Json&, const Json&) override {}
  void suspend_shortcuts(bool) override {}
  void tooltip(std::string_view) override {}
  void notify(std::string_view, std::string_view) override {}
  std::size_t registered_modes() const override { return 0; }
  void close() override { ++closes_; }

 private:
  int& closes_;
};

TEST(DesktopTrayTest, WithoutASystemTrayHidingMinimises) {
  int closes = 0;
  DesktopTray tray(
      std::make_unique<TrayLayer>(closes), [] {}, false);
  // The last argument wins over the wrapped layer. Without an icon, tooltip() must still work and
  // close() must still reach the layer.
  EXPECT_FALSE(tray.tray_ok());
  EXPECT_EQ(tray.icon(), nullptr);
  tray.tooltip("벨모라");
  tray.close();
  EXPECT_EQ(closes, 1);
}

TEST(DesktopTrayTest, AClickOnTheIconBringsTheWindowBack) {
  int closes = 0, opened = 0;
  DesktopTray tray(
      std::make_unique<TrayLayer>(closes), [&] { ++opened; }, true);
  EXPECT_TRUE(tray.tray_ok());
  // An ASSERT, because the lines below use the pointer.
  ASSERT_NE(tray.icon(), nullptr);
  EXPECT_TRUE(tray.icon()->isVisible());
  EXPECT_FALSE(tray.icon()->icon().isNull());
  tray.tooltip("벨모라 · 약사용 켜짐 · 클릭하여 열기");
  EXPECT_EQ(tray.icon()->toolTip(), "벨모라 · 약사용 켜짐 · 클릭하여 열기");
  // The signals are emitted directly, so no real click is needed. Trigger and DoubleClick each
  // open once, giving 2.
  emit tray.icon()->activated(QSystemTrayIcon::Trigger);
  emit tray.icon()->activated(QSystemTrayIcon::DoubleClick);
  emit tray.icon()->activated(QSystemTrayIcon::Context);
  EXPECT_EQ(opened, 2) << "the context menu click opens nothing";
  tray.close();
  // After closing, the icon still exists and is only hidden.
  EXPECT_FALSE(tray.icon()->isVisible());
  EXPECT_EQ(closes, 1);
}

}  // namespace
}  // namespace velmora::desktop_modern
