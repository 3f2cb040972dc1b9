#pragma once
// "3분 사용 가이드": the four lessons of the usage guide, one at a time, with
// the user's own hotkeys and accept key in the steps, and a button that
// takes the user where the lesson can be tried.
#include <QButtonGroup>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTextBrowser>
#include <array>
#include <string>

#include "foundation/json.h"
#include "guide/lessons.h"
#include "qt/kit/desktop_modern_page.h"
#include "window/desktop_modern_services.h"

namespace velmora::desktop_modern {

class GuidePage : public Page, public Adaptable {
 public:
  explicit GuidePage(WindowServices& window);

  // Title and subtitle show while the window is at least 620 high; the
  // host's flag is not consulted.
  void adapt(bool compact) override;
  // Shows lesson index, clamped to 0..3, from the top.
  void show_lesson(int index);
  // Goes where the shown lesson can be tried.
  void open_action();

  WindowServices& window;
  int index = 0;
  const std::array<desktop_guide::Lesson, 4>& lessons;
  // From construction on, the layout of the scrolled content (the page's own
  // layout holds only scroll).
  QScrollArea* scroll;
  std::array<QPushButton*, 4> tabs;
  QButtonGroup* group;
  QLabel* heading;
  QTextBrowser* body;
  QPushButton* action;
  QPushButton* prev;
  QPushButton* next;
};

// The text the body shows for lesson index (0..3) with settings: intro,
// steps and tip as paragraphs, adapted to this window.
std::string guide_text(int index, const Json& settings, bool development);

}  // namespace velmora::desktop_modern
