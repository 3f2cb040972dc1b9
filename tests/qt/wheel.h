#pragma once
// One notch of the mouse wheel over a widget, and the scroll area a page
// sits in: what a user's wheel over a drop-down list meets.
#include <QScrollArea>
#include <QWidget>

namespace velmora::testing {

// Turns the wheel one notch towards the user over the middle of widget;
// true when the widget took the turn (itself or by handing it on).
bool wheel_down(QWidget& widget);

// The nearest scroll area above widget, or nullptr.
QScrollArea* scroll_area_of(const QWidget& widget);

}  // namespace velmora::testing
