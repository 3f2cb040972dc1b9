/*
 * Turns mouse drags on a border strip into resize calls on the popup. A left press asks the popup
 * to begin, moves pass on the pointer position, and the release finishes. Whether a drag is
 * running is known to the popup alone, so each later event asks it first and is ignored otherwise.
 */
#include "qt/popup_resize_handle.h"

#include <QMouseEvent>
#include <QPainter>

#include "qt/desktop_modern_inline.h"
#include "qt/kit/desktop_modern_guard.h"

namespace velmora::desktop_modern_inline {
namespace {

Qt::CursorShape cursor_for(const std::string& edges) {
  if (edges == "top-left" || edges == "bottom-right") return Qt::SizeFDiagCursor;
  if (edges == "top-right" || edges == "bottom-left") return Qt::SizeBDiagCursor;
  if (edges == "left" || edges == "right") return Qt::SizeHorCursor;
  // Covers "top" and "bottom", and any other text too.
  return Qt::SizeVerCursor;
}

}  // namespace

PopupResizeHandle::PopupResizeHandle(InlineView* popup, std::string edges)
    : QWidget(popup), popup_(popup), edges_(std::move(edges)) {
  setFocusPolicy(Qt::NoFocus);
  setCursor(cursor_for(edges_));
  setToolTip("드래그하여 창 크기 조절 · 바로 저장");
  setAccessibleName("자동완성 창 크기 조절");
}

void PopupResizeHandle::mousePressEvent(QMouseEvent* event) {
  // Stays false for other buttons and when the popup declines, so the mouse is not grabbed without
  // a running resize.
  bool started = false;
  desktop_modern::guarded("popup resize press", [&] {
    started = event->button() == Qt::LeftButton &&
              popup_->begin_resize(edges_, InlineView::pointer_position());
  });
  if (!started) {
    event->ignore();
    return;
  }
  // The strip is left quickly during a drag; the grab keeps the moves and the release coming here.
  grabMouse();
  event->accept();
}

void PopupResizeHandle::mouseMoveEvent(QMouseEvent* event) {
  if (!popup_->resizing()) {
    event->ignore();
    return;
  }
  desktop_modern::guarded("popup resize move",
                          [&] { popup_->move_resize(InlineView::pointer_position()); });
  event->accept();
}

void PopupResizeHandle::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !popup_->resizing()) {
    event->ignore();
    return;
  }
  desktop_modern::guarded("popup resize release", [&] {
    // The release point may differ from the last move, so it is applied before the size is
    // finished.
    popup_->move_resize(InlineView::pointer_position());
    popup_->finish_resize();
  });
  if (QWidget::mouseGrabber() == this) releaseMouse();
  event->accept();
}

void PopupResizeHandle::paintEvent(QPaintEvent*) {
  if (edges_ != "bottom-right") return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor("#8d94a8"), 1.3));
  const double w = width();
  const double h = height();
  // Two parallel diagonals: in a 16 by 16 handle they run from (8, 12) to (12, 8) and from (4, 12)
  // to (12, 4).
  for (double d : {4.0, 8.0})
    painter.drawLine(QPointF(w - 4 - d, h - 4), QPointF(w - 4, h - 4 - d));
}

}  // namespace velmora::desktop_modern_inline
