// Building the drug search page and its two views (list, wide detail).
#include "pages/desktop_modern_search_page.h"

#include <utility>

#include "pharmacy/pharmacy_workflow_products.h"
#include "qt/kit/desktop_modern_guard.h"
#include "qt/kit/desktop_modern_kit.h"
#include "qt/kit/desktop_modern_layout.h"
#include "qt/kit/desktop_modern_page_combo.h"
#include "qt/kit/desktop_modern_rows.h"

namespace velmora::desktop_modern {

// Builds the search page as a splitter with the product list on one side and the detail card on
// the other, and decides which parts are visible. The constructor creates and fills the widgets
// first and connects their change signals last, so filling a combo box starts no work. After that,
// visibility follows from expanded_, the window size and the options button, which adapt reads
// together; toggle_expanded flips the flag and then calls adapt. clear_detail puts the card back
// to its state with no product, and the list code calls it before each new request.
SearchPage::SearchPage(WindowServices& window)
    : Page(&window.widget(), "약품 자료 검색",
           "제품명·성분명·업체명으로 찾고, 공식 자료를 읽어 보세요."),
      window(window) {
  QBoxLayout* query_row = box(nullptr, 0, 12, true);
  query = new QLineEdit;
  query->setObjectName("search");
  query->setMaxLength(100);
  query->setPlaceholderText("약 이름·성분·초성(예: ㄱ, ㄴㄷ)을 입력하세요");
  query->setToolTip("약품명 초성으로 찾고 다음 쪽으로 넘길 수 있습니다. 예: ㄱ, ㄴ, ㄱㅁ 15");
  query->setAccessibleName("약품 검색어");
  query_row->addWidget(query, 1);
  options_button = button(
      "검색 옵션", [this] { toggle_options(); }, "quiet");
  options_button->setCheckable(true);
  query_row->addWidget(options_button);
  // Hidden until adapt finds the window compact; the filter row then folds away behind this
  // button.
  options_button->hide();
  search_button = button(
      "검색", [this] { search(); }, "primary", "search");
  query_row->addWidget(search_button);
  browse_button = button(
      "모든 자료 보기", [this] { show_all(); }, "quiet");
  query_row->addWidget(browse_button);
  layout->addLayout(query_row);

  filters = new QWidget;
  QBoxLayout* filter_row = box(filters, 0, 9, true);
  filter_row->addWidget(label("예시", "muted"));
  // The lambda copies the text, because the loop variable refers to a temporary list that is gone
  // once the loop ends.
  for (const QString& text : {QString("타이레놀 500"), QString("감기약")})
    filter_row->addWidget(button(
        text, [this, text] { example(text); }, "chip"));
  filter_row->addStretch();
  favorites = new QCheckBox("즐겨찾기만");
  filter_row->addWidget(favorites);
  scope = new PageCombo;
  // Filled before its signal is connected, so building starts no search. The
  // service's scopes under the page's own labels.
  for (const auto& [text, key] :
       {std::pair{"자동으로 찾기", "auto"}, std::pair{"제품명·성분·업체", "name"},
        std::pair{"효능 문구에서", "efficacy"}})
    scope->addItem(QString::fromUtf8(text), QString::fromUtf8(key));
  scope->setAccessibleName("약품 검색 범위");
  scope->setMinimumWidth(158);
  filter_row->addWidget(scope);
  layout->addWidget(filters);

  result_label = label("검색 결과에서 제품을 고르면 설명이 열립니다.", "muted", true);
  layout->addWidget(result_label);

  split = new QSplitter(Qt::Horizontal);
  // Keeps the user from dragging either side of the splitter down to nothing.
  split->setChildrenCollapsible(false);
  list_panel = new QWidget;
  QBoxLayout* list_column = box(list_panel, 0, 12);
  products_ = listing();
  products_->setAccessibleName("약품 검색 결과");
  list_column->addWidget(products_, 1);
  pager = new CatalogPager(
      [this](int page) { guarded("the drug list pager", [&] { change_page(page); }); });
  list_column->addWidget(pager);
  all_statuses = new QCheckBox("취소·취하·원료 등도 포함");
  list_column->addWidget(all_statuses);
  split->addWidget(list_panel);

  std::tie(detail, detail_layout) = card("card", 18);
  detail_layout->setSpacing(10);
  // This label and product_meta are given detail as parent but are not put in its layout here. The
  // parent owns them, and they stay hidden while still holding text.
  product_title = label("제품을 선택하세요", "sectionTitle", true);
  product_title->setParent(detail);
  product_title->hide();
  product_meta = label({}, "muted", true);
  product_meta->setParent(detail);
  product_meta->hide();

  QBoxLayout* tools = box(nullptr, 0, 8, true);
  sections = new PageCombo;
  // The names are string views, which need not end in a null character, so the length is passed
  // along with the data.
  for (std::string_view name : pharmacy_workflow::SECTIONS)
    sections->addItem(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
  sections->setAccessibleName("읽을 제품 정보");
  tools->addWidget(sections, 1);
  find_toggle = button(
      "내용 찾기", [this] { toggle_detail_tools(); }, "quiet");
  find_toggle->setCheckable(true);
  // There is no text to search before a product is loaded; clear_detail turns the button off again
  // for the same reason.
  find_toggle->setEnabled(false);
  tools->addWidget(find_toggle);
  expand = button(
      "넓게 보기", [this] { toggle_expanded(); }, "quiet", "expand");
  tools->addWidget(expand);
  detail_layout->addLayout(tools);

  find_bar = new QWidget;
  QBoxLayout* find_row = box(find_bar, 0, 6, true);
  detail_query = new QLineEdit;
  detail_query->setMaxLength(100);
  detail_query->setPlaceholderText("설명 안에서 찾을 내용");
  detail_query->setAccessibleName("설명 안에서 찾기");
  detail_query->setClearButtonEnabled(true);
  find_row->addWidget(detail_query, 1);
  find_previous = button(
      "이전", [this] { find_detail(false, true); }, "quiet");
  find_previous->setAccessibleName("설명 안에서 이전 일치 내용");
  find_row->addWidget(find_previous);
  find_next = button(
      "찾기", [this] { find_detail(); }, "quiet");
  find_row->addWidget(find_next);
  detail_layout->addWidget(find_bar);
  find_bar->hide();

  dur_filters = new QWidget;
  QBoxLayout* dur_row = box(dur_filters, 0, 6, true);
  dur_kind = new PageCombo;
  dur_kind->addItem("전체 DUR", QString());
  dur_kind->setAccessibleName("DUR 자료 구분");
  dur_row->addWidget(dur_kind);
  dur_status = label({}, "muted", true);
  dur_row->addWidget(dur_status, 1);
  detail_layout->addWidget(dur_filters);
  dur_filters->hide();

  find_status = label({}, "muted", true);
  detail_layout->addWidget(find_status);
  find_status->hide();

  body = reader();
  body->setAccessibleName("선택한 제품 설명");
  detail_layout->addWidget(body, 1);
  dur_pager = new CatalogPager(
      [this](int page) { guarded("the detail pager", [&] { change_detail_page(page); }); });
  detail_layout->addWidget(dur_pager);
  readable_text(body, "제품을 선택하세요\n\n제품명과 함량을 확인한 뒤 자료를 읽어 보세요.");

  source = label({}, "muted", true);
  detail_layout->addWidget(source);

  QBoxLayout* actions = box(nullptr, 0, 7, true);
  favorite = button(
      "즐겨찾기", [this] { toggle_favorite(); }, "chip", "star");
  actions->addWidget(favorite);
  fetch_reference = button(
      "공식 설명 가져오기", [this] { load_reference(); }, "chip");
  fetch_reference->setEnabled(false);
  actions->addWidget(fetch_reference);
  official = button(
      "식약처 원문", [this] { open_official(); }, "chip", "external");
  actions->addWidget(official);
  actions->addStretch();
  more = button(
      "할 일 ▾", [this] { product_actions(); }, "quiet");
  actions->addWidget(more);
  detail_layout->addLayout(actions);

  // No product is chosen yet, so the tools that act on one start disabled. clear_detail disables
  // the same four. The casts give the list a single pointer type.
  for (QWidget* tool : {static_cast<QWidget*>(sections), static_cast<QWidget*>(favorite),
                        static_cast<QWidget*>(official), static_cast<QWidget*>(more)})
    tool->setEnabled(false);

  // The card's narrowest width is 320 or what its rows need, whichever is
  // more: a floor of its own layout rather than the card's minimum, which
  // would let the splitter squeeze its chips and tools below their texts.
  detail_floor = new QSpacerItem(320, 0, QSizePolicy::Fixed, QSizePolicy::Fixed);
  // The layout takes ownership of the spacer; detail_floor stays as a plain pointer so that adapt
  // can resize it.
  detail_layout->addItem(detail_floor);
  split->addWidget(detail);
  // The splitter treats these as proportions when the space differs: the list gets 360 of 870
  // parts, about 41 percent.
  split->setSizes({360, 510});
  layout->addWidget(split, 1);

  connect(query, &QLineEdit::returnPressed, this,
          [this] { guarded("the drug search", [&] { search(); }); });
  // Once the user edits the box, the pager follows the box again.
  connect(query, &QLineEdit::textEdited, this, [this] { paged_query_.reset(); });
  connect(favorites, &QCheckBox::stateChanged, this,
          [this] { guarded("the favourites filter", [&] { search(); }); });
  // With a blank box a change of scope starts no search, so a catalogue on screen stays there.
  connect(scope, &QComboBox::currentIndexChanged, this, [this] {
    guarded("the search scope", [&] {
      if (!query->text().trimmed().isEmpty()) search();
    });
  });
  connect(products_, &QListWidget::currentItemChanged, this,
          [this](QListWidgetItem* current, QListWidgetItem* previous) {
            guarded("the drug list", [&] { select_product(current, previous); });
          });
  // Clicking the row that is already current does not emit currentItemChanged, so clicks and
  // activation go to reopen_product as well.
  connect(products_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    guarded("the drug list", [&] { reopen_product(item); });
  });
  connect(products_, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
    guarded("the drug list", [&] { reopen_product(item); });
  });
  // Changing the status filter keeps the mode: the catalogue is browsed again from page 0, and a
  // search is run again.
  connect(all_statuses, &QCheckBox::stateChanged, this, [this] {
    guarded("the status filter", [&] {
      if (browsing)
        browse(0);
      else
        search();
    });
  });
  connect(sections, &QComboBox::currentTextChanged, this,
          [this] { guarded("the section choice", [&] { render(); }); });
  connect(detail_query, &QLineEdit::returnPressed, this,
          [this] { guarded("the find box", [&] { find_detail(); }); });
  connect(detail_query, &QLineEdit::textChanged, this, [this](const QString& text) {
    guarded("the find box", [&] { detail_query_changed(text); });
  });
  connect(dur_kind, &QComboBox::currentIndexChanged, this,
          [this] { guarded("the DUR kind", [&] { show_dur_page(0); }); });
}

