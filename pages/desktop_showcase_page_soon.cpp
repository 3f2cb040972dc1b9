/*
 * Builds the closed showcase's page: a newspaper sheet with a lead story, three announced sections
 * whose buttons are disabled, and a footer with the way home. The constructor makes the widgets
 * once; adapt() then sets margins, directions and the section grid from the window's width and the
 * font scale, so it has to run before the tiles have a place. on_enter() just brings the window's
 * back button in line with its history.
 */
#include "pages/desktop_showcase_page_soon.h"

#include <QHBoxLayout>
#include <algorithm>
#include <utility>

#include "pages/desktop_showcase_page.h"
#include "pages/desktop_showcase_page_parts.h"
#include "qt/desktop_modern_style.h"
#include "qt/kit/desktop_modern_kit.h"
#include "qt/kit/desktop_modern_layout.h"

namespace velmora::desktop_showcase {
namespace {

using desktop_modern::box;

struct Tile {
  const char* number;
  const char* title;
  const char* text;
};
constexpr Tile TILES[] = {
    {"01", "소모품 쇼핑", "필요한 종류와 규격으로\n물품을 살펴보는 곳"},
    {"02", "제조사별 약품", "제조사 이름을 따라\n제품을 찾아보는 곳"},
    {"03", "관심 상품", "다시 보고 싶은 상품을\n모아두는 곳"},
};

void set_direction(QBoxLayout* row, bool vertical) {
  row->setDirection(vertical ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
}

}  // namespace

ShowcaseComingSoonPage::ShowcaseComingSoonPage(desktop_modern::WindowServices& host,
                                               std::function<void()> home)
    : Page(&host.widget(), {}, {}), window(host) {
  title->hide();
  subtitle->hide();
  setProperty("showcase_state", "coming-soon");
  paper = new QFrame;
  paper->setObjectName("newsPaper");
  paper_column = box(paper, 26, 15);
  masthead_title = masthead(paper_column, true);
  QLabel* edition = readable("소모품 쇼핑  ·  제조사별 약품  ·  관심 상품", "pressSectionLine");
  edition->setAlignment(Qt::AlignCenter);
  paper_column->addWidget(edition);

  auto* lead = new QFrame;
  lead->setObjectName("pressLead");
  lead_row = box(lead, 0, 20, true);
  auto* story = new QWidget;
  QBoxLayout* story_column = box(story, 0, 13);
  story_column->addWidget(readable("새 지면을 준비하고 있습니다", "pressEyebrow"));
  story_column->addWidget(readable("필요한 제품을\n한눈에 찾는 공간", "pressHeadline"));
  story_column->addWidget(readable(
      "소모품부터 제조사별 약품 정보까지,\n진료실과 약국에 필요한 내용을 준비하고 있습니다.",
      "pressBody"));
  lead_row->addWidget(story, 3);
  auto* seal = new QFrame;
  seal->setObjectName("pressSeal");
  QBoxLayout* seal_column = box(seal, 20, 12);
  QLabel* lock = desktop_modern::label();
  lock->setPixmap(desktop_modern_style::icon("lock", "#795d35", 32).pixmap(32, 32));
  seal_column->addWidget(lock, 0, Qt::AlignCenter);
  QLabel* seal_title = readable("공사 중", "pressSealTitle");
  seal_title->setAlignment(Qt::AlignCenter);
  seal_column->addWidget(seal_title);
  QLabel* seal_note = readable("제품 둘러보기는\n아직 열리지 않았습니다.", "pressSealNote");
  seal_note->setAlignment(Qt::AlignCenter);
  seal_column->addWidget(seal_note);
  lead_row->addWidget(seal, 2);
  paper_column->addWidget(lead);

  // The tiles built below are collected but not yet placed in the grid; adapt() does that, as
  // their positions depend on the column count.
  sections = new QWidget;
  section_grid = new QGridLayout(sections);
  section_grid->setContentsMargins(0, 0, 0, 0);
  section_grid->setHorizontalSpacing(22);
  section_grid->setVerticalSpacing(18);
  for (const Tile& each : TILES) {
    auto* tile = new QFrame;
    tile->setObjectName("pressColumn");
    QBoxLayout* column = box(tile, 0, 11);
    column->addWidget(readable(each.number, "pressNumber"));
    column->addWidget(readable(each.title, "pressColumnTitle"));
    column->addWidget(readable(each.text, "pressBody"));
    column->addStretch();
    // The button has an empty handler and is disabled. Its accessible name adds the section title,
    // since the visible text is the same on each tile.
    QPushButton* locked = desktop_modern::button("준비 중", {}, "pressLocked", "lock");
    locked->setEnabled(false);
    locked->setAccessibleName(QString(each.title) + " · 준비 중, 이용 불가");
    column->addWidget(locked);
    locked_buttons.push_back(locked);
    tiles.push_back(tile);
  }
  paper_column->addWidget(sections);

  auto* footer = new QFrame;
  footer->setObjectName("pressFooter");
  footer_row = box(footer, 0, 14, true);
  footer_row->addWidget(
      readable("준비가 끝나면 자동으로 열립니다. 별도 업데이트는 필요 없습니다.", "pressFooterNote"),
      1);
  // home is moved into the handler, so the constructor's parameter must not be used after this. An
  // empty home makes the click do nothing.
  home_button = desktop_modern::button(
      "시작 화면으로",
      [home = std::move(home)] {
        if (home) home();
      },
      "pressHome", "back");
  footer_row->addWidget(home_button);
  paper_column->addWidget(footer);
  paper_column->addStretch();
  scroll = desktop_modern::scrolled(paper);
  layout->addWidget(scroll, 1);
}

void ShowcaseComingSoonPage::on_enter() {
  window.set_back_enabled(window.has_history());
}

// A large font takes the narrow form at any width: scale 120 at width 1600 is narrow. Below that
// scale the width decides, with 1119 narrow and 1120 wide.
bool ShowcaseComingSoonPage::narrow_at(int width, int font_scale) {
  return font_scale >= 120 || width < 1120;
}

// The compact argument is ignored; narrow_at() decides from the window's width and the font scale.
// A missing or non-integer font_scale counts as 100.
void ShowcaseComingSoonPage::adapt(bool) {
  const Json& settings = window.controller().settings();
  int scale = 100;
  if (auto found = settings.find("font_scale");
      found != settings.end() && found->is_number_integer())
    scale = found->get<int>();
  const bool narrow = narrow_at(window.widget().width(), scale);
  const int margin = narrow ? 18 : 26;
  paper_column->setContentsMargins(margin, margin, margin, margin);
  set_direction(lead_row, narrow);
  set_direction(footer_row, narrow);
  const int count = narrow ? 1 : 3;
  // Margins and directions are set on each call, but the grid is rebuilt just when the column
  // count changes. The count() test lets the first call through even if columns already equals
  // count.
  if (columns == count && section_grid->count() > 0) return;
  columns = count;
  for (QFrame* tile : tiles) section_grid->removeWidget(tile);
  for (std::size_t i = 0; i < tiles.size(); ++i)
    section_grid->addWidget(tiles[i], static_cast<int>(i) / count, static_cast<int>(i) % count);
  // All three columns are visited so that going from 3 to 1 clears the stretch of columns 1 and 2,
  // which would otherwise still take width.
  for (int column = 0; column < 3; ++column)
    section_grid->setColumnStretch(column, column < count ? 1 : 0);
}

}  // namespace velmora::desktop_showcase
