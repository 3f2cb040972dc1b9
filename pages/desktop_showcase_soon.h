#pragma once
// The coming-soon page that stands in for the showcase while it is closed: a
// newspaper front page with the pending masthead, a lead story beside an
// under-construction seal, three locked section tiles and a way home. It
// reads no catalog, starts no timer and stores nothing.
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

// Narrow below this width (or at a font scale of 120 and more).
inline constexpr int SOON_NARROW_BELOW = 1120;

class ShowcaseComingSoonPage : public desktop_modern::Page, public desktop_modern::Adaptable {
  Q_OBJECT

 public:
  // home: the window's start page, run by home_button.
  ShowcaseComingSoonPage(desktop_modern::WindowServices& window, std::function<void()> home);

  // Back is enabled exactly when the window has history.
  void on_enter();
  // Narrow or wide by the window's width and font scale; compact is unused.
  void adapt(bool compact) override;

  bool expanded() const { return false; }
  const bool coming_soon = true;
  int columns = 1;
  QFrame* paper;
  QBoxLayout* paper_column;
  QLabel* masthead;
  QLabel* edition;
  QFrame* lead;
  QBoxLayout* lead_row;
  QLabel* headline;
  QFrame* seal;
  QLabel* seal_title;
  QWidget* sections;
  QGridLayout* section_grid;
  std::vector<QFrame*> tiles;
  std::vector<QPushButton*> locked_buttons;
  QBoxLayout* footer_row;
  QLabel* sync_note;
  QPushButton* home_button;
  QScrollArea* scroll;

 private:
  desktop_modern::WindowServices& services_;
};

// The window's font scale in percent (100 when the setting is absent).
int font_scale(desktop_modern::WindowServices& window);

}  // namespace velmora::desktop_showcase
