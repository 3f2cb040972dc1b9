// The showcase page's widget tree, made once; later only texts, entries,
// checked states and visibility change, and the cards are rebuilt whole.
#include "pages/desktop_showcase_page.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QScrollBar>

#include "foundation/app_paths.h"
#include "pages/desktop_showcase_layout.h"
#include "qt/kit/desktop_modern_kit.h"
#include "qt/kit/desktop_modern_layout.h"
#include "qt/kit/desktop_modern_page_combo.h"
#include "showcase/showcase_medicines.h"

namespace velmora::desktop_showcase {
namespace {

using desktop_modern::box;
using desktop_modern::button;
using desktop_modern::card;
using desktop_modern::scrolled;

QString q(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Lets a combo box shrink below its longest entry: it asks for room for about six characters and
// the icon, so long maker or category names can't widen the page.
void shrinkable(QComboBox* combo) {
  combo->setMinimumWidth(0);
  combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  combo->setMinimumContentsLength(6);
}

}  // namespace

ShowcasePage::ShowcasePage(desktop_modern::WindowServices& host, ShowcaseSync* sync)
    : Page(&host.widget(), q(product_showcase::TITLE),
           "진료실과 약국에 필요한 상품을 편하게 둘러보세요."),
      window(host),
      showcase_sync(sync) {
  // The base heading gives way to the title that masthead puts at the top of the list;
  // refresh_heading hides it again at each adapt.
  title->hide();
  subtitle->hide();
  desktop_modern::AppController& controller = window.controller();
  // Saved products live beside a settings file only when one was named.
  if (auto settings = controller.explicit_settings_path())
    preferences_path = settings->parent_path() / "product-showcase.json";
  else
    preferences_path = product_showcase::Preferences::default_path();
  preferences = std::make_unique<product_showcase::Preferences>(preferences_path);
  role = controller.settings().value("role", std::string());
  // controller is a reference to the window's object, so the callback stays valid after this
  // constructor returns, for as long as that controller lives.
  photos_ =
      new desktop_showcase_images::PhotoQueue(this, [&controller] { return controller.closed(); });
  // Must exist before build_list, which places its dev_tools and example_button in the column.
  previews = new DevelopmentPreviews(
      *this, [this] { back_to_list(); }, this);

  stack_ = new QStackedWidget;
  layout->addWidget(stack_, 1);

  auto* paper = new QFrame;
  paper->setObjectName("newsPaper");
  QBoxLayout* column = box(paper, 24, 16);
  build_list(column);
  list_scroll_ = scrolled(paper);
  // The order of the two addWidget calls fixes the page numbers: the list becomes 0 and the detail
  // article 1, as the host's stack() promises.
  stack_->addWidget(list_scroll_);
  detail = new ProductDetail(*this, links);
  stack_->addWidget(detail);

  if (showcase_sync) {
    // The sync may outlive the page, so the callback holds a QPointer, which turns null when the
    // page is destroyed. The destructor also removes the callback.
    QPointer<ShowcasePage> self(this);
    showcase_sync->changed = [self] {
      if (self) self->refresh_content();
    };
  }
}

ShowcasePage::~ShowcasePage() {
  if (showcase_sync) showcase_sync->changed = nullptr;
}

// Builds the list page from top to bottom; the order in which parts are added to column is their
// order on screen. It runs in the constructor, after previews is set. Parts that depend on the
// catalog or the section start hidden or without text here.
void ShowcasePage::build_list(QBoxLayout* column) {
  paper_masthead = masthead(column);
  sync_note = readable("상품 정보는 자동으로 반영됩니다.", "pressEyebrow");
  column->addWidget(sync_note);

  column->addWidget(previews->dev_tools);

  tabs = new QHBoxLayout;
  tabs->setContentsMargins(0, 0, 0, 0);
  tabs->setSpacing(10);
  tab_group = new QButtonGroup(this);
  tab_group->setExclusive(true);
  for (const auto& [key, caption, glyph] :
       {std::tuple<std::string, QString, std::string_view>{"supplies", "소모품 쇼핑", "shop"},
        {"medicines", "제조사별 약품", "pill"}}) {
    // key = key copies the string into the callback, which outlives the loop's temporary list.
    QPushButton* tab = button(
        caption, [this, key = key] { set_section(key); }, "showcaseTab", glyph);
    tab->setCheckable(true);
    tab_group->addButton(tab);
    tabs->addWidget(tab, 1);
    tab_buttons[key] = tab;
  }
  // Matches the section the state starts in.
  tab_buttons["supplies"]->setChecked(true);
  column->addLayout(tabs);

  auto [search_card, search_column] = card("card", 12);
  query = new QLineEdit;
  query->setObjectName("search");
  query->setMaxLength(120);
  query->setClearButtonEnabled(true);
  query->setAccessibleName("쇼핑몰 상품 검색");
  query->setPlaceholderText("상품명, 제조사, 규격으로 찾기");
  search_column->addWidget(query);
  // Hidden from the start because only a compact window on the supplies tab shows it; adapt
  // decides that.
  filter_toggle = button(
      "종류·관심 제품", [this] { toggle_filters(); }, "quiet", "settings");
  filter_toggle->hide();
  search_column->addWidget(filter_toggle);

  filter_fields = new QWidget;
  filter_row = box(filter_fields, 0, 10, true);
  category = new desktop_modern::PageCombo;
  category->setAccessibleName("소모품 종류");
  // The first entry carries an empty value, which stands for no choice; the categories below carry
  // their own text as value.
  category->addItem("모든 소모품", QString());
  shrinkable(category);
  for (const std::string& each : *product_showcase::section_categories("supplies"))
    category->addItem(q(each), q(each));
  maker_choice = new desktop_modern::PageCombo;
  maker_choice->setAccessibleName("상품 제조사");
  maker_choice->addItem("모든 제조사", QString());
  shrinkable(maker_choice);
  saved_button = button(
      "관심 상품", [this] { filters_changed(); }, "chip", "star");
  saved_button->setCheckable(true);
  reset_button = button(
      "전체 보기", [this] { reset_filters(); }, "quiet");
  filter_row->addWidget(category, 1);
  filter_row->addWidget(maker_choice, 1);
  filter_row->addWidget(saved_button);
  filter_row->addWidget(reset_button);
  search_column->addWidget(filter_fields);

  medicine_fields = new QWidget;
  // The page starts on supplies, so the medicine controls start hidden.
  medicine_fields->hide();
  QBoxLayout* medicine_column = box(medicine_fields, 0, 10);
  medicine_views = new QHBoxLayout;
  medicine_views->setContentsMargins(0, 0, 0, 0);
  medicine_views->setSpacing(8);
  view_group = new QButtonGroup(this);
  view_group->setExclusive(true);
  for (const auto& [key, caption] : {std::pair<std::string, QString>{"makers", "제조사로 찾기"},
                                     {"products", "전체 약품 보기"}}) {
    QPushButton* view = button(
        caption, [this, key = key] { set_medicine_view(key); }, "chip");
    view->setCheckable(true);
    view_group->addButton(view);
    medicine_views->addWidget(view, 1);
    view_buttons[key] = view;
  }
  view_buttons["makers"]->setChecked(true);
  medicine_saved = button(
      "관심 상품", [this] { toggle_medicine_saved(); }, "chip", "star");
  medicine_saved->setCheckable(true);
  medicine_reset = button(
      "전체 보기", [this] { reset_filters(); }, "quiet");
  medicine_views->addWidget(medicine_saved);
  medicine_views->addWidget(medicine_reset);
  medicine_column->addLayout(medicine_views);
  medicine_filters = new QWidget;
  // Needed before the medicine_filter_combo calls below, since each adds its combo box to this
  // row.
  medicine_filter_row = box(medicine_filters, 0, 10, true);
  // Each pair is the value, then the shown text. Groups and forms use one text for both, while
  // classes carry the code and show its text.
  std::vector<std::pair<QString, QString>> groups, forms, classes;
  for (std::string_view each : showcase_medicines::GROUPS)
    groups.emplace_back(q(each), q(each));
  for (std::string_view each : showcase_medicines::FORMS)
    forms.emplace_back(q(each), q(each));
  for (const auto& [code, text] : showcase_medicines::CLASSIFICATIONS)
    classes.emplace_back(q(code), q(text));
  medicine_category = medicine_filter_combo("모든 약품 종류", groups);
  medicine_category->setToolTip(
      "여러 종류에 해당하는 제품은 각각에서 찾을 수 있습니다. 효능·용법은 공식 허가정보를 "
      "확인하세요.");
  medicine_form = medicine_filter_combo("모든 제형", forms);
  medicine_class = medicine_filter_combo("일반·전문 전체", classes);
  medicine_column->addWidget(medicine_filters);
  search_column->addWidget(medicine_fields);
  column->addWidget(search_card);

  // start() restarts a running timer, so keystrokes less than DEBOUNCE_MS apart lead to one
  // filters_changed after the last. textChanged also fires when code sets the text, so such a
  // change starts the delay too unless signals are held back.
  debounce = new QTimer(this);
  debounce->setSingleShot(true);
  debounce->setInterval(DEBOUNCE_MS);
  connect(query, &QLineEdit::textChanged, debounce, [this] { debounce->start(); });
  connect(debounce, &QTimer::timeout, this, [this] { filters_changed(); });
  connect(query, &QLineEdit::returnPressed, this, [this] { filters_changed(); });
  // activated fires only when the user picks an entry, so setting the index from code doesn't
  // start a search.
  for (QComboBox* combo : {category, maker_choice})
    connect(combo, &QComboBox::activated, this, [this] { filters_changed(); });

  QBoxLayout* status_row = new QHBoxLayout;
  status_row->setContentsMargins(0, 0, 0, 0);
  status_row->setSpacing(8);
  maker_back = button(
      "제조사 목록", [this] { clear_manufacturer(); }, "quiet", "back");
  maker_back->hide();
  status = readable({}, "sectionTitle");
  status->setAccessibleName("제품 조회 상태");
  status_row->addWidget(maker_back);
  status_row->addWidget(status, 1);
  column->addLayout(status_row);
  manufacturer_note = readable({}, "pressBody");
  manufacturer_note->hide();
  column->addWidget(manufacturer_note);
  list_hint = readable("제조사·제품명 가나다순 · 광고 제품에는 광고 표시가 붙습니다.", "muted");
  column->addWidget(list_hint);

  medicine_pager = new QWidget;
  medicine_pager->hide();
  QBoxLayout* pager_row = box(medicine_pager, 0, 8, true);
  // The callback passes a step, -1 back or 1 forward, not a page number.
  medicine_previous = button(
      "이전", [this] { turn_medicine_page(-1); }, "quiet", "back");
  medicine_position = readable({}, "pressEyebrow");
  medicine_position->setAlignment(Qt::AlignCenter);
  medicine_next = button(
      "다음", [this] { turn_medicine_page(1); }, "quiet", "arrow");
  pager_row->addWidget(medicine_previous);
  pager_row->addWidget(medicine_position, 1);
  pager_row->addWidget(medicine_next);
  column->addWidget(medicine_pager);

  cards = new QWidget;
  grid = new QGridLayout(cards);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(14);
  column->addWidget(cards);

  // tie fills the member empty; a structured binding, as used for search_card, would declare a new
  // local instead.
  QBoxLayout* empty_column;
  std::tie(empty, empty_column) = card("card", 24);
  empty_title = readable({}, "sectionTitle");
  empty_text = readable({}, "muted");
  reload_button = button(
      "목록 다시 읽기", [this] { reload(); }, "quiet");
  empty_column->addWidget(empty_title);
  empty_column->addWidget(empty_text);
  empty_column->addWidget(reload_button, 0, Qt::AlignLeft);
  column->addWidget(empty);

  more_button = button(
      {}, [this] { show_more(); }, "quiet");
  more_button->hide();
  column->addWidget(more_button);

  std::tie(stores_panel, stores_column) = card("card", 20);
  column->addWidget(stores_panel);

  column->addWidget(previews->example_button, 0, Qt::AlignLeft);
  // Takes up spare height, so a short list stays at the top.
  column->addStretch();
}

// Makes one medicine filter and appends it to medicine_filter_row, so the order of calls is the
// order on screen. Entry 0 shows the title and carries an empty value for no filter; a pair (code,
// text) shows the text and keeps the code as its data. The equal stretch of 1 shares the row's
// width among the filters.
QComboBox* ShowcasePage::medicine_filter_combo(
    const QString& title, const std::vector<std::pair<QString, QString>>& pairs) {
  auto* combo = new desktop_modern::PageCombo;
  combo->setAccessibleName(title);
  combo->addItem(title, QString());
  shrinkable(combo);
  for (const auto& [value, text] : pairs)
    combo->addItem(text, value);
  connect(combo, &QComboBox::activated, this, [this] { filters_changed(); });
  medicine_filter_row->addWidget(combo, 1);
  return combo;
}

}  // namespace velmora::desktop_showcase
