#pragma once
// One of the popup's eight invisible grab zones along its border; dragging
// it resizes the popup, and releasing saves the size. Only the bottom-right
// corner paints a grip. It never takes the keyboard focus.
#include <QWidget>
#include <string>

namespace velmora::desktop_modern_inline {

class InlineView;

class PopupResizeHandle : public QWidget {
 public:
  PopupResizeHandle(InlineView* popup, std::string edges);

  InlineView* popup() const { return popup_; }
  const std::string& edges() const { return edges_; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  InlineView* popup_;
  std::string edges_;
};

}  // namespace velmora::desktop_modern_inline
