/*
 * Draws a check box as a sliding switch. A toggle reaches animate(), which changes the label and
 * starts the motion; each step of the motion goes through move_thumb() into position, and the
 * repaint it asks for places the thumb from there. The checked state decides the colour of the
 * track at once, while the thumb follows over 160 ms.
 */
#include "window/desktop_modern_switch.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "qt/desktop_modern_style.h"
#include "qt/kit/desktop_modern_guard.h"

namespace velmora::desktop_modern {
namespace {

const QColor GREY("#8592a5");

QColor accent() {
  return QColor(QString::fromStdString(desktop_modern_style::GREEN()));
}

}  // namespace

// The text for "off" fits a new check box, which is unchecked, and a thumb at 0.
AutocompleteSwitch::AutocompleteSwitch(QWidget* parent) : QCheckBox("자동완성 꺼짐", parent) {
  setAccessibleName("자동완성");
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setMinimumHeight(44);
  position = 0.0;
  motion = new QVariantAnimation(this);
  motion->setDuration(160);
  motion->setEasingCurve(QEasingCurve::InOutCubic);
  connect(motion, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    guarded("the switch's thumb", [&] { move_thumb(value); });
  });
  connect(this, &QCheckBox::toggled, this,
          [this](bool checked) { guarded("the switch", [&] { animate(checked); }); });
}

// The extra 76 pixels cover the 64 before the text and leave some room after it: a label 100 wide
// gives a width of 176 and a text area of 108. A font 20 high keeps the minimum height of 44, one
// 30 high needs 46.
QSize AutocompleteSwitch::sizeHint() const {
  const QFontMetrics metrics = fontMetrics();
  return {metrics.horizontalAdvance("자동완성 켜짐") + 76, std::max(44, metrics.height() + 16)};
}

QSize AutocompleteSwitch::minimumSizeHint() const {
  return sizeHint();
}

// Makes the label and the margins clickable too, not just the area the style gives the box.
bool AutocompleteSwitch::hitButton(const QPoint& point) const {
  return rect().contains(point);
}

void AutocompleteSwitch::move_thumb(const QVariant& value) {
  position = value.toDouble();
  update();
}

void AutocompleteSwitch::animate(bool checked) {
  setText(checked ? "자동완성 켜짐" : "자동완성 꺼짐");
  motion->stop();
  // Starts from where the thumb is now. Switched back at 0.4, it slides from 0.4 to 0 instead of
  // jumping to the end first.
  motion->setStartValue(position);
  motion->setEndValue(checked ? 1.0 : 0.0);
  motion->start();
}

void AutocompleteSwitch::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Centres the track, which is 28 high: a widget 44 high puts it at 8.
  const double track_y = (height() - 28) / 2.0;
  painter.setPen(Qt::NoPen);
  painter.setBrush(isChecked() && isEnabled() ? accent() : GREY);
  painter.drawRoundedRect(QRectF(6, track_y, 48, 28), 14, 14);
  painter.setBrush(QColor("white"));
  // The thumb keeps 3 pixels from the track on each side. At position 0 it starts at 9, at 1 it
  // covers 29 to 51 and the track ends at 54.
  painter.drawEllipse(QRectF(6 + 3 + 20 * position, track_y + 3, 22, 22));
  painter.setPen(isEnabled() ? QColor("#192738") : GREY);
  painter.setFont(font());
  painter.drawText(QRectF(64, 0, width() - 68, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
  if (hasFocus()) {
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(accent(), 2));
    // Drawn one pixel inside the edge, so that the two-pixel pen is not cut off.
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 9, 9);
  }
}

}  // namespace velmora::desktop_modern