// True when either side is short, using the same 980 and 780 limits as adapt: a 1024 by 768 window
// counts as small because of its height.
bool SearchPage::small_window() const {
  const QWidget& host = window.widget();
  return host.width() < 980 || host.height() < 780;
}

// Switches between the list view and the wide detail. start_search, browse and reopen_product call
// it too, and each checks expanded_ first because this flips the state and does not set it.
void SearchPage::toggle_expanded() {
  expanded_ = !expanded_;
  list_panel->setVisible(!expanded_);
  expand->setText(expanded_ ? "목록 보기" : "넓게 보기");
  for (QWidget* part : {static_cast<QWidget*>(query), static_cast<QWidget*>(search_button),
                        static_cast<QWidget*>(browse_button), static_cast<QWidget*>(result_label),
                        static_cast<QWidget*>(subtitle)})
    part->setVisible(!expanded_);
  title->setText(expanded_ ? "제품 설명" : "약품 자료 검색");
  // Has to come after the flag is flipped and the parts are shown or hidden: adapt reads expanded_
  // and has the last word on the title, subtitle, filters and both panels.
  adapt(window.widget().height() < 780);
  // Back stays available in the wide view even without any history.
  window.set_back_enabled(window.has_history() || expanded_);
}

// Applies the window size to the page. The width decides whether list and detail share the window,
// and the height decides the spacing. At 900 by 700 the window is narrow, so one panel shows at a
// time; the card's margins shrink from 18 to 12 only while the detail is expanded.
void SearchPage::adapt(bool compact) {
  const QWidget& host = window.widget();
  const bool narrow = host.width() < 980;
  const bool tight = expanded_ && host.height() < 780;
  const bool low = host.height() < 620;
  options_button->setVisible(compact && !expanded_);
  // A roomy window shows the filters outright, while a compact one needs the options button
  // checked. The wide detail hides them in both cases.
  filters->setVisible(!expanded_ && (!compact || options_button->isChecked()));
  detail_layout->setSpacing(tight ? 6 : 10);
  const int margin = tight ? 12 : 18;
  detail_layout->setContentsMargins(margin, margin, margin, margin);
  layout->setSpacing(low ? 8 : 16);
  official->setVisible(!narrow);
  title->hide();
  subtitle->hide();
  source->setVisible(!tight);
  split->setOrientation(narrow ? Qt::Vertical : Qt::Horizontal);
  // A narrow window drops the 320 floor, leaving the card as wide as its rows need.
  detail_floor->changeSize(narrow ? 0 : 320, 0, QSizePolicy::Fixed, QSizePolicy::Fixed);
  // Resizing a spacer that is already in a layout takes effect once the layout is invalidated.
  detail_layout->invalidate();
  // In a narrow window exactly one panel is visible, chosen by expanded_. In a wide one the detail
  // is shown throughout and only the list comes and goes.
  if (narrow) {
    list_panel->setVisible(!expanded_);
    detail->setVisible(expanded_);
  } else {
    detail->show();
    list_panel->setVisible(!expanded_);
  }
  if (record) update_detail_tools();
}

