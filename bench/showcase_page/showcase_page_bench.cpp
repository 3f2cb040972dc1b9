// showcase_page/first_page: the supplies list of a 100,000-product catalog
// drawn from scratch (the query through the whole catalog and its first 24
// cards); showcase_page/keystroke: one more typed character applied, as the
// search delay does it (the catalog filtered again and the cards rebuilt).
// showcase_page/directory: the manufacturer directory drawn again.
// The catalog reaches the page as a synced release, so no file is read.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QVBoxLayout>
#include <memory>
#include <string>

#include "foundation/app_paths.h"
#include "foundation/json.h"
#include "pages/desktop_showcase_page.h"
#include "pages/desktop_showcase_page_sync.h"
#include "showcase/product_showcase.h"

namespace {

using namespace velmora;
namespace dm = desktop_modern;

// The least of the controller and the window that the page reads.
class Controller : public dm::AppController {
 public:
  const Json& settings() const override { return settings_; }
  void adopt_settings(Json settings) override { settings_ = std::move(settings); }
  bool testing() const override { return true; }
  bool closed() const override { return false; }
  // The path lies under a folder that is not meant to exist, and persist() does nothing, so a run
  // neither picks up nor changes a user's settings.
  std::filesystem::path settings_path() const override { return path_; }
  std::optional<std::filesystem::path> explicit_settings_path() const override { return path_; }
  bool settings_load_failed() const override { return false; }
  void set_settings_load_failed(bool) override {}
  void ensure_settings_writable() const override {}
  void bind_settings(const Json&) override {}
  void persist(const Json&, bool) override {}
  void begin_shortcut_capture() override {}
  void end_shortcut_capture() override {}
  void disable_autocomplete() override {}
  dm::WindowServices* window() override { return nullptr; }
  bool autocomplete_enabled() const override { return false; }
  bool invoke(std::optional<std::string>, bool, bool) override { return false; }

  Json settings_ = {{"role", "pharmacist"}, {"font_scale", 100}};
  std::filesystem::path path_ = "/nonexistent/velmora-bench/desktop-settings.json";
};

// A real widget, so that the page can be laid out and shown inside it, with the window services
// reduced to fixed answers. It holds the controller by value, so the reference from controller()
// is valid as long as the window is.
class Window : public QWidget, public dm::WindowServices {
 public:
  QWidget& widget() override { return *this; }
  dm::AppController& controller() override { return controller_; }
  dm::SettingsPage* settings_page() override { return nullptr; }
  dm::PhrasesPage* phrases_page() override { return nullptr; }
  // The interface wants a reference and there is no Preferences object to refer to, so a page that
  // starts to call this ends the program at once instead of running on invented data.
  pharmacy_workflow::Preferences& preferences() override { std::abort(); }
  void set_preferences(pharmacy_workflow::Preferences) override {}
  void feedback(const QString&, bool) override {}
  bool confirm(const QString&, const QString&) override { return false; }
  void copy_text(const QString&) override {}
  bool has_unsaved_work() override { return false; }
  void refresh_status() override {}
  void apply_font() override {}
  void sync_role() override {}
  // Drops the job: neither the work nor the done callback is ever run. The catalog therefore has
  // to reach the page through publish(), as Shop does it.
  void submit(const std::string&, dm::JobPool::Work, dm::JobPool::Done) override {}
  int invalidate(const std::string&) override { return 0; }
  void open_url(const QString&) override {}
  void supply_query(const QString&) override {}
  void prepare_phrase(int, const QString&) override {}
  void go_back() override {}
  std::optional<std::string> current_page() const override { return "showcase"; }
  bool has_history() const override { return false; }
  void set_back_enabled(bool) override {}
  void show_mode_notice() override {}
  void shut_down() override {}
  void navigate(const std::string&, bool) override {}
  void change_role(const std::string&) override {}
  QWidget* hosted_page(const std::string&) override { return nullptr; }

