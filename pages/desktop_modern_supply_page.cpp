// Building the supply notices page, its layout switch and the reading card.
#include "pages/desktop_modern_supply_page.h"

#include "pages/desktop_modern_supply_watchwords.h"
#include "pharmacy/pharmacy_workflow_products.h"
#include "qt/kit/desktop_modern_guard.h"
#include "qt/kit/desktop_modern_kit.h"
#include "qt/kit/desktop_modern_layout.h"
#include "qt/kit/desktop_modern_page_combo.h"
#include "qt/kit/desktop_modern_rows.h"

namespace velmora::desktop_modern {
namespace {

// Reads the bytes as UTF-8, the encoding the notices' Korean text is held in.
QString text_of(const std::string& value) {
  return QString::fromStdString(value);
}

}  // namespace

// Never throws for an absent member, so callers can join fields without checks. A missing or null
// "form" gives "", the string "정제" gives 정제 without quotes, and the number 3 gives "3".
std::string notice_field(const Json& notice, const char* key) {
  const auto found = notice.find(key);
  if (found == notice.end() || found->is_null()) return {};
  if (found->is_string()) return found->get<std::string>();
  return found->dump();
}

// The labels stay even when a field is empty, so a notice without an ingredient still shows "성분: "
// with nothing after it.
std::string notice_text(const Json& notice) {
  return notice_field(notice, "name") + "\n\n" + notice_field(notice, "kind") + " · 보고일 " +
         notice_field(notice, "date") + "\n\n성분: " + notice_field(notice, "ingredient") +
         "\n\n제형: " + notice_field(notice, "form") +
         "\n\n보고 당시의 소식입니다. 현재 공급 상황과 상세 내용은 공식 원문 및 공급처에서 "
         "확인하세요.";
}

// Builds the widgets first and connects the list and filter signals last, so no handler meets a
// widget that does not exist yet. Nothing is searched here: loaded starts false, which makes
// refresh_if_changed run the first search.
SupplyPage::SupplyPage(WindowServices& window)
    : Page(&window.widget(), "공급중단 · 부족 소식",
           "식약처에 보고된 내용을 확인합니다. 현재 도매상 재고·주문 가능 여부는 공급처에 "
           "확인하세요."),
      window(window),
      generation_source(pharmacy_workflow::data_generation) {
  search_bar = new QWidget;
  search_row = box(search_bar, 0, 12, true);
  query = new QLineEdit;
  query->setObjectName("search");
  query->setMaxLength(100);
  query->setPlaceholderText("제품명이나 성분명으로 소식 찾기");
  query->setAccessibleName("공급 소식 검색어");
  search_row->addWidget(query, 1);
  search_button = button(
      "검색", [this] { search(); }, "primary", "search");
  search_row->addWidget(search_button);
  layout->addWidget(search_bar);

  filters = new QWidget;
  QBoxLayout* filter_row = box(filters, 0, 12, true);
  kind = new PageCombo;
  // Filled before its signal is connected, so building starts no search.
  kind->addItems({"전체", "공급부족", "공급중단"});
  kind->setAccessibleName("공급 소식 종류");
  filter_row->addWidget(kind);
  watched = new QCheckBox("관심 검색어만");
  filter_row->addWidget(watched);
  watch_button = button(
      "관심 검색어 관리", [this] { edit_watchwords(); }, "quiet");
  filter_row->addWidget(watch_button);
  filter_row->addStretch();
  layout->addWidget(filters);

  source = label("자료를 확인하고 있습니다…", "muted", true);
  layout->addWidget(source);

  split = new QSplitter(Qt::Horizontal);
  // Dragging the handle cannot squeeze a side to nothing; hiding the list or the card is left to
  // adapt.
  split->setChildrenCollapsible(false);
  rows = listing();
  rows->setAccessibleName("공급중단 부족 소식");
  list_panel = new QWidget;
  QBoxLayout* list_column = box(list_panel, 0, 12);
  list_column->addWidget(rows, 1);
  pager = new CatalogPager([this](int page) { search_page(page); });
  list_column->addWidget(pager);

  QBoxLayout* card_column = nullptr;
  std::tie(detail, card_column) = card("card", 18);
  detail->setMinimumWidth(325);
  show_list = button(
      "소식 목록으로", [this] { back_to_list(); }, "quiet", "back");
  notice_title = label("소식을 선택하세요", "sectionTitle", true);
  body = reader();
  card_column->addWidget(notice_title);
  card_column->addWidget(body, 1);
  QBoxLayout* actions = box(nullptr, 0, 6, true);
  official = button(
      "식약처 원문", [this] { open_notice(); }, {}, "external");
  // Both actions need a notice. select enables them, and search_page disables them again when it
  // drops the notice.
  official->setEnabled(false);
  inquiry = button(
      "입고 문의 문장", [this] { prepare(); }, "quiet", "phrase");
  inquiry->setEnabled(false);
  actions->addWidget(show_list);
  actions->addWidget(official);
  actions->addWidget(inquiry);
  card_column->addLayout(actions);

  split->addWidget(list_panel);
  split->addWidget(detail);
  // The splitter scales these to the room it has, so they set the starting proportion of list and
  // card, not fixed widths.
  split->setSizes({430, 440});
  layout->addWidget(split, 1);

  connect(query, &QLineEdit::returnPressed, this,
          [this] { guarded("the supply search", [&] { search(); }); });
  connect(kind, &QComboBox::currentIndexChanged, this,
          [this] { guarded("the supply kind", [&] { search(); }); });
  connect(watched, &QCheckBox::toggled, this,
          [this] { guarded("the watch-word filter", [&] { search(); }); });
  // Covers moves by keyboard as well as by mouse. A click on a different row arrives here and
  // through itemClicked, and the second call just sets the same notice again.
  connect(rows, &QListWidget::currentItemChanged, this,
          [this](QListWidgetItem* current, QListWidgetItem* previous) {
            guarded("the supply list", [&] { select(current, previous); });
          });
  // A click on the row that is still current opens it again after back_to_list.
  connect(rows, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* item) { guarded("the supply list", [&] { select(item); }); });
  connect(rows, &QListWidget::itemActivated, this,
          [this](QListWidgetItem* item) { guarded("the supply list", [&] { select(item); }); });
}