// adapt reads the same checked state, so the user's choice survives a resize within the compact
// size.
void SearchPage::toggle_options() {
  filters->setVisible(options_button->isChecked());
}

void SearchPage::example(const QString& text) {
  // The text goes in first because resetting the favourites box or the scope can start a search
  // through their handlers, which would otherwise use the old text. The call at the end covers the
  // case where neither of them changes.
  query->setText(text);
  favorites->setChecked(false);
  scope->setCurrentIndex(0);
  search();
}

// Handles a click or activation on the product that is already chosen; a change of row arrives
// through currentItemChanged.
void SearchPage::reopen_product(QListWidgetItem* item) {
  if (item == nullptr) return;
  const Json entry = item->data(Qt::UserRole).toMap().value("entry").value<Json>();
  const std::string ident = entry.value("id", std::string());
  // After clear_detail selected_id is empty, so a click does nothing here until a product has been
  // selected again.
  if (!selected_id || *selected_id != ident) return;
  // The product is chosen but its record is not there, so it is selected once more to ask for it.
  if (!record) {
    select_product(item);
    return;
  }
  // A small window has little or no room for the detail beside the list, so a second click opens
  // it wide. Larger windows already show both.
  if (!expanded_ && small_window()) toggle_expanded();
}

void SearchPage::clear_detail() {
  // The four job names invalidated in this method all belong to the detail side. The list's own
  // job is not among them, so clearing the detail does not touch a list request.
  window.invalidate("product-section");
  window.invalidate("product-dur");
  section_page = 0;
  window.invalidate("product-detail");
  // With record empty, adapt skips update_detail_tools, which therefore does not run for a product
  // that is gone.
  record.reset();
  selected_id.reset();
  window.invalidate("product-reference");

  fetch_reference->setEnabled(false);
  product_title->setText("제품을 선택하세요");
  product_meta->clear();
  source->clear();
  readable_text(body,
                "목록에서 제품을 선택하세요\n\n제품명과 함량을 확인한 뒤 자료를 읽어 보세요.");

  // The DUR records, result, request and page number go together, so that the next product does
  // not start from the last one's.
  dur_records.reset();
  dur_result.reset();
  dur_request.reset();
  reader_section.reset();
  dur_page = 0;

  find_toggle->setChecked(false);
  find_toggle->setEnabled(false);
  // Clearing a box that holds text emits textChanged, so detail_query_changed runs at this point,
  // with record already reset. The find bar and its status are hidden after it, not before.
  detail_query->clear();

  for (QWidget* part : {find_bar, dur_filters, static_cast<QWidget*>(dur_pager),
                        static_cast<QWidget*>(find_status)})
    part->hide();
  for (QWidget* tool : {static_cast<QWidget*>(sections), static_cast<QWidget*>(favorite),
                        static_cast<QWidget*>(official), static_cast<QWidget*>(more)})
    tool->setEnabled(false);
}

}  // namespace velmora::desktop_modern
