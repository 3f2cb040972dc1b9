#pragma once
// The base of every page: a title header above the page's own content.
#include <QBoxLayout>
#include <QLabel>
#include <QString>
#include <QWidget>

namespace velmora::desktop_modern {

// A page that switches between its normal and its compact layout (compact
// when the main window is less than 780 pixels high).
class Adaptable {
 public:
  virtual ~Adaptable() = default;
  virtual void adapt(bool compact) = 0;
};

// A page with a list and an expandable detail view: the window's back step
// collapses it first and only then walks the history.
class Expandable {
 public:
  virtual ~Expandable() = default;
  virtual bool expanded() const = 0;
  // Back to the list view (toggle_expanded or back_to_list).
  virtual void collapse() = 0;
  // The list that takes the keyboard focus after collapsing, if any.
  virtual QWidget* products() { return nullptr; }
};

// A page that shows a record: after a font change the window renders it
// again, keeping the reading position.
class Rerenderable {
 public:
  virtual ~Rerenderable() = default;
  virtual bool has_record() const = 0;
  virtual void render_preserved() = 0;
};

class Page : public QWidget {
 public:
  // window: the main window whose services the page uses (not its parent).
  Page(QWidget* window, const QString& title, const QString& subtitle);

  // The main window. QWidget::window() already names the top-level widget.
  QWidget* main_window;
  QBoxLayout* layout;  // margins 0, spacing 16; the header is its first item
  QLabel* title;       // never wraps
  QLabel* subtitle;    // wraps at the page width
};

}  // namespace velmora::desktop_modern
