/*
 * Builds a small catalog as JSON and shows it in a cut-down shopping page inside a fake window. A
 * catalog enters through show_catalog(), is validated, and becomes the shown data in reload();
 * render() then asks matches() for the rows and rebuilds the tiles. Shared state lives in state_,
 * which the links, the article and the previews reach through the host interface, so whoever
 * changes it must call render() before the list and the back button agree with it. The test
 * fixture at the end sets up settings, browser hook, window and page in that order.
 */
#include "tests/pages/showcase_parts_fixture.h"

#include <QScrollArea>
#include <QStackedWidget>

#include "foundation/app_paths.h"
#include "pages/desktop_showcase_directory.h"
#include "pages/desktop_showcase_masthead.h"
#include "qt/kit/desktop_modern_kit.h"
#include "qt/kit/desktop_modern_layout.h"
#include "window/desktop_modern_prompts.h"

namespace velmora::testing {
namespace ds = velmora::desktop_showcase;
namespace dm = velmora::desktop_modern;

namespace {

// The classification follows the section: "medicines" gives "otc", anything else "ordinary". Both
// links end in the id, so a test can predict the opened address from the id alone.
Json product(const std::string& id, const std::string& name, const std::string& maker,
             const std::string& section, const std::string& category) {
  return {
      {"id", id},
      {"status", "published"},
      {"name", name},
      {"manufacturer", maker},
      {"supplier", "daon"},
      {"section", section},
      {"category", category},
      {"audience", "both"},
      {"classification", section == "medicines" ? "otc" : "ordinary"},
      {"sponsored", false},
      {"summary", "진료실에서 매일 쓰는 기본 소모품입니다. 포장 단위로 주문합니다."},
      {"specification", "M 사이즈 · 파우더 없음"},
      {"pack", "100매 × 10갑"},
      {"verified", "2026-11-02"},
      {"expires", "2099-12-31"},
      {"url", "https://shop.hanbit.co.kr/" + id},
      {"source_url", "https://www.hanbit.co.kr/products/" + id},
      {"reviewed", true},
      {"review_note", "2026-11-02 자료 사용 허락 확인"},
  };
}

Json medicine(const std::string& id, const std::string& name, const std::string& maker,
              const std::string& group, const std::string& ingredient) {
  Json row = product(id, name, maker, "medicines", group);
  row["summary"] = "성인 1회 1~2정, 1일 3회까지 복용합니다.";
  row["specification"] = "1정 중 " + ingredient + " 500밀리그램";
  row["pack"] = "10정 × 1판";
  // The code is built from text lengths: a 9-byte id adds 63 and a 25-byte name adds 25, giving
  // 10088 and so "200010088". Rows with equal lengths would collide, which is why the catalog
  // below sets explicit codes.
  row["medicine"] = {{"item_code", "2000" + std::to_string(10000 + id.size() * 7 + name.size())},
                     {"ingredient", ingredient},
                     {"strength", "500밀리그램"},
                     {"form", "정제"},
                     {"storage", "실온 보관(1~30℃)"}};
  return row;
}

}  // namespace

// Tests address rows by position: products[0] is the glove and stores[0] the pharmacists' store,
// so add new entries at the end. The four medicines belong to three makers, and the directory
// tests count on those numbers.
Json showcase_catalog() {
  Json glove =
      product("glove-100", "니트릴 장갑 파우더프리 100매", "hanbit", "supplies", "장갑·보호용품");
  glove["sponsored"] = true;
  glove["sponsor"] = "한빛메디칼";
  glove["price_text"] = "12,900원부터";
  Json gauze = product("gauze-200", "멸균 거즈 스펀지 4겹", "daon", "supplies", "주사·처치용품");
  Json nadol = medicine("nadol-500", "나돌정 500밀리그램", "seoul", "해열·진통", "아세트아미노펜");
  nadol["medicine"]["item_code"] = "200012345";
  Json nadol_kid = medicine("nadol-kid", "나돌키즈 시럽", "seoul", "해열·진통", "아세트아미노펜");
  nadol_kid["medicine"]["item_code"] = "200012346";
  Json cough = medicine("cough-10", "가래엔 코프정", "garam", "감기·기침", "구아이페네신");
  cough["medicine"]["item_code"] = "200012347";
  Json stomach =
      medicine("stomach-5", "위편안 현탁액", "daon", "소화·위장", "알긴산나트륨·탄산수소나트륨");
  stomach["medicine"]["item_code"] = "200012348";
  // This makes the second maker in name order a sponsored one, which the directory test looks for
  // on tile 1.
  stomach["sponsored"] = true;
  stomach["sponsor"] = "다온상사";
  return {
      {"schema", 1},
      {"demo", false},
      {"updated", "2026-11-02"},
      {"allowed_hosts", {"shop.hanbit.co.kr", "www.hanbit.co.kr", "mall.seoul-pharm.com"}},
      {"companies",
       {{{"id", "hanbit"},
         {"kind", "manufacturer"},
         {"name", "한빛메디칼"},
         {"description", "병·의원용 소모품을 만드는 회사입니다."}},
        {{"id", "daon"}, {"kind", "both"}, {"name", "다온상사"}, {"description", "의료 소모품"}},
        {{"id", "seoul"},
         {"kind", "both"},
         {"name", "서울제약"},
         {"description", "해열·진통제와 어린이 시럽을 만듭니다."}},
        {{"id", "garam"}, {"kind", "manufacturer"}, {"name", "가람제약"}}}},
      {"products", {glove, gauze, nadol, nadol_kid, cough, stomach}},
      {"stores",
       {{{"url", "https://mall.seoul-pharm.com/"},
         {"audience", "pharmacist"},
         {"sponsored", false},
         {"name", "서울제약 몰"},
         {"description", "약국 전용 공식 몰"},
         {"verified", "2026-11-02"}},
        {{"url", "https://shop.hanbit.co.kr/"},
         {"audience", "physician"},
         {"sponsored", false},
         {"name", "한빛 의원몰"},
         {"description", "의원 전용"},
         {"verified", "2026-11-02"}}}},
  };
}

// The order of construction matters: the links take this page as host, and the article takes the
// links. In the stack the list must be added first and the article second, because the code and
// the tests select them as index 0 and 1.
PartsPage::PartsPage(FakeWindow& window, std::filesystem::path preferences_path)
    : dm::Page(&window, "의사·약사 쇼핑몰", "진료실과 약국에 필요한 상품을 편하게 둘러보세요."),
      window_(window) {
  state_.preferences_path = std::move(preferences_path);
  state_.preferences = std::make_unique<product_showcase::Preferences>(state_.preferences_path);
  queue = new desktop_showcase_images::PhotoQueue(
      this, [&window] { return window.controller().closed(); });
  links = std::make_unique<ds::ShowcaseLinks>(*this);
  stack_ = new QStackedWidget;
  layout->addWidget(stack_, 1);

  auto* paper = new QFrame;
  paper->setObjectName("newsPaper");
  QBoxLayout* column = dm::box(paper, 24, 16);
  ds::masthead(column);
  // The callback reads detail when it is called, not now; detail is assigned further down, so the
  // callback must not run during construction.
  previews = new ds::DevelopmentPreviews(
      *this, [this] { detail->back_to_list(); }, this);
  column->addWidget(previews->dev_tools);
  status = ds::readable({}, "sectionTitle");
  column->addWidget(status);
  auto* cards = new QWidget;
  grid = new QGridLayout(cards);
  grid->setContentsMargins(0, 0, 0, 0);
  column->addWidget(cards);
  column->addWidget(previews->example_button, 0, Qt::AlignLeft);
  column->addStretch(1);
  list_scroll_ = dm::scrolled(paper);
  stack_->addWidget(list_scroll_);

  detail = new ds::ProductDetail(*this, *links);
  stack_->addWidget(detail);
  // The masthead inside the paper already shows the page's name, so the base page's own heading is
  // hidden.
  title->hide();
  subtitle->hide();
}

PartsPage::~PartsPage() = default;

// Validation comes first, so reload() works on a checked catalog. Fetch rows again after this
// call, since earlier pointers belong to the catalog being replaced.
void PartsPage::show_catalog(const Json& catalog, std::optional<std::filesystem::path> assets) {
  real_ = std::make_shared<const ShowcaseCatalog>(
      product_showcase::validate(catalog, {.demo = false, .assets = assets}));
  reload();
}

// With no catalog loaded the result is empty, so render() can still run and show a count of zero.
std::vector<const ShowcaseProduct*> PartsPage::matches() {
  if (!state_.data) return {};
  product_showcase::Filters filters;
  filters.section = state_.section;
  filters.role = state_.role;
  filters.query = query;
  filters.manufacturer = state_.manufacturer;
  return product_showcase::find(*state_.data, filters);
}

// Looks through the rows listed for the role and ignores section, maker and query. A test can
// therefore get a row that the current list does not show; an unknown id throws with the id in the
// message.
const ShowcaseProduct& PartsPage::row(const std::string& id) {
  for (const ShowcaseProduct* row : ds::listed_rows(state_.data.get(), state_.role))
    if (row->id == id) return *row;
  throw std::runtime_error("no row " + id);
}

std::vector<ds::ProductPicture*> PartsPage::pictures() {
  std::vector<ds::ProductPicture*> found;
  for (QWidget* tile : tiles)
    for (auto* picture : tile->findChildren<ds::ProductPicture*>())
      found.push_back(picture);
  return found;
}

void PartsPage::render() {
  ++renders;
  // A click inside a tile can lead back here, so the old tiles are deleted later rather than under
  // their own signal handler. Until then they are hidden and out of the grid.
  for (QWidget* tile : tiles) {
    grid->removeWidget(tile);
    tile->hide();
    tile->deleteLater();
  }
  tiles.clear();
  const auto rows = matches();
  sync_back();
  // The maker directory needs all three conditions; once a maker is chosen, the same section falls
  // through to product cards.
  if (state_.section == "medicines" && state_.medicine_view == "makers" &&
      state_.manufacturer.empty()) {
    const auto groups = ds::directory_groups(rows);
    status->setText(ds::directory_status(groups, rows.size()));
    for (const auto& group : groups)
      tiles.push_back(ds::directory_card(
          group, state_.data.get(), state_.demo,
          [this](const std::string& key) { ds::choose_manufacturer(*this, key); }));
  } else {
    status->setText(QString("상품 %1개").arg(rows.size()));
    for (const ShowcaseProduct* row : rows) {
      auto [frame, column] = dm::card("card", 20);
      frame->setObjectName("showcaseCard");
      column->addWidget(ds::readable(QString::fromStdString(row->name), "sectionTitle"));
      ds::PictureOptions options{.detail = false, .action = {}, .photos = queue};
      // The action stays empty when the link cannot be opened. Otherwise it holds a copy of the
      // row, so a later click does not depend on the catalog this row points into.
      if (links->can_open_product(*row))
        options.action = [this, copy = *row] { links->open_product(copy); };
      column->addWidget(new ds::ProductPicture(*row, std::move(options)));
      tiles.push_back(frame);
    }
  }
  // Fills row by row: with 2 columns, tile 3 lands in row 1, column 1. The column count must not
  // be zero, as it is the divisor.
  for (std::size_t i = 0; i < tiles.size(); ++i)
    grid->addWidget(tiles[i], static_cast<int>(i) / state_.columns,
                    static_cast<int>(i) % state_.columns);
}

// Keeps section, role and medicine view. Selection and maker are cleared before render(), because
// sync_back() inside it derives the back state from them.
void PartsPage::reset_filters() {
  ++resets;
  query.clear();
  state_.manufacturer.clear();
  state_.selected.reset();
  state_.medicine_page = 0;
  stack_->setCurrentIndex(0);
  state_.limit = ds::PAGE_SIZE;
  render();
}

void PartsPage::sync_back() {
  state_.expanded =
      state_.previewing_release || state_.selected.has_value() || !state_.manufacturer.empty();
  // The back button belongs to the page on show, so it is left alone while another page is
  // current.
  if (window_.current == std::optional<std::string>("showcase"))
    window_.set_back_enabled(state_.expanded || window_.has_history());
}

void PartsPage::on_enter() {
  ++entries;
  render();
}

// Unlike reset_filters(), this keeps the query. The actual catalog is set to the real one even in
// demo mode, where the shown data comes from the demo file.
void PartsPage::reload() {
  ++reloads;
  state_.selected.reset();
  state_.manufacturer.clear();
  stack_->setCurrentIndex(0);
  state_.actual = real_;
  try {
    if (state_.demo)
      state_.data =
          std::make_shared<const ShowcaseCatalog>(product_showcase::load(state_.demo_path, true));
    else
      state_.data = real_;
  } catch (const std::exception&) {
    // A demo file that fails to load leaves no data, so the list turns empty instead of keeping
    // old rows.
    state_.data.reset();
  }
  state_.limit = ds::PAGE_SIZE;
  state_.medicine_page = 0;
  render();
}

void PartsPage::set_section(const std::string& section) {
  state_.section = section;
  reset_filters();
}

// Stores the text without drawing; the caller has to call render().
void PartsPage::set_query_now(const QString& text) {
  query = text.toStdString();
}

ShowcasePartsTest::ShowcasePartsTest()
    : controller(fresh_settings(), folder / "desktop-settings.json"), window(controller) {
  Json settings = controller.settings();
  settings["role"] = "pharmacist";
  controller.adopt_settings(settings);
  window.settings_page()->hide();
  window.phrases_page()->hide();
  // Stands in for the browser: the prompt's title is recorded as the opened address even when
  // browser_works makes the answer a failure. Other prompts are answered with false.
  dm::prompts::set_hook([this](const dm::prompts::Prompt& prompt) -> QVariant {
    if (prompt.kind != dm::prompts::Kind::open_url) return false;
    opened << prompt.title;
    return browser_works;
  });
  page = new PartsPage(window, folder / "product-showcase.json");
  window.shown = page;
  // Must be set before show_catalog(), whose first render sets the back button only for the
  // current page.
  window.current = "showcase";
  window.layout()->addWidget(page);
  page->show_catalog(showcase_catalog());
}

ShowcasePartsTest::~ShowcasePartsTest() {
  // The hook captures this fixture, so it has to go before the fixture does. The development
  // override is cleared too, so that it does not leak into the next test.
  dm::prompts::set_hook({});
  app_paths::set_development_for_testing(std::nullopt);
}

}  // namespace velmora::testing
