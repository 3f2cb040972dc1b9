/*
 * Walks a widget tree as it is laid out and returns readable findings, one string per problem.
 * fit_violations settles pending layouts, compares the window with the work area, then hands the
 * root to a recursive check that appends to one shared list: the widget's text need, the edges of
 * its visible children, overlaps between those children, then the children themselves. Small
 * helpers decide how much room a text needs, where the walk stops and what may run past a
 * viewport. The two other entry points ask about visibility instead: one for a list of controls,
 * one for a single widget against the widgets around it.
 */
#include "tests/qt/fit_check.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTabBar>
#include <vector>

namespace velmora::testing {
namespace {

QString size_text(const QSize& size) {
  return QString("%1x%2").arg(size.width()).arg(size.height());
}

QString name_of(const QWidget* widget) {
  QString name = widget->metaObject()->className();
  if (!widget->objectName().isEmpty()) name += "#" + widget->objectName();
  return name;
}

// Picks the text that identifies a widget in a finding. An empty line edit gives its placeholder;
// a type not listed here falls back to its window title or accessible name, which may be empty.
QString text_of(const QWidget* widget) {
  if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) return button->text();
  if (const auto* shown = qobject_cast<const QLabel*>(widget)) return shown->text();
  if (const auto* field = qobject_cast<const QLineEdit*>(widget))
    return field->text().isEmpty() ? field->placeholderText() : field->text();
  if (const auto* choice = qobject_cast<const QComboBox*>(widget)) return choice->currentText();
  return widget->isWindow() ? widget->windowTitle() : widget->accessibleName();
}

QString describe(const QWidget* widget) {
  QString text = text_of(widget);
  // Keeps a finding on one line even when the widget's text has several.
  text.replace('\n', "⏎");
  return name_of(widget) + " \"" + text + "\"";
}

// Widgets that draw their own children (scroll bars, viewports, the parts of
// a combo box) are one piece for this check.
bool composite(const QWidget* widget) {
  // A match ends the walk in check(): the widget itself is measured but its children are not
  // visited. QScrollArea matches through its base class.
  return qobject_cast<const QAbstractScrollArea*>(widget) ||
         qobject_cast<const QComboBox*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget) ||
         qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QLineEdit*>(widget) ||
         qobject_cast<const QTabBar*>(widget) || qobject_cast<const QStackedWidget*>(widget);
}

// A widget that floats over its siblings by design (the window's passing
// message over the page's bottom edge) says so with the property "overlay".
bool overlay(const QWidget* widget) {
  // A widget without the property yields an invalid QVariant, which toBool() reads as false, so
  // unmarked widgets count for overlaps.
  return widget->property("overlay").toBool();
}

// Content inside a scroll area's viewport may run past it: it scrolls.
const QAbstractScrollArea* scrolled_in(const QWidget* widget) {
  // Content sits in the viewport and the viewport in the area, so the area is two parents up. With
  // fewer than two ancestors the answer is null.
  const QWidget* parent = widget->parentWidget();
  return parent && parent->parentWidget()
             ? qobject_cast<const QAbstractScrollArea*>(parent->parentWidget())
             : nullptr;
}

bool scrolled_content(const QWidget* widget) {
  return scrolled_in(widget) != nullptr;
}

// ...but only the way it can scroll: without a horizontal scroll bar, what
// runs past the right edge is cut.
bool cut_on_the_right(const QWidget* widget) {
  const QAbstractScrollArea* area = scrolled_in(widget);
  // The policy must be off for good; a bar that may appear would let the user reach the rest.
  // right() is x + width - 1, so at x 0 in a 200 px viewport a width of 200 ends at 199 and fits,
  // while 201 ends at 200 and is cut.
  return area && area->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff &&
         widget->parentWidget() == area->viewport() &&
         widget->geometry().right() >= area->viewport()->width();
}

// Returns the least size that shows the widget's text. A default QSize is invalid, which check()
// takes as no demand; {0, 0} is valid but no widget can be smaller.
QSize text_need(const QWidget* widget) {
  // A wrapped label's height is asked for at its current width, so the same text needs more height
  // as the label gets narrower.
  if (const auto* shown = qobject_cast<const QLabel*>(widget)) {
    if (shown->text().isEmpty()) return {};
    // Wrapped text needs its longest unbreakable run on one line.
    if (shown->wordWrap() && shown->hasHeightForWidth())
      return {shown->minimumSizeHint().width(), shown->heightForWidth(shown->width())};
    return shown->minimumSizeHint();
  }
  if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
    if (button->text().isEmpty()) return {0, 0};
    return button->sizeHint();
  }
  // A line edit scrolls long text sideways, so the width is held to the minimum hint, while the
  // height must reach the full hint.
  if (qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget))
    return {widget->minimumSizeHint().width(), widget->sizeHint().height()};
  if (const auto* choice = qobject_cast<const QComboBox*>(widget)) {
    // Wide enough for the entry shown, as tall as the style asks.
    QStyleOptionComboBox option;
    option.initFrom(choice);
    option.currentText = choice->currentText();
    // The combo box's own size hint can follow its widest entry, so the width is built from the
    // current entry: the style adds its frame and arrow to the bare text size.
    const QSize text = choice->fontMetrics().size(Qt::TextSingleLine, choice->currentText());
    const QSize need =
        choice->style()->sizeFromContents(QStyle::CT_ComboBox, &option, text, choice);
    return {need.width(), choice->sizeHint().height()};
  }
  return {};
}

