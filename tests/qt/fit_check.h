#pragma once
// What a user sees cut off: every visible button, label and field at least as
// large as its text needs, no two siblings on top of each other (but for one
// that floats over the others by design, marked with the property "overlay"),
// nothing laid out past its parent's edge, and a window wholly on its
// screen's work area.
// Each finding names the widget, its text and the sizes involved.
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <vector>

namespace velmora::testing {

// The findings for root and everything visible inside it; an empty work area
// leaves out the screen check.
QStringList fit_violations(QWidget& root, const QRect& work_area = {});

// A finding for each control that is not shown: the controls a window must
// keep at its size.
QStringList hidden_violations(const std::vector<QWidget*>& controls);

// A finding when widget is hidden or not wholly in sight: cut by any widget
// it lies in, a scroll area's viewport included (a message that was scrolled
// away is out of sight).
QStringList sight_violations(QWidget& widget);

}  // namespace velmora::testing
