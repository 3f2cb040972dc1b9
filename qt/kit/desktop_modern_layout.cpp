/*
 * Builds the box layouts, framed panels and scroll areas that screens are put together from.
 */
#include "qt/kit/desktop_modern_layout.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace velmora::desktop_modern {

QBoxLayout* box(QWidget* parent, int margin, int spacing, bool horizontal) {
  // A given parent takes the layout as its own; with null the caller must place it.
  QBoxLayout* layout =
      horizontal ? static_cast<QBoxLayout*>(new QHBoxLayout(parent)) : new QVBoxLayout(parent);
  layout->setContentsMargins(margin, margin, margin, margin);
  layout->setSpacing(spacing);
  return layout;
}

std::pair<QFrame*, QBoxLayout*> card(const QString& kind, int margin) {
  auto* frame = new QFrame;
  frame->setObjectName(kind);
  return {frame, box(frame, margin)};
}

QScrollArea* scrolled(QWidget* content) {
  auto* area = new QScrollArea;
  // The content follows the area's width, which matters because no horizontal bar could reach an
  // overhang.
  area->setWidgetResizable(true);
  area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  area->setWidget(content);
  return area;
}

}  // namespace velmora::desktop_modern
