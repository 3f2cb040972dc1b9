// The page's inner levels (manufacturer directory, detail article, release
// preview), saved products, seller and store links, and the responsive
// layout. Every address the page opens passes the catalog's link check.
#include <QDesktopServices>
#include <QScrollBar>
#include <QUrl>

#include "foundation/app_paths.h"
#include "foundation/errors.h"
#include "pages/desktop_showcase_page.h"
#include "pages/desktop_showcase_page_parts.h"
#include "pages/desktop_showcase_page_soon.h"
#include "qt/kit/desktop_modern_kit.h"
#include "showcase/showcase_medicines.h"
#include "window/desktop_modern_prompts.h"

namespace velmora::desktop_showcase {
namespace {

QString q(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

void set_direction(QBoxLayout* row, bool vertical) {
  row->setDirection(vertical ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
}

product_showcase::HostSet hosts_of(const ShowcaseCatalog& catalog) {
  return {catalog.allowed_hosts.begin(), catalog.allowed_hosts.end()};
}

bool same_store(const ShowcaseStore& a, const ShowcaseStore& b) {
  return a.name == b.name && a.description == b.description && a.url == b.url &&
         a.audience == b.audience && a.verified == b.verified;
}

}  // namespace

void ShowcasePage::set_medicine_view(const std::string& view) {
  medicine_view = view;
  manufacturer.clear();
  medicine_page = 0;
  selected.reset();
  stack->setCurrentIndex(0);
  render();
}

void ShowcasePage::find_ingredient() {
  if (!selected) return;
  const QString ingredient = q(selected->medicine.ingredient);
  if (ingredient.isEmpty() || ingredient.toStdU32String().size() > 120) return;
  reset_filters();
  query->setText(ingredient);
  debounce->stop();
  set_medicine_view("products");
}

void ShowcasePage::choose_manufacturer(const std::string& key) {
  if (!data || !data->company(key)) return;
  manufacturer = key;
  limit = PAGE_SIZE;
  medicine_page = 0;
  render();
  list_scroll->verticalScrollBar()->setValue(0);
}

void ShowcasePage::clear_manufacturer() {
  manufacturer.clear();
  limit = PAGE_SIZE;
  medicine_page = 0;
  render();
}

void ShowcasePage::show_product(const ShowcaseProduct* row) {
  if (row == nullptr || row->id.empty()) return;
  const ShowcaseProduct* listed = nullptr;
  for (const ShowcaseProduct* each : matches())
    if (each->id == row->id) {
      listed = each;
      break;
    }
  if (listed == nullptr) return;
  selected = *listed;
  const ShowcaseProduct& shown = *selected;
  const bool advert = shown.sponsored && !demo;
  detail_badge->setText(demo ? "미리보기" : advert ? "광고" : "상품 정보");
  detail_title->setText(q(shown.name));
  while (QLayoutItem* item = detail_picture_layout->takeAt(0)) {
    if (QWidget* widget = item->widget()) widget->deleteLater();
    delete item;
  }
  std::function<void()> action;
  if (can_open_product(shown)) action = [this] { open_selected(); };
  detail_picture_layout->addWidget(product_picture(shown, true, std::move(action), photos));
  detail_maker->setText("제조사  " + q(shown.manufacturer_name));
  detail_supplier->setText("판매처  " + q(shown.supplier_name));
  detail_summary->setText(q(shown.summary));
  // A medicine's entries already name its specification and pack.
  detail_specs->setText(shown.section == "medicines"
                            ? q(showcase_medicines::details(shown))
                            : q(shown.specification) + "\n포장  " + q(shown.pack));
  detail_price->setText(shown.price_text.empty() ? "가격은 판매처에서 확인" : q(shown.price_text));
  detail_sponsor->setText(advert ? "광고 · " + q(shown.sponsor) : QString());
  detail_sponsor->setVisible(advert);
  detail_date->setText("정보 확인일  " + q(shown.verified));
  external->setEnabled(can_open_product(shown));
  source_button->setVisible(!demo && !shown.source_url.empty());
  ingredient_button->setVisible(shown.section == "medicines" &&
                                !shown.medicine.ingredient.empty());
  stack->setCurrentIndex(1);
  detail_scroll->verticalScrollBar()->setValue(0);
  refresh_bookmark();
  sync_back();
  refresh_heading();
}

void ShowcasePage::back_to_list() {
  if (previewing_release) {
    previewing_release = false;
    stack->setCurrentIndex(0);
    sync_back();
    on_enter();
  } else if (selected) {
    selected.reset();
    stack->setCurrentIndex(0);
    sync_back();
    refresh_heading();
  } else {
    clear_manufacturer();
  }
}

void ShowcasePage::refresh_bookmark() {
  if (!selected) return;
  bookmark->setText(preferences->saved().contains(selected->id) ? "관심 제품 해제"
                                                                : "관심 제품 저장");
}

void ShowcasePage::toggle_saved(const ShowcaseProduct* row) {
  if (row == nullptr || row->id.empty()) return;
  const std::string id = row->id;  // render may release the card that holds row
  try {
    const bool now = preferences->toggle(id);
    render();
    refresh_bookmark();
    window.feedback(now ? "관심 제품에 저장했습니다." : "관심 제품에서 해제했습니다.");
  } catch (const OsError&) {
    window.feedback("관심 제품을 저장하지 못했습니다. 기존 저장 목록은 보존했습니다.", true);
    render();
    refresh_bookmark();
  } catch (const ValueError&) {
    window.feedback("관심 제품을 저장하지 못했습니다. 기존 저장 목록은 보존했습니다.", true);
    render();
    refresh_bookmark();
  }
}

void ShowcasePage::render_stores() {
  while (QLayoutItem* item = stores_column->takeAt(0)) {
    if (QWidget* widget = item->widget()) widget->deleteLater();
    delete item;
  }
  stores_column->addWidget(readable("판매처 바로가기", "sectionTitle"));
  stores_column->addWidget(readable(
      "공개 홈페이지 링크입니다. 현재 제휴 광고가 아니며, 별도 회원 가입이 필요할 수 있습니다."));
  int offered = 0;
  if (actual) {
    auto keep = actual;
    for (const ShowcaseStore& store : actual->stores) {
      if (store.audience != role && store.audience != "both") continue;
      const ShowcaseStore* kept = &store;
      stores_column->addWidget(desktop_modern::button(
          q(store.name) + " ↗", [this, keep, kept] { open_store(*kept); }, "quiet",
          "external"));
      stores_column->addWidget(readable(q(store.description)));
      ++offered;
    }
  }
  stores_panel->setVisible(section == "supplies" && offered > 0);
}

void ShowcasePage::open_selected() {
  if (selected) open_product(*selected);
}

bool ShowcasePage::can_open_product(const ShowcaseProduct& row) const {
  if (demo) return false;  // the example seller page belongs to the development views
  return data && !product_showcase::safe_url(row.url, hosts_of(*data)).empty();
}

bool ShowcasePage::known_link(const ShowcaseProduct& row) const {
  if (!data) return false;
  for (const auto& [key, labels] : product_showcase::categories()) {
    product_showcase::Filters filters;
    filters.section = key;
    filters.role = role;
    for (const ShowcaseProduct* each : product_showcase::find(*data, filters))
      if (each->id == row.id && each->url == row.url) return true;
  }
  return false;
}

void ShowcasePage::open_product(const ShowcaseProduct& row) {
  if (row.id.empty() || !can_open_product(row) || !known_link(row)) return;
  open_external(row.url);
}

void ShowcasePage::open_source() {
  if (selected && !demo) open_external(selected->source_url);
}

void ShowcasePage::open_external(const std::string& url) {
  if (!data || demo || url.empty()) return;
  bool known = false;
  for (const auto& [key, labels] : product_showcase::categories()) {
    product_showcase::Filters filters;
    filters.section = key;
    filters.role = role;
    for (const ShowcaseProduct* each : product_showcase::find(*data, filters))
      known = known || each->url == url || each->source_url == url;
  }
  if (!known || product_showcase::safe_url(url, hosts_of(*data)).empty()) return;
  launch(url);
}

void ShowcasePage::open_store(const ShowcaseStore& store) {
  if (!data) return;
  const bool listed = std::any_of(data->stores.begin(), data->stores.end(),
                                  [&](const ShowcaseStore& each) { return same_store(each, store); });
  if (!listed || product_showcase::safe_url(store.url, hosts_of(*data)).empty()) return;
  launch(store.url);
}

void ShowcasePage::launch(const std::string& url) {
  if (!desktop_modern::prompts::open_url(QUrl(q(url), QUrl::StrictMode)))
    window.feedback("브라우저를 열지 못했습니다. 기본 브라우저 설정을 확인해 주세요.");
}

void ShowcasePage::refresh_heading() {
  title->hide();
  subtitle->hide();
}

void ShowcasePage::show_release_preview() {
  if (!app_paths::development() || release_open()) return;
  if (!release_preview) {
    release_preview = new ShowcaseComingSoonPage(window, [this] { back_to_list(); });
    release_preview->home_button->setText("쇼핑몰로 돌아가기");
    stack->addWidget(release_preview);
  }
  previewing_release = true;
  stack->setCurrentWidget(release_preview);
  release_preview->adapt(window.widget().height() < 780);
  sync_back();
}

void ShowcasePage::toggle_demo() {
  if (!app_paths::development()) return;
  demo = !demo;
  if (!demo) demo_path = product_showcase::demo_file();
  preferences = std::make_unique<product_showcase::Preferences>(
      demo ? preferences_path.parent_path() / "product-showcase-demo.json" : preferences_path);
  demo_notice->setText(demo ? "개발 미리보기 · 예시 상품입니다."
                            : "개발 미리보기 · 배포용 쇼핑몰은 잠겨 있습니다.");
  example_button->setText(demo ? "실제 상품 목록 보기" : "예시 상품 보기");
  reset_filters();
  reload();
}

bool ShowcasePage::narrow() const {
  return window.widget().width() < 1000 || font_scale() >= 120;
}

void ShowcasePage::adapt(bool is_compact) {
  compact = is_compact;
  refresh_heading();
  if (release_preview) release_preview->adapt(is_compact);
  const bool supplies = section == "supplies";
  filter_toggle->setVisible(compact && supplies);
  filter_fields->setVisible(supplies && (!compact || filters_open));
  const bool stacked = narrow();
  for (QBoxLayout* row : {dev_row, filter_row, medicine_filter_row, medicine_views, detail_actions})
    set_direction(row, stacked);
  const int width = window.widget().width();
  set_direction(tabs, width < 760 && font_scale() >= 120);
  const int count = stacked || width < 1250 ? 1 : 2;
  if (count != columns) {
    columns = count;
    arrange();
  }
}

}  // namespace velmora::desktop_showcase
