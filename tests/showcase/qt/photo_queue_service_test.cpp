// A queue as the page creates it, with no transport of its own, fetching
// from the showcase service over loopback HTTPS (the test authority, the
// service's host name mapped to 127.0.0.1).
#include <gtest/gtest.h>

#include <QTest>
#include <filesystem>
#include <string>

#include "foundation/app_paths.h"
#include "foundation/secure_store.h"
#include "knowledge/knowledge_client_settings.h"
#include "showcase/qt/desktop_showcase_images_queue.h"
#include "showcase/showcase_updates_sync.h"
#include "tests/showcase/photo_fixture.h"
#include "tests/showcase/qt/photo_queue_fixture.h"
#include "tests/showcase/shop_service.h"
#include "tests/support/sandbox.h"

namespace velmora {
namespace {

namespace dsi = desktop_showcase_images;
using testing::TestPicture;

// Directs the default transport to the local service for the length of one test. Both settings
// live outside the fixture, so TearDown has to clear them or they would leak into later tests; it
// runs before service_ is destroyed, so the routing is withdrawn while the service still exists.
class PhotoQueueService : public ::testing::Test {
 protected:
  void SetUp() override {
    knowledge_client::set_pinned_url_for_testing("https://" +
                                                 std::string(testing::ShopService::HOST));
    showcase_updates::set_default_routing_for_testing(service_.routing());
  }
  void TearDown() override {
    showcase_updates::set_default_routing_for_testing(std::nullopt);
    knowledge_client::set_pinned_url_for_testing(std::nullopt);
  }
  std::filesystem::path assets() const { return dir_.path() / "photos"; }

  testing::TempDir dir_;
  testing::ShopService service_;
};

TEST_F(PhotoQueueService, DownloadsThroughTheServiceByDefault) {
  const std::string photo = testing::png(12);
  testing::Release release;
  release.files["photo"] = photo;
  service_.publish(release);
  const std::string key = secure_store::sha256_hex(photo);
  // A well-formed digest of bytes that are never published, so the request goes out and the
  // service answers it with a 404.
  const std::string missing = secure_store::sha256_hex("never served");

  QObject owner;
  auto* queue = new dsi::PhotoQueue(&owner, [] { return false; });
  TestPicture served(testing::photo_row(assets(), photo));
  TestPicture absent(testing::photo_row(assets(), missing, 40));
  served.paint(*queue);
  absent.paint(*queue);
  // qWaitFor keeps processing Qt events while it polls, which a plain sleep would not. Waiting for
  // both keys makes sure that the failed download has been settled too before the checks below.
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return !queue->pending(key) && !queue->pending(missing); }, 20000));

  EXPECT_TRUE(served.loaded);
  EXPECT_EQ(served.draws, 1);
  // An ASSERT, because the next line reads the first recorded request and needs it to exist.
  ASSERT_EQ(service_.hits("files/" + key), 1);
  EXPECT_EQ(testing::header(service_.requests("files/" + key)[0], "User-Agent"), "Velmora-Shop/1");
  EXPECT_TRUE(std::filesystem::exists(assets() / "product-images" / (key + ".jpg")));

  // The service's 404 is a failed download: backed off, the picture unchanged.
  EXPECT_EQ(service_.hits("files/" + missing), 1);
  EXPECT_FALSE(absent.loaded);
  EXPECT_EQ(queue->retry_keys(), std::vector<std::string>{missing});
  // The key is on the retry list now, so another paint must not start a new request straight away.
  absent.paint(*queue);
  EXPECT_FALSE(queue->pending(missing));
}

TEST_F(PhotoQueueService, NoServiceAddressFailsTheDownloadOnly) {
  // Only the scheme differs from the address in SetUp: http instead of https. The download has to
  // fail before a request reaches the server, which is why its count stays 0 at the end.
  knowledge_client::set_pinned_url_for_testing("http://" + std::string(testing::ShopService::HOST));
  const std::string photo = testing::png(4);
  QObject owner;
  auto* queue = new dsi::PhotoQueue(&owner, [] { return false; });
  TestPicture picture(testing::photo_row(assets(), photo));
  picture.paint(*queue);
  const std::string key = secure_store::sha256_hex(photo);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !queue->pending(key); }, 20000));
  EXPECT_FALSE(picture.loaded);
  // The failure shows up as a key to retry, just like a 404, and the picture simply stays
  // unloaded.
  EXPECT_EQ(queue->retry_keys(), std::vector<std::string>{key});
  EXPECT_EQ(service_.server_requests(), 0);
}

}  // namespace
}  // namespace velmora
