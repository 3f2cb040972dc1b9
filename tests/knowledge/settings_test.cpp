// Where the knowledge service lives.
#include <gtest/gtest.h>

#include <cstdlib>

#include "foundation/app_paths.h"
#include "foundation/errors.h"
#include "knowledge/knowledge_client_settings.h"
#include "tests/support/sandbox.h"

namespace velmora {
namespace {

namespace kc = knowledge_client;

// Each test gets its own temporary folder as the application root and starts with development mode
// off, so a test that needs the development variable must switch the mode on itself. The
// environment variables and the mode override belong to the whole process, which is why TearDown
// clears them.
class ServiceSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    app_paths::set_root_for_testing(root.path());
    app_paths::set_development_for_testing(false);
  }
  void TearDown() override {
    ::unsetenv("VELMORA_SERVER_URL");
    ::unsetenv("VELMORA_LOCAL_AUTOCOMPLETE");
    app_paths::set_development_for_testing(std::nullopt);
  }
  void asset(std::string_view text) {
    testing::write_file(root / "assets/knowledge-service.json", text);
  }
  testing::TempDir root;
};

// All three sources are filled with different addresses, so the result shows which one was read.
// The file's mode "off" does not reach the record either.
TEST_F(ServiceSettings, PinnedUrlWinsOverEverything) {
  app_paths::set_development_for_testing(true);
  ::setenv("VELMORA_SERVER_URL", "https://dev.example", 1);
  asset(R"({"mode":"off","url":"https://file.example"})");
  EXPECT_EQ(kc::settings_for("https://pinned.example"),
            (Json{{"mode", "server"}, {"url", "https://pinned.example"}}));
}

TEST_F(ServiceSettings, DevelopmentVariableThenFileThenNothing) {
  EXPECT_EQ(kc::settings_for(""), Json::object());
  ::setenv("VELMORA_SERVER_URL", "https://dev.example/", 1);
  EXPECT_EQ(kc::settings_for(""), Json::object());  // ignored outside development mode
  asset(R"({"mode":"Server","url":"https://file.example","note":1})");
  // The file's record comes back as written: the capital S and the unknown key "note" both
  // survive.
  EXPECT_EQ(kc::settings_for(""),
            json::parse(R"({"mode":"Server","url":"https://file.example","note":1})"));
  app_paths::set_development_for_testing(true);
  EXPECT_EQ(kc::settings_for(""), (Json{{"mode", "server"}, {"url", "https://dev.example/"}}));
  ::setenv("VELMORA_SERVER_URL", "", 1);
  // An empty variable counts as unset even in development mode, so the file is used again.
  EXPECT_EQ(kc::settings_for("")["mode"], "Server");
}

// settings_for passes "Server" through unchanged, but here only the lowercase spelling turns the
// service on.
TEST_F(ServiceSettings, EnabledComparesExactly) {
  kc::set_pinned_url_for_testing("");
  asset(R"({"mode":"Server","url":"https://file.example"})");
  EXPECT_FALSE(kc::enabled());
  asset(R"({"mode":"server","url":"https://file.example"})");
  EXPECT_TRUE(kc::enabled());
  // Valid JSON that is not an object means disabled, not an exception.
  asset(R"([1,2])");
  EXPECT_FALSE(kc::enabled());
  kc::set_pinned_url_for_testing("https://pinned.example");
  EXPECT_TRUE(kc::enabled());
  // TearDown does not touch the pinned address, so this test must clear it.
  kc::set_pinned_url_for_testing(std::nullopt);
}

TEST_F(ServiceSettings, BrokenFileRaises) {
  asset("{not json");
  EXPECT_THROW(kc::settings_for(""), ValueError);
  // The byte 0xff cannot occur in UTF-8, so this text fails although its braces and quotes are
  // well formed.
  asset("{\"url\":\"\xff\"}");
  EXPECT_THROW(kc::settings_for(""), ValueError);
}

TEST_F(ServiceSettings, EachCallMakesANewRecord) {
  Json a = kc::settings_for("https://pinned.example");
  a["url"] = "changed";
  EXPECT_EQ(kc::settings_for("https://pinned.example")["url"], "https://pinned.example");
}

TEST_F(ServiceSettings, LocalAutocomplete) {
  EXPECT_TRUE(kc::local_autocomplete_for(true));
  ::setenv("VELMORA_LOCAL_AUTOCOMPLETE", "1", 1);
  EXPECT_FALSE(kc::local_autocomplete_for(false));
  app_paths::set_development_for_testing(true);
  EXPECT_TRUE(kc::local_autocomplete_for(false));
  ::setenv("VELMORA_LOCAL_AUTOCOMPLETE", "true", 1);
  // The value "true" is not taken for "1", even in development mode.
  EXPECT_FALSE(kc::local_autocomplete_for(false));
  EXPECT_TRUE(kc::local_autocomplete());  // this edition pins it
}

}  // namespace
}  // namespace velmora
