#pragma once
// The drop-down list of the pages. A closed list never changes its value
// under the mouse wheel: the wheel scrolls the page around it. Only an open
// list (which holds the focus through its popup) takes the wheel.
#include <QComboBox>

namespace velmora::desktop_modern {

class PageCombo : public QComboBox {
 public:
  // Focus by click or Tab only: turning the wheel over a list never moves
  // the focus into it.
  explicit PageCombo(QWidget* parent = nullptr);

 protected:
  // Open: the list's own handling. Closed: handed to the viewport of the
  // nearest scroll area above, or ignored (passed to the parent) without one.
  void wheelEvent(QWheelEvent* event) override;
};

}  // namespace velmora::desktop_modern
