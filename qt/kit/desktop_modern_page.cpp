/*
 * Builds the common frame of a page: title and subtitle share a nested box with spacing 7, added
 * first, so whatever is appended to layout later follows the header.
 */
#include "qt/kit/desktop_modern_page.h"

#include "qt/kit/desktop_modern_kit.h"
#include "qt/kit/desktop_modern_layout.h"

namespace velmora::desktop_modern {

Page::Page(QWidget* window, const QString& title_text, const QString& subtitle_text)
    : main_window(window),
      layout(box(this, 0, 16)),
      title(label(title_text, "title")),
      subtitle(label(subtitle_text, "muted", true)) {
  QBoxLayout* header = box(nullptr, 0, 7);
  header->addWidget(title);
  header->addWidget(subtitle);
  layout->addLayout(header);
}

}  // namespace velmora::desktop_modern