void check(QWidget* widget, QStringList& found) {
  const QSize need = text_need(widget);
  if (need.isValid() && (widget->width() < need.width() || widget->height() < need.height()))
    found << describe(widget) + " is " + size_text(widget->size()) + ", its text needs " +
                 size_text(need);
  // A scroll area's content is what the user scrolls through: checked too.
  if (auto* area = qobject_cast<QScrollArea*>(widget)) {
    // The content is visited from here because the walk stops at composite widgets, and a scroll
    // area is one.
    QWidget* content = area->widget();
    if (content != nullptr && content->isVisibleTo(area)) {
      if (cut_on_the_right(content))
        found << describe(content) + " at " + size_text(content->size()) + " runs past " +
                     describe(area) + "'s view of " + size_text(area->viewport()->size());
      check(content, found);
    }
  }
  // Must stay below the scroll area step; returning earlier would leave scrolled content
  // unchecked.
  if (composite(widget)) return;
  std::vector<QWidget*> shown;
  for (QObject* object : widget->children()) {
    auto* child = qobject_cast<QWidget*>(object);
    // Child windows are placed on the screen, not inside this parent. isVisibleTo() asks whether
    // the child would show if this widget did, so the walk also works before the window is on
    // screen.
    if (!child || child->isWindow() || !child->isVisibleTo(widget)) continue;
    // A child's geometry is in its parent's coordinates, as is rect(). In a parent 200 px wide, a
    // child at x 150 with width 60 ends at 209, past the last column 199.
    if ((!scrolled_content(child) && !widget->rect().contains(child->geometry())) ||
        cut_on_the_right(child))
      found << describe(child) + " at " + size_text(child->size()) + "+" +
                   QString("%1,%2").arg(child->x()).arg(child->y()) + " runs past " +
                   describe(widget) + " of " + size_text(widget->size());
    shown.push_back(child);
  }
  // Starting j after i reports a pair once and never compares a widget with itself. Neighbours
  // that only touch, such as columns 0 to 99 and 100 to 199, do not intersect.
  for (std::size_t i = 0; i < shown.size(); ++i)
    for (std::size_t j = i + 1; j < shown.size(); ++j)
      if (!overlay(shown[i]) && !overlay(shown[j]) &&
          shown[i]->geometry().intersects(shown[j]->geometry()))
        found << describe(shown[i]) + " overlaps " + describe(shown[j]);
  for (QWidget* child : shown)
    check(child, found);
}

}  // namespace

QStringList fit_violations(QWidget& root, const QRect& work_area) {
  QStringList found;
  // Lay out what changed since the last pass first: the check sees what
  // the user would.
  QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  // Applies the root's layout now if it is out of date, so that the sizes read below are current.
  if (root.layout()) root.layout()->activate();
  // frameGeometry() includes the title bar and borders, so a window whose frame alone leaves the
  // work area is reported too.
  if (!work_area.isEmpty() && root.isWindow() && !work_area.contains(root.frameGeometry()))
    found << describe(&root) + " at " + size_text(root.frameGeometry().size()) + "+" +
                 QString("%1,%2").arg(root.frameGeometry().x()).arg(root.frameGeometry().y()) +
                 " is not on the work area " + size_text(work_area.size()) + "+" +
                 QString("%1,%2").arg(work_area.x()).arg(work_area.y());
  check(&root, found);
  return found;
}

QStringList hidden_violations(const std::vector<QWidget*>& controls) {
  QStringList found;
  // isVisible() needs the ancestors shown as well, so before the window is shown every control in
  // the list is reported.
  for (QWidget* control : controls)
    if (!control->isVisible()) found << describe(control) + " is hidden";
  return found;
}

QStringList sight_violations(QWidget& widget) {
  QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  // Returns at once: a hidden widget's position says nothing about what the user sees.
  if (!widget.isVisible()) return {describe(&widget) + " is hidden"};
  QStringList found;
  // Any ancestor may cut the widget, so one widget can give several findings. Scrolling moves the
  // content inside its viewport, and mapTo() therefore takes the scroll position into account.
  for (QWidget* outer = widget.parentWidget(); outer != nullptr; outer = outer->parentWidget()) {
    const QRect shown(widget.mapTo(outer, QPoint(0, 0)), widget.size());
    if (!outer->rect().contains(shown))
      found << describe(&widget) + " at " + size_text(shown.size()) + "+" +
                   QString("%1,%2").arg(shown.x()).arg(shown.y()) + " is out of sight of " +
                   describe(outer) + " of " + size_text(outer->size());
    // A window is not clipped by its own parent, so the climb ends here.
    if (outer->isWindow()) break;
  }
  return found;
}

}  // namespace velmora::testing
