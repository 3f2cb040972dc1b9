/*
 * Keeps the mouse wheel from changing a closed drop-down list: the event is rebuilt and sent to
 * the viewport of the nearest enclosing scroll area. An open popup leaves it to QComboBox.
 */
#include "qt/kit/desktop_modern_page_combo.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QScrollArea>
#include <QWheelEvent>

namespace velmora::desktop_modern {

PageCombo::PageCombo(QWidget* parent) : QComboBox(parent) {
  setFocusPolicy(Qt::StrongFocus);
}

void PageCombo::wheelEvent(QWheelEvent* event) {
  if (view()->isVisible()) {
    QComboBox::wheelEvent(event);
    return;
  }
  QScrollArea* area = nullptr;
  for (QWidget* up = parentWidget(); up && !area; up = up->parentWidget())
    area = qobject_cast<QScrollArea*>(up);
  if (!area) {
    event->ignore();
    return;
  }
  QWidget* viewport = area->viewport();
  const QPointF global = event->globalPosition();
  // An event's local position belongs to its receiver, so it is mapped again for the viewport; the
  // other values are carried over.
  QWheelEvent moved(viewport->mapFromGlobal(global.toPoint()), global, event->pixelDelta(),
                    event->angleDelta(), event->buttons(), event->modifiers(), event->phase(),
                    event->inverted());
  QApplication::sendEvent(viewport, &moved);
  event->accept();
}

}  // namespace velmora::desktop_modern
