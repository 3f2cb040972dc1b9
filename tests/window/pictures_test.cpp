// Pictures of the two pages as the pharmacist edition shows them, compact
// and wide, in the application's style.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "qt/desktop_modern_style.h"
#include "tests/qt/picture.h"
#include "tests/support/sandbox.h"
#include "tests/window/fakes.h"

namespace velmora::desktop_modern {
namespace {

TEST(PagePicturesTest, SettingsAndPhrasesCompactAndWide) {
  testing::TempDir folder;
  testing::FakeController controller(testing::fresh_settings(), folder / "settings.json");
  testing::FakeWindow window(controller);
  window.setObjectName("modernWindow");
  window.setStyleSheet(QString::fromStdString(desktop_modern_style::STYLE()));
  SettingsPage& settings = *window.settings_page();
  PhrasesPage& phrases = *window.phrases_page();
  settings.source_buttons[2].second->click();
  phrases.rows->setCurrentRow(0);
  struct Size {
    const char* name;
    int width, height;
  };
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // Scroll areas settle their bars over a few passes of the event loop.
  const auto settle = [] { QTest::qWait(60); };
  for (const Size& size : {Size{"compact", 1000, 700}, Size{"wide", 1200, 820}}) {
    window.resize(size.width, size.height);
    phrases.hide();
    settings.show();
    settings.tabs->setCurrentIndex(0);
    settle();
    testing::save_picture(window, std::string("settings-page-") + size.name);
    settings.tabs->setCurrentIndex(1);
    settle();
    testing::save_picture(window, std::string("settings-page-popup-") + size.name);
    settings.hide();
    phrases.show();
    phrases.adapt(size.height < 780);
    settle();
    testing::save_picture(window, std::string("phrases-page-") + size.name);
  }
  SUCCEED();
}

}  // namespace
}  // namespace velmora::desktop_modern
