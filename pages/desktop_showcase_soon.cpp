/*
 * Builds the closed showcase's front page once in the constructor and rearranges it in adapt().
 * The constructor stacks masthead, section line, lead story with seal, tile area and footer in one
 * scrolled paper, but leaves the tiles outside their grid. adapt() then chooses one or three
 * columns from the window's width and font scale, so it must run before the tiles have a place.
 * Apart from the locked tile buttons, the one control is the home button, which runs the callback
 * given at construction.
 */
#include "pages/desktop_showcase_soon.h"

#include "pages/desktop_showcase_masthead.h"
#include "qt/desktop_modern_style.h"
#include "qt/kit/desktop_modern_kit.h"
#include "qt/kit/desktop_modern_layout.h"

namespace velmora::desktop_showcase {
namespace dm = desktop_modern;
namespace {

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

}  // namespace

// A missing setting and one that is not a number both count as 100, so a malformed value does not
// force the narrow layout.
int font_scale(dm::WindowServices& window) {
  const Json& settings = window.controller().settings();
  if (auto found = settings.find("font_scale"); found != settings.end() && found->is_number())
    return found->get<int>();
  return 100;
}

ShowcaseComingSoonPage::ShowcaseComingSoonPage(dm::WindowServices& window,
                                               std::function<void()> home)
    : dm::Page(&window.widget(), {}, {}), services_(window) {
  // The page base brings its own title and subtitle, which are hidden because the masthead takes
  // their place.
  title->hide();
  subtitle->hide();
  setProperty("showcase_state", "coming-soon");
  paper = new QFrame;
  paper->setObjectName("newsPaper");
  paper_column = dm::box(paper, 26, 15);
  masthead = desktop_showcase::masthead(paper_column, true);

  edition = readable("소모품 쇼핑  ·  제조사별 약품  ·  관심 상품", "pressSectionLine");
  edition->setAlignment(Qt::AlignCenter);
  paper_column->addWidget(edition);

  lead = new QFrame;
  lead->setObjectName("pressLead");
  lead_row = dm::box(lead, 0, 20, true);
  auto* story = new QWidget;
  QBoxLayout* story_column = dm::box(story, 0, 13);
  story_column->addWidget(readable("새 지면을 준비하고 있습니다", "pressEyebrow"));
  headline = readable("필요한 제품을\n한눈에 찾는 공간", "pressHeadline");
  story_column->addWidget(headline);
  story_column->addWidget(readable(
      "소모품부터 제조사별 약품 정보까지,\n진료실과 약국에 필요한 내용을 준비하고 있습니다.",
      "pressBody"));
  // Side by side, the story gets three parts of the stretch to the seal's two.
  lead_row->addWidget(story, 3);

  seal = new QFrame;
  seal->setObjectName("pressSeal");
  QBoxLayout* seal_column = dm::box(seal, 20, 12);
  QLabel* lock = dm::label();
  lock->setPixmap(desktop_modern_style::icon("lock", "#795d35", 32).pixmap(32, 32));
  seal_column->addWidget(lock, 0, Qt::AlignCenter);
  seal_title = readable("공사 중", "pressSealTitle");
  seal_title->setAlignment(Qt::AlignCenter);
  seal_column->addWidget(seal_title);
  QLabel* seal_note = readable("제품 둘러보기는\n아직 열리지 않았습니다.", "pressSealNote");
  seal_note->setAlignment(Qt::AlignCenter);
  seal_column->addWidget(seal_note);
  lead_row->addWidget(seal, 2);
  paper_column->addWidget(lead);

  sections = new QWidget;
  section_grid = new QGridLayout(sections);
  section_grid->setContentsMargins(0, 0, 0, 0);
  section_grid->setHorizontalSpacing(22);
  section_grid->setVerticalSpacing(18);
  // Frames are only collected here. Their order in the vector is the order in which adapt() fills
  // the grid, and locked_buttons runs parallel to it.
  for (const Tile& tile : TILES) {
    auto* frame = new QFrame;
    frame->setObjectName("pressColumn");
    QBoxLayout* column = dm::box(frame, 0, 11);
    column->addWidget(readable(tile.number, "pressNumber"));
    column->addWidget(readable(tile.title, "pressColumnTitle"));
    column->addWidget(readable(tile.text, "pressBody"));
    column->addStretch(1);
    QPushButton* locked = dm::button("준비 중", {}, "pressLocked", "lock");
    locked->setEnabled(false);
    // A screen reader would otherwise announce the same text for all three buttons, so the
    // section's title is put in front.
    locked->setAccessibleName(QString(tile.title) + " · 준비 중, 이용 불가");
    column->addWidget(locked);
    locked_buttons.push_back(locked);
    tiles.push_back(frame);
  }
  paper_column->addWidget(sections);

  auto* footer = new QFrame;
  footer->setObjectName("pressFooter");
  footer_row = dm::box(footer, 0, 14, true);
  sync_note = readable("준비가 끝나면 자동으로 열립니다. 별도 업데이트는 필요 없습니다.",
                       "pressFooterNote");
  footer_row->addWidget(sync_note, 1);
  home_button = dm::button("시작 화면으로", {}, "pressHome", "back");
  // The lambda owns the callback, so the caller need not keep it alive; with an empty one a click
  // does nothing.
  connect(home_button, &QPushButton::clicked, this, [home = std::move(home)](bool) {
    if (home) home();
  });
  footer_row->addWidget(home_button);
  paper_column->addWidget(footer);
  paper_column->addStretch(1);

  scroll = dm::scrolled(paper);
  layout->addWidget(scroll, 1);
}

void ShowcaseComingSoonPage::on_enter() {
  services_.set_back_enabled(services_.has_history());
}

void ShowcaseComingSoonPage::adapt(bool) {
  // Either condition is enough: at scale 100 a width of 1119 is narrow and 1120 is wide, while at
  // scale 120 even 1400 is narrow.
  const bool narrow =
      services_.widget().width() < SOON_NARROW_BELOW || font_scale(services_) >= 120;
  const int margin = narrow ? 18 : 26;
  paper_column->setContentsMargins(margin, margin, margin, margin);
  const auto direction = narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
  lead_row->setDirection(direction);
  footer_row->setDirection(direction);
  const int count = narrow ? 1 : 3;
  // Repeated calls with the same column count stop here and leave the grid alone. The count() test
  // matters on the first narrow call: columns already starts at 1, so without it the tiles would
  // never be placed.
  if (count == columns && section_grid->count() > 0) return;
  columns = count;
  // Emptying the grid first lets the loop below place each tile anew; on the first call there is
  // nothing to remove.
  for (QFrame* tile : tiles)
    section_grid->removeWidget(tile);
  // With three columns, tile index 2 lands in row 0, column 2; with one column it lands in row 2,
  // column 0.
  for (std::size_t i = 0; i < tiles.size(); ++i)
    section_grid->addWidget(tiles[i], static_cast<int>(i) / columns, static_cast<int>(i) % columns);
  // Runs over all three columns and not just the used ones, so that columns 1 and 2 give up their
  // share of the width when the page turns narrow.
  for (int c = 0; c < 3; ++c)
    section_grid->setColumnStretch(c, c < columns ? 1 : 0);
}

}  // namespace velmora::desktop_showcase
