#pragma once
// The row under a list that the knowledge service delivers page by page:
// previous, the page number box, "/ N쪽" and next. Pages count from 0 in
// the program and from 1 on the screen; the owner fetches, the pager asks.
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QWidget>
#include <functional>

#include "foundation/json.h"

namespace velmora::desktop_modern {

class CatalogPager : public QWidget {
 public:
  // action: called with the 0-based number of the page wanted.
  explicit CatalogPager(std::function<void(int)> action);

  // Shown and disabled while the owner fetches.
  void loading();
  // Shows a fetched page result ({page, pages, ...}); a result without both
  // numbers fails before anything changes. Never calls the action.
  void present(const Json& result);

  int page = 0;
  int pages = 1;
  QPushButton* previous;
  QSpinBox* number;
  QLabel* caption;
  QPushButton* next;

 private:
  std::function<void(int)> action_;
};

// "/ 12,345쪽".
QString page_caption(int pages);

}  // namespace velmora::desktop_modern
