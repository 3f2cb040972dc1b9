// The shared client and its protected install token.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <regex>
#include <thread>

#include "foundation/app_paths.h"
#include "foundation/errors.h"
#include "foundation/secure_crypto.h"
#include "knowledge/knowledge_client_settings.h"
#include "knowledge/knowledge_client_shared.h"
#include "tests/support/fake_opener.h"
#include "tests/support/sandbox.h"

namespace velmora {
namespace {

namespace kc = knowledge_client;
using testing::FakeOpener;

// Every client built here talks to the one fake opener, under a pinned address and inside a
// sandbox. The pinned address, the factory and the cached client outlive a fixture, so SetUp and
// TearDown both drop the client, and TearDown removes the factory, whose lambda holds this
// fixture's pointer.
class SharedClient : public ::testing::Test {
 protected:
  void SetUp() override {
    app_paths::set_development_for_testing(false);
    kc::set_pinned_url_for_testing("https://k.example");
    kc::set_opener_factory_for_testing([this](const std::string&) { return opener; });
    kc::reset_client_for_testing();
  }
  void TearDown() override {
    kc::reset_client_for_testing();
    kc::set_opener_factory_for_testing({});
    kc::set_pinned_url_for_testing(std::nullopt);
    app_paths::set_development_for_testing(std::nullopt);
  }
  std::filesystem::path file() const { return sandbox.config() / "server-access.dpapi"; }
  // The second argument true turns protect around: it takes the protected bytes and gives back the
  // plain text.
  Json stored() const {
    return json::parse(secure_crypto::protect(testing::read_file(file()), true));
  }
  void store(const Json& record) {
    testing::write_file(file(), secure_crypto::protect(record.dump()));
  }

  testing::Sandbox sandbox;
  // The factory hands out this same object, so a test can still change its handler after SetUp.
  std::shared_ptr<FakeOpener> opener = FakeOpener::service([](auto&, auto&) { return Json(1); });
};

TEST(InstallToken, Form) {
  std::regex form("[0-9a-f]{32}\\.[A-Za-z0-9_-]{43}");
  std::string a = kc::make_token(), b = kc::make_token();
  // 32 hex digits, one dot and 43 further characters make 76.
  EXPECT_EQ(a.size(), 76u);
  EXPECT_TRUE(std::regex_match(a, form)) << a;
  EXPECT_TRUE(kc::token_acceptable(a));
  EXPECT_NE(a, b);
}

TEST_F(SharedClient, FirstUseWritesOneProtectedFile) {
  auto client = kc::client();
  Json record = stored();
  EXPECT_EQ(record, (Json{{"url", "https://k.example"}, {"token", client->token()}}));
  std::string bytes = testing::read_file(file());
  EXPECT_EQ(bytes.find(client->token()), std::string::npos);
  // The leading 32 hex digits are searched for on their own too, so a file that exposed just that
  // part would fail.
  EXPECT_EQ(bytes.find(client->token().substr(0, 32)), std::string::npos);
  EXPECT_TRUE(client->automatic());
  EXPECT_EQ(kc::client(), client);
}

// Both threads may arrive before a client or a file exists. They must end with one object, and the
// file must hold that object's token, or the next start would load a token that nobody used.
TEST_F(SharedClient, TwoThreadsOnAFreshInstallation) {
  std::shared_ptr<kc::Client> a, b;
  std::thread t1([&] { a = kc::client(); }), t2([&] { b = kc::client(); });
  t1.join();
  t2.join();
  EXPECT_EQ(a, b);
  EXPECT_EQ(stored()["token"], a->token());
  std::size_t files = 0;
  // The path of an entry is not empty, so this adds one per entry and counts the folder's
  // contents.
  for (auto& entry : std::filesystem::directory_iterator(sandbox.config()))
    files += !entry.path().empty();
  EXPECT_EQ(files, 1u);  // no temporary left behind
}

// The trailing slash does not make a different address. With the file deleted beforehand, its
// absence afterwards shows that the cached client was returned without writing.
TEST_F(SharedClient, UnchangedUrlTouchesNoFile) {
  auto client = kc::client();
  std::filesystem::remove(file());
  kc::set_pinned_url_for_testing("https://k.example/");
  EXPECT_EQ(kc::client(), client);
  EXPECT_FALSE(std::filesystem::exists(file()));
}

TEST_F(SharedClient, StoredTokenIsUsedAsStored) {
  std::string token = kc::make_token();
  // The extra key "other" does not make the record unusable.
  store(Json{{"url", "https://k.example"}, {"token", token}, {"other", 1}});
  EXPECT_EQ(kc::client()->token(), token);
}

TEST_F(SharedClient, UnusableFilesAreReplacedSilently) {
  std::string old = kc::make_token();
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"another base URL",
       secure_crypto::protect(Json{{"url", "https://other.example"}, {"token", old}}.dump())},
      {"not protected", "plain text"},
      {"protected under another key", secure_crypto::protect("{}", false, "other-entropy")},
      {"not JSON", secure_crypto::protect("not json")},
      {"not an object", secure_crypto::protect("[1]")},
      {"no token", secure_crypto::protect(Json{{"url", "https://k.example"}}.dump())},
      {"malformed token",
       secure_crypto::protect(Json{{"url", "https://k.example"}, {"token", "short"}}.dump())},
      {"token not text",
       secure_crypto::protect(Json{{"url", "https://k.example"}, {"token", 7}}.dump())},
  };
  for (const Case& c : cases) {
    // Without this the client cached by the previous case would be returned and the new bytes
    // would not be read.
    kc::reset_client_for_testing();
    testing::write_file(file(), c.bytes);
    std::string token = kc::client()->token();
    // This matters for the first case, the one that stores the old token: a token saved for
    // another address is not carried over to this one.
    EXPECT_NE(token, old) << c.name;
    // Comparing the whole record shows that the file was rewritten, not merely ignored.
    EXPECT_EQ(stored(), (Json{{"url", "https://k.example"}, {"token", token}})) << c.name;
  }
}

