/*
 * Checks the small card that announces whether autocompletion is on or off. Wording and position
 * come from free functions tested with plain values; the card is then presented for real and
 * timed. Each call to present() sets the texts, places the card, shows it and restarts a
 * single-shot timer that hides it.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include "qt/desktop_modern_inline_notice.h"
#include "tests/qt/picture.h"

namespace velmora::desktop_modern_inline {
namespace {

TEST(ModeNoticeTest, Texts) {
  struct Case {
    std::string role;
    bool enabled;
    QString title, hint;
  };
  // An empty role gets the same wording as the physician's.
  for (const Case& c :
       {Case{"pharmacist", true, "약사용 자동완성 켜짐", "Alt+Space 한 번 더 누르면 끕니다."},
        Case{"pharmacist", false, "약사용 자동완성 꺼짐", "Alt+Space 누르면 다시 켭니다."},
        Case{"physician", true, "의사용 자동완성 켜짐", "Alt+Space 한 번 더 누르면 끕니다."},
        Case{"", false, "의사용 자동완성 꺼짐", "Alt+Space 누르면 다시 켭니다."}}) {
    EXPECT_EQ(mode_title(c.role, c.enabled), c.title) << c.role;
    EXPECT_EQ(mode_hint("Alt+Space", c.enabled), c.hint);
  }
  // QRect::right() is left + width - 1, so the card starts at 1920 + 1279 - 390 - 24 = 2785. In
  // the second case the work area begins at 40, which gives 40 + 24 = 64 from the top.
  EXPECT_EQ(notice_position(QRect(1920, 0, 1280, 984), 390), QPoint(1920 + 1279 - 390 - 24, 24));
  EXPECT_EQ(notice_position(QRect(0, 40, 800, 560), 390), QPoint(799 - 414, 64));
}

TEST(ModeNoticeTest, NeverTakesFocusOrMouse) {
  ModeNotice notice;
  const Qt::WindowFlags flags = notice.windowFlags();
  for (Qt::WindowType flag :
       {Qt::Tool, Qt::FramelessWindowHint, Qt::WindowStaysOnTopHint, Qt::WindowDoesNotAcceptFocus})
    EXPECT_TRUE(flags.testFlag(flag)) << flag;
  EXPECT_TRUE(notice.testAttribute(Qt::WA_ShowWithoutActivating));
  EXPECT_TRUE(notice.testAttribute(Qt::WA_TransparentForMouseEvents));
  EXPECT_EQ(notice.focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(notice.objectName(), "modeNotice");
  EXPECT_FALSE(notice.isVisible());

  // Not being activated is the windowing system's part (the offscreen
  // platform activates every window it shows); the card only has to ask.
  notice.present("pharmacist", true, "Alt+Space");
  EXPECT_TRUE(notice.isVisible());
}

TEST(ModeNoticeTest, PresentPlacesShowsAndHidesAfterTheLastCall) {
  ModeNotice notice;
  notice.present("pharmacist", true, "Alt+Space");
  EXPECT_EQ(notice.title->text(), "약사용 자동완성 켜짐");
  EXPECT_EQ(notice.hint->text(), "Alt+Space 한 번 더 누르면 끕니다.");
  EXPECT_EQ(notice.width(), 390);
  const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_EQ(notice.pos(), notice_position(work, 390));
  EXPECT_TRUE(notice.timer->isSingleShot());
  EXPECT_EQ(notice.timer->interval(), 2300);
  testing::save_picture(notice, "mode_notice_on");

  // A second present 800 ms later restarts the 2.3 s: still shown when the
  // first one's time is well past, hidden later.
  QTest::qWait(800);
  notice.present("pharmacist", false, "Alt+Space");
  QElapsedTimer since_last;
  since_last.start();
  EXPECT_EQ(notice.title->text(), "약사용 자동완성 꺼짐");
  EXPECT_EQ(notice.hint->text(), "Alt+Space 누르면 다시 켭니다.");
  // Waits until about 1900 ms after the second call, which is 2700 ms after the first. That is 400
  // ms past the first deadline and 400 ms before the second. Time already spent is subtracted so
  // that slow steps do not use up this gap.
  QTest::qWait(1900 - static_cast<int>(since_last.elapsed()));
  EXPECT_TRUE(notice.isVisible());
  // Returns as soon as the card hides; the 5000 ms only leave room for a slow machine.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !notice.isVisible(); }, 5000));
}

TEST(ModeNoticeTest, LargerFontMakesATallerCardOfTheSameWidth) {
  ModeNotice notice;
  notice.present("pharmacist", true, "Alt+Space", 100);
  const int normal = notice.height();
  // Presented again on the same card with the same text, so the font step alone accounts for the
  // extra height.
  notice.present("pharmacist", true, "Alt+Space", 130);
  EXPECT_GT(notice.height(), normal);
  EXPECT_EQ(notice.width(), 390);
  // The hint wraps, so its height must reach what its width demands, or the last line would be
  // cut.
  EXPECT_GE(notice.hint->height(), notice.hint->heightForWidth(notice.hint->width()));
  testing::save_picture(notice, "mode_notice_130");
}

}  // namespace
}  // namespace velmora::desktop_modern_inline
