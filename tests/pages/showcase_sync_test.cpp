// The showcase page fed by the window's catalog sync: a synced open release
// replaces the built-in catalog in place, a closed one falls back to it, and
// closing the page or the window while a sync runs on the job pool neither
// crashes nor paints late. Also the program's own page makers.
#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "foundation/app_paths.h"
#include "launcher/app/desktop_run.h"
#include "pages/desktop_showcase_page_sync.h"
#include "pages/desktop_showcase_soon.h"
#include "qt/edition_pages.h"
#include "tests/pages/showcase_fixture.h"
#include "tests/showcase/shop_service.h"

namespace velmora::testing {
namespace {

using desktop_showcase::ShowcasePage;
using desktop_showcase::ShowcaseSync;

showcase_updates::ShowcaseSnapshot snapshot_of(const Json& catalog, bool available) {
  showcase_updates::ShowcaseSnapshot snapshot;
  snapshot.manifest = {{"available", available}, {"sequence", 8}};
  if (available)
    snapshot.data = std::make_shared<const ShowcaseCatalog>(product_showcase::validate(catalog));
  return snapshot;
}

// Holds every service answer until opened.
class Gate {
 public:
  void wait() {
    std::unique_lock lock(mutex_);
    ++waiting_;
    changed_.notify_all();
    changed_.wait(lock, [this] { return open_; });
  }
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  bool someone_waits(std::chrono::seconds limit = std::chrono::seconds(10)) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [this] { return waiting_ > 0; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int waiting_ = 0;
  bool open_ = false;
};

// A transport that says when the sync's work has let it go: the worker of a
// closed window then touches nothing more of the test.
class Released {
 public:
  void mark() {
    std::lock_guard lock(mutex_);
    done_ = true;
    changed_.notify_all();
  }
  bool wait(std::chrono::seconds limit = std::chrono::seconds(20)) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [this] { return done_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool done_ = false;
};

class TellingSource : public showcase_updates::Source {
 public:
  TellingSource(std::shared_ptr<const showcase_updates::Source> inner,
                std::shared_ptr<Released> released)
      : inner_(std::move(inner)), released_(std::move(released)) {}
  ~TellingSource() override { released_->mark(); }
  std::optional<std::string> get(std::string_view path, std::size_t maximum,
                                 std::string_view etag) const override {
    return inner_->get(path, maximum, etag);
  }

 private:
  std::shared_ptr<const showcase_updates::Source> inner_;
  std::shared_ptr<Released> released_;
};

class ShowcaseSyncTest : public ShowcasePageTest {
 protected:
  ShowcaseSyncTest() : sync(ShowcaseSync::of(window)) { make_synced_page(); }

  void make_synced_page() {
    delete page;
    page = new ShowcasePage(window, &sync);
    page->catalog_path = folder / "product-showcase-catalog.json";
    window.layout()->addWidget(page);
    window.shown = page;
  }

  std::shared_ptr<const showcase_updates::Source> transport() const {
    return std::make_shared<showcase_updates::Transport>(
        std::string("https://") + ShopService::HOST, service.routing());
  }

  showcase_updates::UpdateOptions options() const { return {.state = folder / "shop-content"}; }

