#pragma once
// The window's feedback line under the page stack. A message that hides by
// itself floats over the page's bottom edge, so the page neither shrinks
// while it shows nor jumps back when it goes; a persistent one (a failure
// the user must read and act on) takes a line of its own, so it never
// covers the page for longer than a moment.
#include <QBoxLayout>
#include <QLabel>
#include <QObject>
#include <QString>
#include <QWidget>

namespace velmora::desktop_modern {

class MessageLine : public QObject {
 public:
  // label: the line, a child of pages' parent and an item of layout, right
  // under pages.
  MessageLine(QLabel& label, QBoxLayout& layout, QWidget& pages);

  void show(const QString& text, bool persistent);
  // After a font change: the line's height follows its text.
  void refit();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void place();

  QLabel& label_;
  QBoxLayout& layout_;
  QWidget& pages_;
  bool floating_ = false;
};

}  // namespace velmora::desktop_modern
