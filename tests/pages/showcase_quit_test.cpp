// Quitting the program while its showcase workers are busy: a sync that is
// verifying a large stored catalog, and a photo download that the service
// holds back. The program's entry returns with every such worker ended, so
// nothing they use is torn down under them at exit (the sanitizers watch).
#include <QApplication>
#include <QDeadlineTimer>
#include <QTimer>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>

#include "foundation/app_paths.h"
#include "foundation/secure_store.h"
#include "knowledge/knowledge_client_settings.h"
#include "launcher/app/desktop_run.h"
#include "pages/desktop_showcase_page.h"
#include "pages/desktop_showcase_picture.h"
#include "qt/edition_pages.h"
#include "showcase/showcase_updates_sync.h"
#include "tests/pages/showcase_fixture.h"
#include "tests/showcase/release_fixture.h"
#include "tests/showcase/shop_service.h"
#include "window/desktop_modern_window.h"

namespace velmora::testing {
namespace {

namespace fs = std::filesystem;
namespace su = showcase_updates;

// Threads of this process whose name is name (Linux keeps 15 bytes).
int threads_named(const std::string& name) {
  int count = 0;
  for (const auto& task : fs::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string line;
    if (std::getline(comm, line) && line == name.substr(0, 15)) ++count;
  }
  return count;
}

// Holds the service's answers to one path until opened.
class Hold {
 public:
  void wait() {
    std::unique_lock lock(mutex_);
    asked_ = true;
    changed_.wait(lock, [this] { return open_; });
  }
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  bool asked() {
    std::lock_guard lock(mutex_);
    return asked_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool asked_ = false;
  bool open_ = false;
};

// A release of one compressed catalog, signed as the publisher signs it.
Release compressed_release(const Json& catalog) {
  Release release;
  const std::string packed = gzip(json::dump_compact(catalog));
  release.files["product-showcase.json.gz"] = packed;
  release.payload = open_payload({{"product-showcase.json.gz", entry_of(packed)}});
  release.raw = sign_release(release.payload);
  return release;
}

// A catalog that takes seconds to verify, stored as a finished sync stores it.
void store(const Release& release) {
  const fs::path state = su::state();
  const fs::path root = su::snapshot_root(state, release.raw, release.payload);
  for (const auto& [name, bytes] : release.files) {
    fs::create_directories((root / name).parent_path());
    write_file(root / name, bytes);
  }
  write_file(state / "active.json", release.raw);
}

const Release& large_release() {
  static const Release release = compressed_release(shop_catalog({.supplies = 20000}));
  return release;
}

class QuitWhileBusy : public ::testing::Test {
 protected:
  QuitWhileBusy() {
    app_paths::set_development_for_testing(true);  // the showcase is open
    knowledge_client::set_pinned_url_for_testing(std::string("https://") + ShopService::HOST);
    su::set_default_routing_for_testing(service.routing());
  }
  ~QuitWhileBusy() override {
    hold->open();
    su::set_default_routing_for_testing(std::nullopt);
    knowledge_client::set_pinned_url_for_testing(std::nullopt);
    app_paths::set_development_for_testing(std::nullopt);
  }

  // Runs the program's entry; once its window is up, opens the showcase page
  // and calls busy(window) until it answers true, then quits.
  void run_until(const std::function<bool(desktop_modern::ModernWindow&)>& busy) {
    bool reached = false;
    QTimer::singleShot(300, [&] {
      for (QWidget* each : QApplication::topLevelWidgets()) {
        auto* window = dynamic_cast<desktop_modern::ModernWindow*>(each);
        if (!window) continue;
        QWidget* page = edition_pages::shop_page(*window);
        window->stack->addWidget(page);
        window->stack->setCurrentWidget(page);
        if (auto* shop = dynamic_cast<desktop_showcase::ShowcasePage*>(page)) shop->on_enter();
        const QDeadlineTimer limit(60000);
        while (!(reached = busy(*window)) && !limit.hasExpired())
          QApplication::processEvents(QEventLoop::AllEvents, 20);
        window->request_quit();
      }
    });
    app_entry::desktop_run({});
    ASSERT_TRUE(reached);
  }

  Sandbox sandbox;
  ShopService service;
  std::shared_ptr<Hold> hold = std::make_shared<Hold>();
};

TEST_F(QuitWhileBusy, DuringTheSyncOfALargeCatalog) {
  store(large_release());
  run_until([](desktop_modern::ModernWindow&) {
    // The sync holds its lock while it verifies the stored release.
    std::unique_lock lock(su::LOCK, std::try_to_lock);
    return !lock.owns_lock();
  });
  // Returned: the sync has ended, and no job worker is left.
  std::unique_lock lock(su::LOCK, std::try_to_lock);
  EXPECT_TRUE(lock.owns_lock());
  EXPECT_EQ(threads_named("velmora-query"), 0);
}

TEST_F(QuitWhileBusy, DuringAPhotoDownload) {
  // A small release whose first product's photo the service holds back.
  const std::string photo = "a photo that never comes";
  const std::string sha = secure_store::sha256_hex(photo);
  Json catalog = shop_catalog({.supplies = 3, .medicine_makers = 0});
  catalog["products"][0]["image"] = "product-images/" + sha + ".jpg";
  catalog["products"][0]["image_sha256"] = sha;
  catalog["products"][0]["image_bytes"] = photo.size();
  service.publish(compressed_release(catalog));
  service.before_answer([hold = hold, sha](const ServerRequest& request) {
    if (request.target.ends_with(sha)) hold->wait();
  });
  run_until([this](desktop_modern::ModernWindow& window) {
    // Painted, a picture without its photo asks for it (each on its own:
    // one below the fold is not painted with the window).
    for (auto* picture : window.findChildren<desktop_showcase::ProductPicture*>())
      picture->grab();
    return hold->asked();
  });
  EXPECT_EQ(threads_named("shop-photo"), 0);
  EXPECT_EQ(threads_named("velmora-query"), 0);
}

}  // namespace
}  // namespace velmora::testing