  ShopService service;
  ShowcaseSync& sync;
};

TEST_F(ShowcaseSyncTest, WithoutSnapshotTheBuiltInCatalogAndTheBuildSwitch) {
  page->on_enter();
  EXPECT_EQ(page->release_open(), product_showcase::AVAILABLE);
  EXPECT_EQ(page->actual, page->data);
  EXPECT_EQ(page->tiles.size(), 24u);
}

TEST_F(ShowcaseSyncTest, AnOpenReleaseReplacesTheCatalogAndKeepsTheReader) {
  page->on_enter();
  page->set_section("medicines");
  page->choose_manufacturer("maker-1");
  page->show_product(page->matches()[2]);
  ASSERT_EQ(page->selected->id, "medicine-1-2");

  sync.publish(snapshot_of(shop_catalog({10, 3, 4}), true));
  EXPECT_TRUE(page->release_open());
  EXPECT_EQ(page->data, sync.snapshot()->data);
  EXPECT_EQ(page->previews->demo_notice->text(), "개발 미리보기 · 서버의 실제 상품 목록입니다.");
  EXPECT_EQ(page->manufacturer, "maker-1");
  ASSERT_TRUE(page->selected);
  EXPECT_EQ(page->selected->id, "medicine-1-2");
  EXPECT_EQ(page->stack().currentIndex(), 1);

  // The new release drops that maker: back to the directory, list view.
  sync.publish(snapshot_of(shop_catalog({10, 1, 4}), true));
  EXPECT_TRUE(page->manufacturer.empty());
  EXPECT_FALSE(page->selected);
  EXPECT_EQ(page->stack().currentIndex(), 0);
  EXPECT_EQ(page->columns, 1);

  // A closed release falls back to the built-in catalog.
  sync.publish(snapshot_of(Json(), false));
  EXPECT_FALSE(page->release_open());
  EXPECT_EQ(page->previews->demo_notice->text(), "개발 미리보기 · 배포용 쇼핑몰은 잠겨 있습니다.");
  EXPECT_NE(page->data, nullptr);
  EXPECT_NE(page->data, sync.snapshot()->data);
}

TEST_F(ShowcaseSyncTest, RefreshKeepsTheLimitAndTheScrollPosition) {
  make_page(shop_catalog({80, 1, 1}));
  make_synced_page();
  size(1200, 820);
  window.show();
  page->on_enter();
  page->show_more();
  page->show_more();
  ASSERT_EQ(page->tiles.size(), 72u);
  QApplication::processEvents();
  page->list_scroll().verticalScrollBar()->setValue(900);
  const int position = page->list_scroll().verticalScrollBar()->value();
  sync.publish(snapshot_of(shop_catalog({80, 1, 1}), true));
  EXPECT_EQ(page->limit, 72);
  EXPECT_EQ(page->tiles.size(), 72u);
  EXPECT_EQ(page->list_scroll().verticalScrollBar()->value(), position);
}

TEST_F(ShowcaseSyncTest, ASyncOnTheJobPoolRefreshesThePage) {
  const Release release = plain_release(7);
  service.publish(release);
  page->on_enter();
  const auto built_in = page->data;
  sync.start(options(), transport());
  EXPECT_TRUE(sync.running());
  window.finish_jobs();
  EXPECT_FALSE(sync.running());
  EXPECT_EQ(sync.failure(), "");
  ASSERT_TRUE(sync.snapshot());
  EXPECT_TRUE(page->release_open());
  EXPECT_EQ(page->actual, sync.snapshot()->data);
  EXPECT_NE(page->actual, built_in);
}

TEST_F(ShowcaseSyncTest, ClosingThePageWhileASyncRunsPaintsNothingLate) {
  service.publish(plain_release(7));
  // Shared with the server's thread, which may still call the hook later.
  auto gate = std::make_shared<Gate>();
  service.before_answer([gate](const ServerRequest&) { gate->wait(); });
  page->on_enter();
  sync.start(options(), transport());
  ASSERT_TRUE(gate->someone_waits());
  delete page;
  page = nullptr;
  gate->open();
  window.finish_jobs();
  ASSERT_TRUE(sync.snapshot());  // the sync finished; nobody was told
  EXPECT_FALSE(sync.changed);
}

TEST(ShowcaseSyncWindow, ClosingTheWindowWhileASyncRunsIsSafe) {
  Sandbox sandbox;
  TempDir folder;
  ShopService service;
  service.publish(plain_release(7));
  // Shared with the server's thread, which may still call the hook later.
  auto gate = std::make_shared<Gate>();
  service.before_answer([gate](const ServerRequest&) { gate->wait(); });
  FakeController controller(fresh_settings(), folder / "desktop-settings.json");
  auto window = std::make_unique<FakeWindow>(controller, folder / "pharmacy-workspace.json");
  write_file(folder / "catalog.json", shop_catalog().dump());
  auto* page = new ShowcasePage(*window, &ShowcaseSync::of(*window));
  page->catalog_path = folder / "catalog.json";
  window->layout()->addWidget(page);
  window->current = "showcase";
  page->on_enter();
  auto released = std::make_shared<Released>();
  ShowcaseSync::of(*window).start(
      {.state = folder / "shop-content"},
      std::make_shared<TellingSource>(
          std::make_shared<showcase_updates::Transport>(std::string("https://") + ShopService::HOST,
                                                        service.routing()),
          released));
  ASSERT_TRUE(gate->someone_waits());
  window->shut_down();
  window.reset();  // the page, the sync and the pool go with it
  gate->open();
  // The orphaned work ends on its own; the service must outlive it.
  EXPECT_TRUE(released->wait());
  QApplication::processEvents();
}

// The makers the program installs before it builds its window.
TEST(ShowcaseMakers, TheProgramsShopPageIsTheComingSoonPageUnlessOpen) {
  Sandbox sandbox;
  TempDir folder;
  FakeController controller(fresh_settings(), folder / "desktop-settings.json");
  FakeWindow window(controller, folder / "pharmacy-workspace.json");
  app_entry::install_pages();

  app_paths::set_development_for_testing(false);
  std::unique_ptr<QWidget> closed(edition_pages::shop_page(window));
  auto* soon = dynamic_cast<desktop_showcase::ShowcaseComingSoonPage*>(closed.get());
  ASSERT_NE(soon, nullptr);
  EXPECT_EQ(soon->property("showcase_state").toString(), "coming-soon");

  app_paths::set_development_for_testing(true);
  std::unique_ptr<QWidget> open(edition_pages::shop_page(window));
  app_paths::set_development_for_testing(std::nullopt);
  auto* shop = dynamic_cast<ShowcasePage*>(open.get());
  ASSERT_NE(shop, nullptr);
  ShowcaseSync& sync = ShowcaseSync::of(window);
  EXPECT_EQ(shop->showcase_sync, &sync);
  // No service address in a test: the sync fails off the UI thread.
  window.finish_jobs();
  EXPECT_FALSE(sync.running());
  EXPECT_FALSE(sync.failure().empty());
  edition_pages::install_page_makers({});
}

}  // namespace
}  // namespace velmora::testing
