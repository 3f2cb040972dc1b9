// Resizing the popup with the mouse and saving the size the user left it at.
#include <QResizeEvent>

#include "engine/inline_assist.h"
#include "qt/desktop_modern_inline.h"
#include "qt/kit/desktop_modern_guard.h"
#include "qt/popup_resize_handle.h"
#include "windows/win32/api.h"

namespace velmora::desktop_modern_inline {
namespace {

// Both are in the widget's own units, the ones width() and height() use. The side strips start
// CORNER in from each end, so they never overlap the corner squares: at a width of 400 the top
// strip covers 368, from 16 to 384.
constexpr int EDGE = 8;
constexpr int CORNER = 16;

}  // namespace

// Screen coordinates of the pointer, or nullopt if the system call fails; begin_resize() then
// refuses to start and move_resize() skips that step.
std::optional<Point> InlineView::pointer_position() {
  win32::POINT point{};
  if (!win32::api().GetCursorPos(&point)) return std::nullopt;
  return Point{point.x, point.y};
}

// Returns false and changes nothing unless every value the drag needs is present, so the
// dereferences below are covered by this one test.
bool InlineView::begin_resize(const std::string& edges, std::optional<Point> point) {
  if (!point || !on_options_change_ || current_engine_ == nullptr || !isVisible() ||
      !display_geometry_ || !last_target_ || !last_target_->caret_rect || !work_ || !minimum_size_)
    return false;
  const win32::RECT& c = *last_target_->caret_rect;
  const Rect caret{c.left, c.top, c.right, c.bottom};
  // Start geometry, limits, minimum and scale are frozen here, so the moves that follow are all
  // measured against the same state.
  resize_ = Drag{*display_geometry_,
                 *point,
                 edges,
                 resize_limits(*display_geometry_, caret, *work_, scale_),
                 Size{physical_ceil(minimum_size_->width, scale_),
                      physical_ceil(minimum_size_->height, scale_)},
                 scale_};
  manual_geometry_ = display_geometry_;
  manual_preference_ = appearance(current_engine_->settings());
  return true;
}

// The offset is taken from the press point and applied to the start geometry, not to the previous
// step, so clamping cannot build up. Pressed at x 500, a pointer at 530 gives 30, and back at 500
// it gives 0 again.
void InlineView::move_resize(std::optional<Point> point) {
  if (!resize_ || !point) return;
  const Drag& drag = *resize_;
  const int most = resize_maximum(drag.scale);
  const Placement geometry = resized_popup_geometry(
      drag.start, drag.edges, Point{point->x - drag.point.x, point->y - drag.point.y}, drag.limits,
      drag.minimum, Size{most, most});
  if (manual_geometry_ == geometry) return;
  manual_geometry_ = geometry;
  present_again();
}

void InlineView::finish_resize() {
  // Taking the drag out first means resize_ is already empty while saving and presenting, and a
  // second call does nothing.
  std::optional<Drag> drag = std::exchange(resize_, std::nullopt);
  // A press that left the geometry as it was saves nothing, so a plain click on an edge does not
  // switch the size to "custom".
  if (!drag || display_geometry_ == drag->start) return;
  const Json changes = {{"popup_size", "custom"}, {"popup_dimensions", {width(), height()}}};
  options_error_ = save_options(changes);
  if (options_error_.empty()) {
    // The settings are read again after the save, so the preference kept beside the manual
    // geometry matches what they now hold.
    if (current_engine_ != nullptr) manual_preference_ = appearance(current_engine_->settings());
  } else {
    // The save failed: the dragged size is dropped and the popup is presented without it.
    manual_geometry_.reset();
  }
  present_again();
}

// Ends a drag without saving. The mouse is released only if a direct child of this view holds it,
// so another widget's grab is left alone.
void InlineView::cancel_resize() {
  resize_.reset();
  manual_geometry_.reset();
  QWidget* grabber = QWidget::mouseGrabber();
  if (grabber != nullptr && grabber->parentWidget() == this) grabber->releaseMouse();
}

void InlineView::hideEvent(QHideEvent* event) {
  desktop_modern::guarded("popup hide", [this] {
    cancel_resize();
    native_.hidden();
  });
  QFrame::hideEvent(event);
}

void InlineView::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  desktop_modern::guarded("popup resize event", [this] { place_handles(); });
}

void InlineView::place_handles() {
  // Does nothing until the list holds all eight handles, as a resize event can run this at any
  // stage.
  if (resize_handles.size() != 8) return;
  const int w = width();
  const int h = height();
  for (auto& [edge, handle] : resize_handles) {
    QRect zone;
    if (edge == "left")
      zone = {0, CORNER, EDGE, h - 2 * CORNER};
    else if (edge == "right")
      zone = {w - EDGE, CORNER, EDGE, h - 2 * CORNER};
    else if (edge == "top")
      zone = {CORNER, 0, w - 2 * CORNER, EDGE};
    else if (edge == "bottom")
      zone = {CORNER, h - EDGE, w - 2 * CORNER, EDGE};
    else if (edge == "top-left")
      zone = {0, 0, CORNER, CORNER};
    else if (edge == "top-right")
      zone = {w - CORNER, 0, CORNER, CORNER};
    else if (edge == "bottom-left")
      zone = {0, h - CORNER, CORNER, CORNER};
    else
      zone = {w - CORNER, h - CORNER, CORNER, CORNER};
    handle->setGeometry(zone);
    // Raised above its siblings, so the popup's content does not cover the strip and take its
    // mouse events.
    handle->raise();
  }
}

}  // namespace velmora::desktop_modern_inline