// Either side alone is enough: 1400 x 779 and 1079 x 900 are compact, while 1080 x 780 is not.
bool SupplyPage::compact_at(int width, int height) {
  return height < 780 || width < 1080;
}

// Decides what is visible from the window's size and expanded_. A wide window shows list and card
// together whatever expanded_ holds; a compact one shows the card alone when expanded_ is set and
// the list alone otherwise. expanded_ is kept in both cases, so a notice opened in a wide window
// stays open when the layout turns compact.
void SupplyPage::adapt(bool) {
  const QWidget& host = window.widget();
  const bool compact = compact_at(host.width(), host.height());
  const bool reading = compact && expanded_;
  list_panel->setVisible(!reading);
  detail->setVisible(!compact || reading);
  show_list->setVisible(reading);
  notice_title->setVisible(!compact);
  // A small window gives the list the title block's room, as the settings
  // page does, and the room of the filters' own row where the search bar's
  // row holds them too.
  title->setVisible(!compact);
  subtitle->setVisible(!compact);
  layout->setSpacing(compact ? 8 : 16);
  // Must come before the loop below: a move gives the filters back the visibility they had, and
  // the loop then sets the one this layout wants.
  place_filters(compact);
  for (QWidget* part : {search_bar, filters, static_cast<QWidget*>(source)})
    part->setVisible(!reading);
}

// Only the filters' place is worked out again here, as it depends on the page's own width; the
// panels' visibility changes through adapt.
void SupplyPage::resizeEvent(QResizeEvent* event) {
  Page::resizeEvent(event);
  guarded("fitting the supply page", [&] {
    const QWidget& host = window.widget();
    place_filters(compact_at(host.width(), host.height()));
  });
}

// With natural widths of 300, 80 and 420 and a spacing of 12 the row needs 824: at a page width of
// 824 the filters move up beside the search button, at 823 they keep their own row.
void SupplyPage::place_filters(bool compact) {
  // The filters join the search bar's row only where that row holds every
  // control at its natural width; the width alone decides, however the page
  // got there. A move changes the filters' parent, so their shown state is
  // set again at once rather than left to a later show.
  const bool beside = compact && query->sizeHint().width() + search_button->sizeHint().width() +
                                         filters->sizeHint().width() + 2 * search_row->spacing() <=
                                     width();
  // The parent itself tells where the filters are, so no separate flag can fall out of step.
  // Leaving early when nothing changes spares a reparenting on every resize.
  const bool there = filters->parentWidget() == search_bar;
  if (beside == there) return;
  // Read before the move, which can hide the widget by itself. isHidden tells the filters' own
  // state; isVisible would also be false while the page is off screen, and the filters would then
  // stay hidden once it is shown.
  const bool shown = !filters->isHidden();
  if (beside)
    search_row->addWidget(filters);
  else
    layout->insertWidget(layout->indexOf(search_bar) + 1, filters);
  filters->setVisible(shown);
}

// The argument to adapt carries no meaning here, since adapt measures the window itself.
void SupplyPage::set_expanded(bool value) {
  expanded_ = value;
  adapt(true);
}

void SupplyPage::back_to_list() {
  set_expanded(false);
}

// Opens a row's notice in the card. Clearing the list can report a null current row, which leaves
// everything as it is; search_page resets the card itself.
void SupplyPage::select(QListWidgetItem* item, QListWidgetItem*) {
  if (item == nullptr) return;
  const QVariant entry = item->data(Qt::UserRole).toMap().value("entry");
  // A row without a stored notice is ignored, so the notice shown before stays.
  if (!entry.canConvert<Json>()) return;
  // A copy, so the open notice does not depend on the list row it came from.
  notice = entry.value<Json>();
  notice_title->setText(text_of(notice_field(*notice, "name")));
  readable_text(body, notice_text(*notice));
  official->setEnabled(true);
  inquiry->setEnabled(true);
  // Last, so that in a small window the card replaces the list with its text already filled in.
  set_expanded(true);
}

// A notice without a url passes an empty string on.
void SupplyPage::open_notice() {
  if (!notice) return;
  window.open_url(text_of(notice_field(*notice, "url")));
}

void SupplyPage::prepare() {
  if (!notice) return;
  window.prepare_phrase(1, text_of(notice_field(*notice, "name")));
}

void SupplyPage::edit_watchwords() {
  // The dialog gets the search as a callback, so changed watch words can be applied to the list
  // behind it. It lives on the stack, and exec returns only once it is closed.
  WatchwordDialog dialog(window, [this] { search(); });
  dialog.exec();
}

}  // namespace velmora::desktop_modern
