#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "foundation/app_paths.h"
#include "foundation/errors.h"
#include "foundation/product_edition.h"
#include "qt/desktop_modern_style.h"

namespace velmora::desktop_modern_style {
namespace {

std::size_t count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++n;
  return n;
}

QImage image_of(const QIcon& icon, int size) {
  return icon.pixmap(QSize(size, size), 2.0).toImage().convertToFormat(QImage::Format_ARGB32);
}

TEST(EditionStyleTest, OnlyThePharmacistEditionTurnsGreen) {
  const std::string blue = "a { color: #204fd2; background: #eaf0ff; border: #183fab; }";
  for (const std::string role : {"physician", ""})
    EXPECT_EQ(edition_style(blue, role), blue) << role;
  EXPECT_EQ(edition_style(blue, "pharmacist"),
            "a { color: #087f6d; background: #e8f5ef; border: #066454; }");
  // Plain text replacement: another spelling of the same colour stays.
  EXPECT_EQ(edition_style("#204FD2 rgb(32,79,210)", "pharmacist"), "#204FD2 rgb(32,79,210)");
  EXPECT_EQ(green_for("physician"), "#204fd2");
  EXPECT_EQ(green_for(""), "#204fd2");
  EXPECT_EQ(green_for("pharmacist"), "#087f6d");
  EXPECT_EQ(GREEN(), green_for(product_edition::ROLE));
}

TEST(StyleTest, PharmacistSheetCarriesOnlyGreen) {
  const std::string blue = build_style("physician", "/opt/velmora/assets");
  const std::string green = build_style("pharmacist", "/opt/velmora/assets");
  EXPECT_EQ(count(green, "#204fd2"), 0u);
  EXPECT_EQ(count(green, "#185bb5"), 0u);
  EXPECT_EQ(count(green, "#183fab"), 0u);
  EXPECT_EQ(count(green, "#087f6d"), count(blue, "#204fd2") + count(blue, "#185bb5"));
  EXPECT_EQ(count(green, "#066454"), count(blue, "#183fab"));
  EXPECT_GT(count(blue, "#204fd2"), 10u);
  // 139 rules, the image rules naming the assets folder in forward slashes.
  EXPECT_EQ(count(blue, "}\n"), 139u);
  EXPECT_NE(
      blue.find("QComboBox::down-arrow { image: url(\"/opt/velmora/assets/chevron-down.png\"); "
                "width: 18px; height: 18px; }"),
      std::string::npos);
  EXPECT_NE(blue.find("url(\"/opt/velmora/assets/check-white.png\")"), std::string::npos);
  EXPECT_EQ(blue.rfind("QWidget { font-family: '맑은 고딕'; font-size: 17px; color: #192738; }", 0),
            0u);
  EXPECT_EQ(STYLE(), build_style(product_edition::ROLE, app_paths::root() / "assets"));
}

TEST(ScaledStyleTest, ScalesFontSizesOnlyWithHalvesToEven) {
  EXPECT_EQ(scaled_style(100), STYLE());
  EXPECT_EQ(scaled_style(), STYLE());
  struct Case {
    int scale;
    std::string before, after;
  };
  for (const Case& c : {Case{125, "font-size: 17px", "font-size: 21px"},
                        Case{125, "font-size: 18px", "font-size: 22px"},  // 22.5 -> 22
                        Case{125, "font-size: 15px", "font-size: 19px"},
                        Case{125, "font-size: 30px", "font-size: 38px"},  // 37.5 -> 38
                        Case{110, "font-size: 15px", "font-size: 16px"},
                        Case{110, "font-size: 29px", "font-size: 32px"},
                        Case{90, "font-size: 15px", "font-size: 14px"},
                        Case{90, "font-size: 17px", "font-size: 15px"}})
    EXPECT_EQ(scale_font_sizes("a { " + c.before + "; }", c.scale), "a { " + c.after + "; }")
        << c.scale << " " << c.before;
  // Only "font-size: Npx" with one blank is scaled; other lengths stay.
  EXPECT_EQ(scale_font_sizes("a { font-size:18px; padding: 10px; min-height: 24px; }", 130),
            "a { font-size:18px; padding: 10px; min-height: 24px; }");
  const std::string big = scaled_style(130);
  EXPECT_NE(big.find("QWidget { font-family: '맑은 고딕'; font-size: 22px;"), std::string::npos);
  EXPECT_NE(big.find("padding: 10px 16px; min-height: 24px;"), std::string::npos);
}

TEST(IconTest, DrawsTheGlyphInTheEditionColour) {
  EXPECT_EQ(PATHS().size(), 19u);
  const QIcon plus = icon("plus", "white", 21);
  const QPixmap pixmap = plus.pixmap(QSize(21, 21), 2.0);
  EXPECT_EQ(pixmap.size(), QSize(42, 42));
  EXPECT_EQ(pixmap.deviceIndependentSize(), QSizeF(21, 21));
  EXPECT_EQ(image_of(plus, 21).pixelColor(21, 21), QColor("white"));  // the cross's centre
  EXPECT_EQ(image_of(plus, 21).pixelColor(1, 1).alpha(), 0);

  const QColor stroke = image_of(icon("check", "#204fd2"), 24).pixelColor(18, 34);  // (9, 17)
  EXPECT_EQ(stroke.name().toStdString(), edition_style("#204fd2"));
  // The settings glyph's knobs are filled white whatever the stroke.
  EXPECT_EQ(image_of(icon("settings", "#192738"), 24).pixelColor(18, 14), QColor("white"));
  EXPECT_THROW(icon("nope"), KeyError);
  // Drawn once per name, ink and size: the same glyph in another ink or size
  // is drawn anew.
  EXPECT_EQ(image_of(icon("plus", "#204fd2", 21), 21).pixelColor(21, 21).name().toStdString(),
            edition_style("#204fd2"));
  EXPECT_EQ(icon("plus", "white", 24).pixmap(QSize(24, 24), 2.0).size(), QSize(48, 48));
  EXPECT_EQ(image_of(icon("plus", "white", 21), 21).pixelColor(21, 21), QColor("white"));
}

// The pill glyph (also a medicine's "no photo" picture) is a capsule: its ink
// runs more than half as far again along one diagonal as across it, where a
// slashed circle runs as far both ways.
TEST(StyleTest, ThePillIsACapsuleNotASlashedCircle) {
  const QImage pill = image_of(icon("pill", "#000000", 48), 48);
  int along_low = 1 << 20, along_high = -1, across_low = 1 << 20, across_high = -1;
  for (int y = 0; y < pill.height(); ++y)
    for (int x = 0; x < pill.width(); ++x)
      if (pill.pixelColor(x, y).alpha() > 128) {
        along_low = std::min(along_low, x - y);
        along_high = std::max(along_high, x - y);
        across_low = std::min(across_low, x + y);
        across_high = std::max(across_high, x + y);
      }
  ASSERT_GE(along_high, along_low);
  EXPECT_GT(2 * (along_high - along_low), 3 * (across_high - across_low));
}

// Pixels of after in a colour that before has nowhere: a mark drawn in the
// button's own colours (a wider border of the same blue) counts for nothing.
int new_colour_pixels(const QImage& before, const QImage& after) {
  std::set<QRgb> known;
  for (int y = 0; y < before.height(); ++y)
    for (int x = 0; x < before.width(); ++x)
      known.insert(before.pixel(x, y));
  int fresh = 0;
  for (int y = 0; y < after.height(); ++y)
    for (int x = 0; x < after.width(); ++x)
      fresh += known.count(after.pixel(x, y)) == 0;
  return fresh;
}

// Every kind of button shows where the keyboard is: with the focus it looks
// different from without; a checked quiet button (the page shown) too.
TEST(StyleTest, FocusAndTheActivePageShowOnEveryButtonKind) {
  struct Case {
    const char* kind;
    bool checked;
  };
  for (const Case& c :
       {Case{"", false}, Case{"primary", false}, Case{"quiet", false}, Case{"danger", false},
        Case{"chip", false}, Case{"role", false}, Case{"nav", false}, Case{"quiet", true}}) {
    QWidget host;
    host.setStyleSheet(QString::fromStdString(scaled_style(100)));
    auto* layout = new QHBoxLayout(&host);
    auto* plain = new QPushButton("설정");
    auto* marked = new QPushButton("설정");
    for (QPushButton* each : {plain, marked}) {
      each->setObjectName(c.kind);
      each->setCheckable(c.checked);
      layout->addWidget(each);
    }
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    QApplication::setActiveWindow(&host);
    if (c.checked) {
      marked->setChecked(true);
      host.setFocusPolicy(Qt::StrongFocus);
      host.setFocus();
      QTRY_VERIFY(host.hasFocus());
    } else {
      marked->setFocus();
      QTRY_VERIFY(marked->hasFocus());
    }
    EXPECT_GT(new_colour_pixels(plain->grab().toImage(), marked->grab().toImage()), 100)
        << c.kind << c.checked;
  }
}

// The focus is a ring on a button's edge, never a box behind its text: away
// from the edge the focused button looks as it does without the focus.
TEST(StyleTest, TheFocusIsARingAroundTheButton) {
  for (const char* kind : {"", "primary", "quiet", "danger", "chip"}) {
    QWidget host;
    host.setStyleSheet(QString::fromStdString(scaled_style(100)));
    auto* layout = new QHBoxLayout(&host);
    auto* first = new QPushButton("설정");
    auto* marked = new QPushButton("설정 저장");
    for (QPushButton* each : {first, marked}) {
      each->setObjectName(kind);
      layout->addWidget(each);
    }
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    QApplication::setActiveWindow(&host);
    first->setFocus();
    QTRY_VERIFY(first->hasFocus());
    const QImage before = marked->grab().toImage();
    // Reached by the keyboard, as the ring is for.
    QTest::keyClick(first, Qt::Key_Tab);
    QTRY_VERIFY(marked->hasFocus());
    const QImage after = marked->grab().toImage();
    ASSERT_EQ(before.size(), after.size());
    const int edge = static_cast<int>(6 * before.devicePixelRatio());
    int inside = 0;
    for (int y = edge; y < before.height() - edge; ++y)
      for (int x = edge; x < before.width() - edge; ++x)
        inside += before.pixel(x, y) != after.pixel(x, y);
    EXPECT_GT(new_colour_pixels(before, after), 20) << "kind \"" << kind << "\"";
    // A box behind the text changes over a thousand pixels there; the wider
    // border may only move the text's antialiased edge.
    EXPECT_LT(inside, 20) << "kind \"" << kind << "\"";
  }
}

// Fields and choices show the focus too, a checked choice included.
TEST(StyleTest, FocusShowsOnFieldsAndChoices) {
  const std::function<QWidget*()> makers[] = {
      [] { return new QLineEdit("입고문의"); },
      [] { return new QComboBox; },
      [] { return new QRadioButton("기본 단어만"); },
      [] {
        auto* radio = new QRadioButton("기본 단어만");
        radio->setChecked(true);
        return radio;
      },
  };
  for (int index = 0; index < 4; ++index) {
    const auto& make = makers[index];
    QWidget host;
    host.setStyleSheet(QString::fromStdString(scaled_style(100)));
    auto* layout = new QHBoxLayout(&host);
    QWidget* plain = make();
    QWidget* marked = make();
    layout->addWidget(plain);
    layout->addWidget(marked);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    QApplication::setActiveWindow(&host);
    marked->setFocus();
    QTRY_VERIFY(marked->hasFocus());
    EXPECT_GT(new_colour_pixels(plain->grab().toImage(), marked->grab().toImage()), 100) << index++;
  }
}

}  // namespace
}  // namespace velmora::desktop_modern_style