TEST_F(SharedClient, UrlChangeMakesANewToken) {
  auto first = kc::client();
  kc::set_pinned_url_for_testing("https://other.example");
  auto second = kc::client();
  EXPECT_NE(first, second);
  EXPECT_NE(first->token(), second->token());
  EXPECT_EQ(stored()["url"], "https://other.example");
}

// Plain http to a host that is not loopback is refused before a token reaches the disk.
TEST_F(SharedClient, RefusedUrlWritesNothing) {
  kc::set_pinned_url_for_testing("http://k.example");
  try {
    kc::client();
    FAIL();
  } catch (const KnowledgeError& e) {
    EXPECT_STREQ(e.what(), "검색 서버는 인증된 HTTPS 주소여야 합니다.");
  }
  EXPECT_FALSE(std::filesystem::exists(file()));
}

TEST_F(SharedClient, MissingConfigFolderIsCreated) {
  // If the sandbox had already made the folder, the test would prove nothing.
  ASSERT_FALSE(std::filesystem::exists(sandbox.config()));
  kc::client();
  EXPECT_TRUE(std::filesystem::exists(file()));
}

// The address change needs a new token on disk, and the injected fault stops that write. The
// caller sees the error, while the old file and the old client both stay, so returning to the
// first address gives the same object.
TEST_F(SharedClient, WriteFailureKeepsThePreviousClient) {
  auto first = kc::client();
  secure_crypto::set_atomic_write_fault_for_testing(
      [](const std::filesystem::path&) { throw OsError("disk full"); });
  kc::set_pinned_url_for_testing("https://other.example");
  EXPECT_THROW(kc::client(), OsError);
  // The fault hook is not cleared by TearDown, so it has to be removed here.
  secure_crypto::set_atomic_write_fault_for_testing(nullptr);
  EXPECT_EQ(stored()["url"], "https://k.example");
  kc::set_pinned_url_for_testing("https://k.example");
  EXPECT_EQ(kc::client(), first);
  std::size_t files = 0;
  for (auto& entry : std::filesystem::directory_iterator(sandbox.config()))
    files += !entry.path().empty();
  // One entry means the failed write left no temporary file beside the stored one.
  EXPECT_EQ(files, 1u);
}

// The opener throws on each request, yet warm_up returns normally. The client and its token file
// exist afterwards, and registered() stays false.
TEST_F(SharedClient, WarmUpSwallowsFailuresAndLeavesRegistrationPending) {
  opener->set_handler([](auto&) -> knowledge_transport::Response {
    throw knowledge_transport::TransportError("Search connection failed");
  });
  kc::warm_up();
  auto client = kc::client();
  EXPECT_FALSE(client->registered());
  EXPECT_TRUE(std::filesystem::exists(file()));
}

TEST_F(SharedClient, LoopbackOnlyInDevelopment) {
  kc::set_pinned_url_for_testing("http://127.0.0.1:9");
  EXPECT_THROW(kc::client(), KnowledgeError);
  // The refusal above is not remembered: the same address is accepted once development mode is on.
  app_paths::set_development_for_testing(true);
  EXPECT_EQ(kc::client()->url(), "http://127.0.0.1:9");
}

}  // namespace
}  // namespace velmora
