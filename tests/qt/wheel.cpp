/*
 * Sends a made-up wheel event straight to a widget and walks up its parents to find the scroll
 * area around it.
 */
#include "tests/qt/wheel.h"

#include <QApplication>
#include <QWheelEvent>

namespace velmora::testing {

bool wheel_down(QWidget& widget) {
  const QPoint inside = widget.rect().center();
  // Qt counts 120 as one notch; the negative y turns it towards the user.
  QWheelEvent turn(inside, widget.mapToGlobal(inside), {}, QPoint(0, -120), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(&widget, &turn);
  return turn.isAccepted();
}

QScrollArea* scroll_area_of(const QWidget& widget) {
  for (QWidget* up = widget.parentWidget(); up; up = up->parentWidget())
    if (auto* area = qobject_cast<QScrollArea*>(up)) return area;
  return nullptr;
}

}  // namespace velmora::testing
