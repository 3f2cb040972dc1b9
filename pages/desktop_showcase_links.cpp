/*
 * Decides which links may reach the browser and builds the store buttons. A product or source link
 * must still be listed for the role and pass checked before launch runs; a store link goes through
 * stores_catalog and same_store instead. Both are looked up again at click time, because the
 * catalog may have been replaced since the button was drawn. In demo mode a product leads to a
 * local page written on demand, while stores still come from the real catalog if there is one.
 */
#include "pages/desktop_showcase_links.h"

#include <QUrl>

#include "foundation/app_paths.h"
#include "foundation/errors.h"
#include "foundation/secure_crypto.h"
#include "pages/desktop_showcase_masthead.h"
#include "qt/kit/desktop_modern_kit.h"
#include "qt/qt_paths.h"
#include "showcase/product_showcase_constants.h"
#include "showcase/product_showcase_fields.h"
#include "window/desktop_modern_prompts.h"

namespace velmora::desktop_showcase {
namespace fs = std::filesystem;
namespace dm = desktop_modern;
namespace {

// Callers take an empty result as a refusal, and launch the returned text rather than the one they
// passed in.
std::string checked(const std::string& url, const ShowcaseCatalog& catalog) {
  const product_showcase::HostSet hosts(catalog.allowed_hosts.begin(), catalog.allowed_hosts.end());
  return product_showcase::safe_url(Json(url), hosts);
}

// A button drawn before a reload opens nothing if its store has since changed in one of these
// fields, even just the description.
bool same_store(const ShowcaseStore& a, const ShowcaseStore& b) {
  return a.name == b.name && a.description == b.description && a.url == b.url &&
         a.audience == b.audience && a.verified == b.verified;
}

// equivalent reports false when a path can't be examined, such as a missing file, so the paths are
// then compared as text: /a/x/../b and /a/b count as the same.
bool same_file(const fs::path& a, const fs::path& b) {
  std::error_code error;
  if (fs::equivalent(a, b, error)) return true;
  return fs::absolute(a).lexically_normal() == fs::absolute(b).lexically_normal();
}

// Plain text for the example page; the page holds no catalog text.
constexpr std::string_view SELLER_PAGE = R"(<!doctype html>
<html lang="ko"><head><meta charset="utf-8">
<meta http-equiv="Content-Security-Policy" content="default-src 'none'; style-src 'unsafe-inline'">
<title>예시 판매처</title>
<style>body{font-family:sans-serif;max-width:720px;margin:40px auto;color:#2c2c26}
.note{background:#f3ecdd;border:1px solid #b8a581;padding:12px}</style></head>
<body><p class="note">개발 미리보기 · 예시 판매처 화면입니다. 실제 주문·결제는 되지 않습니다.</p>
<h1>예시 판매처</h1><p>판매처의 상품 페이지가 이 자리에 열립니다.</p></body></html>
)";

}  // namespace

std::vector<const ShowcaseProduct*> listed_rows(const ShowcaseCatalog* catalog,
                                                const std::string& role) {
  std::vector<const ShowcaseProduct*> rows;
  if (!catalog) return rows;
  // Only section and role are set, so the other filters keep their defaults. The pointers lead
  // into the catalog and must not outlive it.
  for (const auto& [section, labels] : product_showcase::categories()) {
    product_showcase::Filters filters;
    filters.section = section;
    filters.role = role;
    auto found = product_showcase::find(*catalog, filters);
    rows.insert(rows.end(), found.begin(), found.end());
  }
  return rows;
}

const ShowcaseCatalog* stores_catalog(const ShowcaseState& state) {
  return state.actual ? state.actual.get() : state.data.get();
}

bool can_open_product(const ShowcaseState& state, const ShowcaseProduct& row) {
  // A demo product is judged by build, file and id; its own link isn't checked, since a local page
  // is opened in its place.
  if (state.demo)
    return app_paths::development() &&
           same_file(state.demo_path, product_showcase::example_file()) &&
           row.id == EXAMPLE_PRODUCT;
  return state.data && !checked(row.url, *state.data).empty();
}

fs::path seller_page() {
  if (!app_paths::development()) throw ValueError("개발 미리보기에서만 쓰는 화면입니다.");
  const fs::path path = app_paths::config() / "showcase-example-seller.html";
  secure_crypto::atomic_write(path, SELLER_PAGE);
  return path;
}

// The qualified name is needed: inside the class the plain name finds this one-argument member,
// not the free function.
bool ShowcaseLinks::can_open_product(const ShowcaseProduct& row) const {
  return desktop_showcase::can_open_product(host_.state(), row);
}

void ShowcaseLinks::open_product(const ShowcaseProduct& row) {
  ShowcaseState& state = host_.state();
  if (row.id.empty() || !can_open_product(row)) return;
  // A record kept from before a reload opens nothing once the catalog no
  // longer lists it with the same link.
  bool listed = false;
  for (const ShowcaseProduct* known : listed_rows(state.data.get(), state.role))
    if (known->id == row.id && known->url == row.url) listed = true;
  if (!listed) return;
  if (state.demo) {
    QString uri;
    try {
      uri = QUrl::fromLocalFile(qt_paths::to_qstring(seller_page())).toString();
    } catch (const OsError&) {
    } catch (const ValueError&) {
    }
    if (uri.isEmpty()) {
      host_.services().feedback("예시 판매처 화면을 준비하지 못했습니다.");
      return;
    }
    launch(uri);
    return;
  }
  // open_external looks up and checks the link once more and launches the checked text, not
  // row.url itself.
  open_external(row.url);
}

void ShowcaseLinks::open_selected() {
  if (host_.state().selected) open_product(*host_.state().selected);
}

void ShowcaseLinks::open_source() {
  const ShowcaseState& state = host_.state();
  if (state.selected && !state.demo) open_external(state.selected->source_url);
}

void ShowcaseLinks::open_external(const std::string& url) {
  const ShowcaseState& state = host_.state();
  if (!state.data || state.demo || url.empty()) return;
  bool known = false;
  for (const ShowcaseProduct* row : listed_rows(state.data.get(), state.role))
    if (row->url == url || row->source_url == url) known = true;
  if (!known) return;
  const std::string safe = checked(url, *state.data);
  if (safe.empty()) return;
  launch(QString::fromStdString(safe));
}

void ShowcaseLinks::open_store(const ShowcaseStore& store) {
  const ShowcaseCatalog* catalog = stores_catalog(host_.state());
  if (!catalog) return;
  bool member = false;
  for (const ShowcaseStore& known : catalog->stores)
    if (same_store(known, store)) member = true;
  if (!member) return;
  const std::string safe = checked(store.url, *catalog);
  if (safe.empty()) return;
  launch(QString::fromStdString(safe));
}

void ShowcaseLinks::render_stores(QBoxLayout* column, QWidget* panel) {
  // takeAt hands over the layout item but not its widget, so the two are freed separately.
  // deleteLater waits for the event loop, so a button isn't destroyed in the middle of its own
  // click.
  while (QLayoutItem* item = column->takeAt(0)) {
    if (QWidget* widget = item->widget()) widget->deleteLater();
    delete item;
  }
  column->addWidget(readable("판매처 바로가기", "sectionTitle"));
  column->addWidget(readable(
      "공개 홈페이지 링크입니다. 현재 제휴 광고가 아니며, 별도 회원 가입이 필요할 수 있습니다."));
  const ShowcaseState& state = host_.state();
  const ShowcaseCatalog* catalog = stores_catalog(state);
  int offered = 0;
  if (catalog) {
    for (const ShowcaseStore& store : catalog->stores) {
      if (store.audience != state.role && store.audience != "both") continue;
      // The button keeps its own copy of the store, as the catalog may be gone by the time it is
      // clicked.
      column->addWidget(dm::button(
          QString::fromStdString(store.name) + " ↗", [this, store] { open_store(store); }, "quiet",
          "external"));
      column->addWidget(readable(QString::fromStdString(store.description)));
      ++offered;
    }
  }
  if (panel) panel->setVisible(state.section == "supplies" && offered > 0);
}

void ShowcaseLinks::launch(const QString& url) {
  // Strict: the checked text is opened as it stands, never "repaired".
  if (!dm::prompts::open_url(QUrl(url, QUrl::StrictMode)))
    host_.services().feedback("브라우저를 열지 못했습니다. 기본 브라우저 설정을 확인해 주세요.");
}

}  // namespace velmora::desktop_showcase