  Controller controller_;
};

// Picked by n % 10, while odd n are medicines, so supplies only get the entries at even positions.
// "니트릴 장갑" at position 0 belongs to every tenth product, always a supply, which is what
// BM_Keystroke searches for.
const char* const NAMES[] = {"니트릴 장갑", "멸균 거즈", "알코올 솜", "약포지", "주사기",
                             "체온계",      "마스크",    "붕대",      "반창고", "소독용 에탄올"};

// 100,000 products of 1,000 companies, half supplies and half medicines.
std::shared_ptr<const ShowcaseCatalog> largest_catalog() {
  Json companies = Json::array(), products = Json::array();
  for (int c = 0; c < 1000; ++c)
    companies.push_back({{"id", "company-" + std::to_string(c)},
                         {"kind", "both"},
                         {"name", "제약회사 " + std::to_string(c)}});
  const auto& supplies = *product_showcase::section_categories("supplies");
  // The count is taken from the gate's own limit, so the benchmark follows when that limit
  // changes.
  for (int n = 0; n < static_cast<int>(product_showcase::MAX_PRODUCTS); ++n) {
    // Odd n are medicines. For n = 15 the row is "체온계 15", made by company-15, supplied by
    // company-2 (15 / 7 = 2), not sponsored (15 % 13 = 2), with item code 200000015. As n % 1000
    // keeps the parity of n, medicines have only odd-numbered companies as manufacturers.
    const bool medicine = n % 2 == 1;
    const std::string id = "product-" + std::to_string(n);
    Json row = {{"id", id},
                {"status", "published"},
                {"name", std::string(NAMES[n % 10]) + " " + std::to_string(n)},
                {"manufacturer", "company-" + std::to_string(n % 1000)},
                {"supplier", "company-" + std::to_string((n / 7) % 1000)},
                {"section", medicine ? "medicines" : "supplies"},
                {"category", medicine ? "해열·진통" : supplies[n % supplies.size()]},
                {"audience", "both"},
                {"classification", medicine ? "otc" : "ordinary"},
                {"sponsored", n % 13 == 0},
                {"sponsor", "광고주"},
                {"summary", "진료실과 약국에서 쓰는 제품 " + std::to_string(n)},
                {"specification", "규격 " + std::to_string(n % 50)},
                {"pack", "100개"},
                {"verified", "2025-01-10"},
                {"expires", "2099-12-31"},
                {"url", "https://shop.velmora-mall.co.kr/" + id},
                {"source_url", "https://www.velmora-mall.co.kr/info/" + id},
                {"reviewed", true},
                {"review_note", "자료 사용 허락 확인"}};
    // Only medicines get this block. Adding n to a nine-digit base keeps the item codes unique and
    // of equal length.
    if (medicine)
      row["medicine"] = {{"item_code", std::to_string(200000000 + n)},
                         {"ingredient", "아세트아미노펜"},
                         {"strength", "500밀리그램"},
                         {"form", "정제"}};
    products.push_back(std::move(row));
  }
  // Both hosts used in the rows' url and source_url are listed in allowed_hosts; change them
  // together.
  Json catalog = {{"schema", 1},
                  {"demo", false},
                  {"updated", "2025-01-15"},
                  {"allowed_hosts", {"shop.velmora-mall.co.kr", "www.velmora-mall.co.kr"}},
                  {"companies", companies},
                  {"products", products},
                  {"stores", Json::array()}};
  // The catalog passes through validate() like any other document, and is shared as const so that
  // the snapshot can hold it without a copy of the products.
  return std::make_shared<const ShowcaseCatalog>(product_showcase::validate(catalog));
}

// One window with the page inside it, used by all the benchmarks here. Adding the page to the
// window's layout makes the window its Qt parent, so the page is destroyed with the window and
// must not be deleted separately.
struct Shop {
  Window window;
  desktop_showcase::ShowcaseSync* sync;
  desktop_showcase::ShowcasePage* page;

  Shop() {
    auto* column = new QVBoxLayout(&window);
    sync = &desktop_showcase::ShowcaseSync::of(window);
    page = new desktop_showcase::ShowcasePage(window, sync);
    column->addWidget(page);
    window.resize(1300, 820);
    window.show();
    desktop_showcase::ShowcaseSnapshot snapshot;
    snapshot.manifest = {{"available", true}};
    snapshot.data = largest_catalog();
    // The page was built with this same sync object, and the catalog is published before
    // on_enter(), so it is available when the page is entered. The closing settle() keeps this
    // first drawing out of the measurements.
    sync->publish(std::move(snapshot));
    page->on_enter();
    settle();
  }

  // processEvents() does not deliver deferred deletions by itself when no event loop is running,
  // so they are sent explicitly. Without that, cards replaced by each redraw would pile up; with
  // it, destroying them counts in the measured time.
  static void settle() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
  }
};

// Made on first use and ended before the application object.
std::unique_ptr<Shop> made;
// Building the catalog is slow and a widget needs the application object, so the shop is made on
// the first call. Benchmarks call this before their timing loop, which keeps the building out of
// the results.
Shop& shop() {
  if (!made) made = std::make_unique<Shop>();
  return *made;
}

void BM_FirstPage(benchmark::State& state) {
  Shop& s = shop();
  for (auto _ : state) {
    s.page->reload();  // the catalog stays with the sync; the list is drawn anew
    Shop::settle();
  }
  state.counters["cards"] = static_cast<double>(s.page->tiles.size());
}
// Registered ahead of the keystroke benchmark, which leaves its last text in the shared query
// field; this one sets no query of its own.
BENCHMARK(BM_FirstPage)->Name("showcase_page/first_page")->Unit(benchmark::kMillisecond);

void BM_Keystroke(benchmark::State& state) {
  Shop& s = shop();
  // Successive prefixes of "니트릴 장갑", so each one matches the names of the 10,000 supplies whose
  // number ends in 0. After the fifth the cycle returns to "니", so no query is applied twice in a
  // row.
  const QString typed[] = {"니", "니트", "니트릴", "니트릴 ", "니트릴 장"};
  std::size_t n = 0;
  for (auto _ : state) {
    s.page->query->setText(typed[n++ % 5]);
    // Called directly, so that the filtering runs at once and the search delay is not part of the
    // time.
    s.page->filters_changed();  // what the search delay runs
    Shop::settle();
  }
  state.counters["cards"] = static_cast<double>(s.page->tiles.size());
}
BENCHMARK(BM_Keystroke)->Name("showcase_page/keystroke")->Unit(benchmark::kMillisecond);

// The medicines section's manufacturer directory: 50,000 rows grouped into
// 1,000 manufacturers, 24 cards.
void BM_Directory(benchmark::State& state) {
  Shop& s = shop();
  // The change of section happens before the loop, so only the redrawing is timed.
  s.page->set_section("medicines");
  for (auto _ : state) {
    s.page->render();
    Shop::settle();
  }
  state.counters["cards"] = static_cast<double>(s.page->tiles.size());
  // The shop is shared and a benchmark function may be run more than once, so the section the
  // other benchmarks measure is put back.
  s.page->set_section("supplies");
}
BENCHMARK(BM_Directory)->Name("showcase_page/directory")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Qt chooses its platform plugin while QApplication is constructed, so this has to be set before
  // that.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // The icons and pictures are in the build's program folder, not beside
  // the benchmark.
  velmora::app_paths::set_root_for_testing(VELMORA_PROGRAM_DIR);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // The shop is a global and would otherwise be destroyed after main returns, when the local
  // QApplication is already gone; widgets have to be destroyed before it.
  made.reset();
  return 0;
}
