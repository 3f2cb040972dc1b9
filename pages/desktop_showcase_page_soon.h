#pragma once
// The showcase's stand-in while it is closed: a newspaper front page that
// announces the three sections, with locked buttons and a way back to the
// start page. It reads nothing and stores nothing.
#include <QBoxLayout>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <functional>
#include <vector>

#include "qt/kit/desktop_modern_page.h"
#include "window/desktop_modern_services.h"

namespace velmora::desktop_showcase {

class ShowcaseComingSoonPage : public desktop_modern::Page,
                               public desktop_modern::Adaptable,
                               public desktop_modern::Expandable {
 public:
  // home: the start-page button's action (the window's navigate("home")).
  ShowcaseComingSoonPage(desktop_modern::WindowServices& window, std::function<void()> home);

  void on_enter();
  // Narrow under 1120 wide or at a font scale of 120 or more; compact is unused.
  void adapt(bool compact) override;
  bool expanded() const override { return false; }
  void collapse() override {}

  static bool narrow_at(int width, int font_scale);

  desktop_modern::WindowServices& window;
  int columns = 1;
  QFrame* paper;
  QBoxLayout* paper_column;
  QLabel* masthead_title;
  QBoxLayout* lead_row;
  QWidget* sections;
  QGridLayout* section_grid;
  std::vector<QFrame*> tiles;
  std::vector<QPushButton*> locked_buttons;
  QBoxLayout* footer_row;
  QPushButton* home_button;
  QScrollArea* scroll;
};

}  // namespace velmora::desktop_showcase
