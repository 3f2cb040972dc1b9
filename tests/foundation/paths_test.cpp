/*
 * Checks how edition, development mode and folder layout decide names, paths and the dictionary in
 * use. The development mode is state shared by the whole process, so tests force it through
 * set_development_for_testing and put it back to off afterwards. In that mode a small JSON file in
 * the data folder selects a dictionary generation by name; outside it, dictionary paths pass
 * through unchanged. Files are made in temporary folders, and the last test checks that Sandbox
 * itself leaves no trace in HOME or the configuration path.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "foundation/app_paths.h"
#include "foundation/errors.h"
#include "foundation/local_database.h"
#include "foundation/product_edition.h"
#include "foundation/project_paths.h"
#include "foundation/release_info.h"
#include "foundation/secure_store.h"
#include "tests/support/refusal.h"
#include "tests/support/sandbox.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

// The name is built from parts: the base, the role if there is one, and a suffix in development
// mode. An empty role leaves out its hyphen too, giving "velmora-development" and not
// "velmora--development".
TEST(Edition, ConfigNamesAndDisplayNames) {
  EXPECT_EQ(app_paths::config_name("pharmacist", false), "velmora-pharmacist");
  EXPECT_EQ(app_paths::config_name("pharmacist", true), "velmora-pharmacist-development");
  EXPECT_EQ(app_paths::config_name("physician", false), "velmora-physician");
  EXPECT_EQ(app_paths::config_name("", false), "velmora");
  EXPECT_EQ(app_paths::config_name("", true), "velmora-development");
  EXPECT_EQ(product_edition::NAME, "약사 자동완성");
  EXPECT_EQ(product_edition::name_for("physician"), "의사 자동완성");
  EXPECT_EQ(product_edition::name_for(""), "벨모라");
  EXPECT_EQ(release_info::icon().filename(), "velmora-pharmacist.ico");
  EXPECT_EQ(release_info::logo().filename(), "velmora-pharmacist.svg");
  // The physician role gets the icon name without a role in it, unlike the pharmacist files above.
  EXPECT_EQ(release_info::icon_name_for("physician"), "velmora.ico");
}

TEST(Edition, ConstrainForcesTheRoleWithoutTouchingTheArgument) {
  Json given = {{"role", "physician"}, {"enabled", true}};
  Json forced = product_edition::constrain(given);
  EXPECT_EQ(given["role"], "physician");
  // An existing role is replaced in its place, so it stays the first member; a missing one is
  // appended, which is why the last key is checked below.
  EXPECT_EQ(forced.begin().key(), "role");
  EXPECT_EQ(forced["role"], "pharmacist");
  Json without = {{"enabled", true}};
  EXPECT_EQ((--product_edition::constrain(without).end()).key(), "role");
  // With an empty edition nothing is forced and the settings come back equal.
  EXPECT_EQ(product_edition::constrain(given, ""), given);
}

TEST(Release, UpdateUrlCarriesTheRepository) {
  // The base already ends in a slash, and the result must not double it.
  std::string url = release_info::update_url_for("https://host.example/", "owner/repo");
  EXPECT_EQ(url,
            "https://host.example/owner/repo/releases/download/pharmacist-current/"
            "pharmacist-update.json");
  EXPECT_NE(release_info::UPDATE_URL.find(release_info::RELEASE_REPOSITORY), std::string::npos);
  // The version is pinned as text, so raising it means changing this line as well.
  EXPECT_EQ(release_info::VERSION, "1.0.6");
}

TEST(ProjectPaths, FlatAndReorganisedLayouts) {
  // In the flat layout the medical data lies beside the application folder, while developer data
  // lies inside it.
  auto flat = project_paths::layout_for("/src/app");
  EXPECT_FALSE(flat.reorganized);
  EXPECT_EQ(flat.developer_data, fs::path("/src/app/build/developer-data"));
  EXPECT_EQ(flat.medical_data, fs::path("/src/medical-knowledge"));
  // In the reorganised layout the project root is two levels above the application folder, and the
  // medical data is found from that root.
  auto re = project_paths::layout_for(fs::path("/p") / "01_프로그램" / "velmora");
  EXPECT_TRUE(re.reorganized);
  EXPECT_EQ(re.project_root, fs::path("/p"));
  EXPECT_EQ(re.medical_data, fs::path("/p/03_의료자료/의료원천"));
}

// Runs a test in development mode with a temporary folder as the data folder. A test usually calls
// generation to lay out files, select to name one, then failure to get the refusal message.
class DevelopmentMode : public ::testing::Test {
 protected:
  void SetUp() override { app_paths::set_development_for_testing(true, data_.path()); }
  // The forced mode outlives the test object, so it must be reset here, before data_ is destroyed
  // and the mode would point at a folder that is gone.
  void TearDown() override { app_paths::set_development_for_testing(false); }
  std::string failure() {
    return testing::refusal([] { app_paths::development_dictionary_generation(); });
  }
  void select(const std::string& raw) {
    testing::write_file(data_ / "active-vocabulary.json", raw);
  }
  // Makes a complete generation without selecting it. The one-byte files are no real databases, so
  // the tests that use them rest on the files being present, not on their content.
  fs::path generation(const std::string& name) {
    fs::path folder = data_ / "vocabulary-generations" / name;
    for (const char* f : {"physician.sqlite3", "pharmacy.sqlite3", "report.json"})
      testing::write_file(folder / f, "x");
    return folder;
  }
  testing::TempDir data_;
  // Stands apart from data_, so a link from there to here leaves the data folder.
  testing::TempDir outside_;
};

TEST_F(DevelopmentMode, WithoutSelectionUsesTheDataFolder) {
  EXPECT_EQ(app_paths::development_dictionary_generation(), data_.path());
  // The folder is accepted before any dictionary is in it; the missing file is reported when its
  // path is asked for.
  EXPECT_THROW(app_paths::dictionary_path("physician", "orig"), FileNotFoundError);
  testing::write_file(data_ / "physician.sqlite3", "x");
  EXPECT_EQ(app_paths::dictionary_path("physician", "orig"), data_ / "physician.sqlite3");
  EXPECT_THROW(app_paths::dictionary_path("nurse", "orig"), ValueError);
}

TEST_F(DevelopmentMode, SelectionRules) {
  // This generation exists throughout, so the refusals below come from the selection and not from
  // an empty folder.
  fs::path good = generation("vocab-20260101-120000-abc123");
  // The capitals break the name rule, which has its own message, different from that of a
  // well-formed name with no folder.
  select(R"({"generation": "vocab-20260101-120000-ABC123"})");
  EXPECT_EQ(failure(), "개발 사전 이름을 확인하세요.");
  select(R"({"generation": "vocab-20260101-120000-abc124"})");
  EXPECT_EQ(failure(), "준비된 개발 사전을 찾을 수 없습니다.");
  select(std::string(4097, ' '));
  EXPECT_EQ(failure(), "개발 사전 선택 파일을 확인하세요.");
  std::string exact = R"({"generation": "vocab-20260101-120000-abc123"})";
  // The text is 46 bytes, so 4050 spaces bring it to 4096. JSON ignores them, and the selection
  // still works at exactly this size.
  select(exact + std::string(4096 - exact.size(), ' '));
  // The result is a resolved path, so the expected one is resolved too; the temporary folder may
  // itself be reached through a link.
  EXPECT_EQ(app_paths::development_dictionary_generation(), fs::canonical(good));
}

TEST_F(DevelopmentMode, SymbolicLinkOutsideIsRefused) {
  // The linked folder has a valid name and all three files, so its place outside the data folder
  // is what remains to refuse.
  fs::path real = outside_ / "vocab-20260101-120000-abc123";
  for (const char* f : {"physician.sqlite3", "pharmacy.sqlite3", "report.json"})
    testing::write_file(real / f, "x");
  fs::create_directories(data_ / "vocabulary-generations");
  fs::create_directory_symlink(real,
                               data_ / "vocabulary-generations" / "vocab-20260101-120000-abc123");
  select(R"({"generation": "vocab-20260101-120000-abc123"})");
  EXPECT_EQ(failure(), "준비된 개발 사전을 찾을 수 없습니다.");
}

TEST(PackagedMode, DictionaryPathIsUnchanged) {
  app_paths::set_development_for_testing(false);
  // The role is not checked here: "anything" is accepted, where development mode refuses an
  // unknown role.
  EXPECT_EQ(app_paths::dictionary_path("anything", "/x/y.cdb"), fs::path("/x/y.cdb"));
  EXPECT_EQ(app_paths::development_env("VELMORA_SERVER_URL"), "");
}

TEST(Store, DigestAndSwitches) {
  testing::TempDir dir;
  testing::write_file(dir / "empty", "");
  // This is the SHA-256 of zero bytes: an empty file has an ordinary digest, while a missing one
  // throws.
  EXPECT_EQ(secure_store::digest(dir / "empty"),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_THROW(secure_store::digest(dir / "missing"), FileNotFoundError);
  EXPECT_FALSE(secure_store::ENABLED);
  EXPECT_EQ(secure_store::data_path("any", "/f"), fs::path("/f"));
  // The unary plus turns both lambdas into plain function pointers, giving the list a single
  // element type.
  for (auto call :
       {+[] { local_database::connect(); }, +[] { local_database::connect("/some/path", 3); }}) {
    // Written out instead of EXPECT_THROW so that the message can be compared as well as the type.
    try {
      call();
      ADD_FAILURE() << "connect opened something";
    } catch (const local_database::OperationalError& e) {
      EXPECT_STREQ(e.what(), "서버판에는 PC 사전이 없습니다.");
    }
  }
}

// The environment switch is read once, and only "1" turns developer mode on.
TEST(DevelopmentSwitch, OnlyOneInTheEnvironmentTurnsItOn) {
  struct Case {
    // A null pointer means the variable is not set at all, which differs from being set to an
    // empty string.
    const char* value;
    bool on;
  };
  const Case cases[] = {{"1", true},   {"0", false}, {"true", false},
                        {" 1", false}, {"", false},  {nullptr, false}};
  for (const Case& c : cases) {
    if (c.value)
      ::setenv("VELMORA_DEV", c.value, 1);
    else
      ::unsetenv("VELMORA_DEV");
    // Drops any forced mode so that the next question reads the environment again; without it the
    // answer of the previous case would stay.
    app_paths::set_development_for_testing(std::nullopt);
    EXPECT_EQ(app_paths::development(), c.on) << (c.value ? c.value : "(unset)");
    ::setenv("VELMORA_SERVER_URL", "https://dev.example/", 1);
    // The variable is set in every case, so an empty answer shows that the mode hides it.
    EXPECT_EQ(app_paths::development_env("VELMORA_SERVER_URL"), c.on ? "https://dev.example/" : "");
    // Read once: a later change of the environment does not switch modes.
    ::setenv("VELMORA_DEV", c.on ? "0" : "1", 1);
    EXPECT_EQ(app_paths::development(), c.on);
  }
  ::unsetenv("VELMORA_DEV");
  ::unsetenv("VELMORA_SERVER_URL");
  // Leaves packaged mode forced, so later tests do not depend on the environment.
  app_paths::set_development_for_testing(false);
}

TEST(SandboxTest, RestoresHomeAndConfiguration) {
  // HOME must be set for this test. It is copied into a string because the pointer from getenv may
  // not survive a later change of the environment.
  const std::string home = std::getenv("HOME");
  const fs::path config = app_paths::config();
  {
    // The inner scope ends the sandbox before the checks below, which need its destructor to have
    // run.
    testing::Sandbox sandbox;
    EXPECT_EQ(app_paths::config(), sandbox.config());
    EXPECT_EQ(std::getenv("HOME"), sandbox.home().string());
  }
  EXPECT_EQ(std::getenv("HOME"), home);
  EXPECT_EQ(app_paths::config(), config);
}

}  // namespace
}  // namespace velmora
