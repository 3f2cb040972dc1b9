/*
 * Tests the on/off switch by its properties and by the colours of single pixels. Toggling changes
 * the text at once, while position moves between 0 and 1 through an animation that decides where
 * the thumb is drawn. The pixel checks therefore wait for the end of the motion before they sample
 * the new state.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QTest>

#include "qt/desktop_modern_style.h"
#include "tests/qt/picture.h"
#include "window/desktop_modern_switch.h"

namespace velmora::desktop_modern {
namespace {

// Renders the widget without needing it on screen. The coordinates are image pixels, which match
// widget units at a device pixel ratio of 1.
QColor pixel(AutocompleteSwitch& widget, int x, int y) {
  return widget.grab().toImage().pixelColor(x, y);
}

TEST(AutocompleteSwitchTest, StartsOffAndSizesOnTheOnText) {
  AutocompleteSwitch widget;
  EXPECT_FALSE(widget.isChecked());
  EXPECT_EQ(widget.text(), "자동완성 꺼짐");
  EXPECT_EQ(widget.accessibleName(), "자동완성");
  EXPECT_EQ(widget.focusPolicy(), Qt::StrongFocus);
  EXPECT_EQ(widget.position, 0.0);
  EXPECT_EQ(widget.motion->duration(), 160);
  EXPECT_EQ(widget.motion->easingCurve().type(), QEasingCurve::InOutCubic);
  const QSize hint = widget.sizeHint();
  // The width is measured on the "on" text in both states, so toggling does not shift the layout
  // around it.
  EXPECT_EQ(hint.width(), widget.fontMetrics().horizontalAdvance("자동완성 켜짐") + 76);
  // A font height of 20 gives 36, so the minimum of 44 applies; a height of 30 gives 46.
  EXPECT_EQ(hint.height(), std::max(44, widget.fontMetrics().height() + 16));
  EXPECT_EQ(widget.minimumSizeHint(), hint);
  widget.setChecked(true);
  EXPECT_EQ(widget.sizeHint(), hint);
}

TEST(AutocompleteSwitchTest, SlidesAndRecolours) {
  AutocompleteSwitch widget;
  // The 28-high track is centred, so at height 44 it covers y 8 to 36 and y 22 is its middle. The
  // thumb's left edge moves from 9 to 29, its centre from 20 to 40, so the two sampled points swap
  // colours.
  widget.resize(widget.sizeHint().width(), 44);
  // Off: grey track, thumb at x 9 (its centre at 20).
  EXPECT_EQ(pixel(widget, 40, 22), QColor("#8592a5"));
  EXPECT_EQ(pixel(widget, 20, 22), QColor("white"));
  widget.setChecked(true);
  EXPECT_EQ(widget.text(), "자동완성 켜짐") << "the label changes at once";
  EXPECT_EQ(widget.motion->state(), QAbstractAnimation::Running);
  QTRY_COMPARE_WITH_TIMEOUT(widget.position, 1.0, 2000);
  const QColor green(QString::fromStdString(desktop_modern_style::GREEN()));
  EXPECT_EQ(pixel(widget, 20, 22), green);
  EXPECT_EQ(pixel(widget, 40, 22), QColor("white")) << "thumb at x 29";
  testing::save_picture(widget, "autocomplete-switch-on");

  // Same state: nothing starts.
  widget.setChecked(true);
  EXPECT_NE(widget.motion->state(), QAbstractAnimation::Running);

  // Disabled while on: grey track, thumb stays right.
  widget.setEnabled(false);
  // With the thumb on the right, x 12 lies on bare track.
  EXPECT_EQ(pixel(widget, 12, 22), QColor("#8592a5"));
  EXPECT_EQ(pixel(widget, 40, 22), QColor("white"));
}

TEST(AutocompleteSwitchTest, ReversalStartsWhereTheThumbIs) {
  AutocompleteSwitch widget;
  widget.setChecked(true);
  // Halfway through the motion, whatever the machine's speed.
  widget.motion->setCurrentTime(widget.motion->duration() / 2);
  // Halfway through an in-out cubic the value is about 0.5, clear of both ends.
  const double middle = widget.position;
  ASSERT_GT(middle, 0.0);
  ASSERT_LT(middle, 1.0);
  widget.setChecked(false);
  // The way back starts from the thumb's present place. Starting from 1.0 would make it jump
  // before sliding.
  EXPECT_NEAR(widget.motion->startValue().toDouble(), middle, 0.05);
  EXPECT_EQ(widget.motion->endValue().toDouble(), 0.0);
}

TEST(AutocompleteSwitchTest, AClickOnTheLabelToggles) {
  AutocompleteSwitch widget;
  widget.resize(220, 60);
  widget.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
  QTest::mouseClick(&widget, Qt::LeftButton, {}, QPoint(150, 30));
  EXPECT_TRUE(widget.isChecked());
  // Taller than 44: the track stays 28 high, centred (y 16 .. 44).
  QTRY_COMPARE_WITH_TIMEOUT(widget.position, 1.0, 2000);
  // At y 12 the point lies above the track, which would be green here if the track grew with the
  // widget.
  EXPECT_NE(pixel(widget, 20, 12), QColor(QString::fromStdString(desktop_modern_style::GREEN())));
  EXPECT_EQ(pixel(widget, 12, 30), QColor(QString::fromStdString(desktop_modern_style::GREEN())));
  // With the focus, a 2-wide ring 1 inside the edge.
  EXPECT_TRUE(widget.hasFocus());
  EXPECT_EQ(pixel(widget, 110, 1), QColor(QString::fromStdString(desktop_modern_style::GREEN())));
}

}  // namespace
}  // namespace velmora::desktop_modern
