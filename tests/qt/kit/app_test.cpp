/*
 * Checks the application factory: repeated calls give one shared QApplication with its names,
 * style, font and quit rule set, and Korean font requests end in the requested family or a Nanum
 * one.
 */
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QStyle>

#include "qt/kit/desktop_modern_app.h"

namespace velmora::desktop_modern {
namespace {

TEST(CreateQtAppTest, OneApplicationSetUpForTheResidentProgram) {
  // Comparing addresses shows that the second call hands back the same object; Qt allows one
  // QApplication per process.
  QApplication& first = create_qt_app();
  QApplication& second = create_qt_app();
  EXPECT_EQ(&first, &second);
  EXPECT_EQ(QApplication::applicationName(), "벨모라");
  EXPECT_EQ(QApplication::organizationName(), "Velmora");
  EXPECT_FALSE(QApplication::quitOnLastWindowClosed());
  EXPECT_EQ(QApplication::style()->name().toLower(), "fusion");
  EXPECT_EQ(QApplication::font().pixelSize(), 17);
  EXPECT_EQ(QApplication::font().family(), "맑은 고딕");
  // Qt sees the program path alone, never the program's options.
  EXPECT_EQ(QApplication::arguments().size(), 1);
}

TEST(CreateQtAppTest, KoreanFacesFallBackToAnInstalledKoreanFace) {
  for (const char* family : {"맑은 고딕", "Malgun Gothic", "바탕"}) {
    QFont font(family);
    font.setPixelSize(17);
    // QFont only keeps the requested name, while QFontInfo reports the family that was really
    // matched.
    const QString used = QFontInfo(font).family();
    EXPECT_TRUE(used.startsWith("Nanum") || used == family)
        << family << " -> " << used.toStdString();
  }
}

}  // namespace
}  // namespace velmora::desktop_modern
