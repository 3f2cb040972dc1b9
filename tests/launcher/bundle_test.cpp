/*
 * Checks which program folders hybrid_launcher::verify_bundle accepts and how it turns the others
 * down. The fixture builds a small folder, and each test signs a list of paths and digests into it
 * before running the check. A bad path or digest gives one message, a wrongly shaped list another,
 * and a missing or unreadable file throws a system error instead.
 */
#include <gtest/gtest.h>

#include "foundation/errors.h"
#include "foundation/json.h"
#include "foundation/secure_store.h"
#include "launcher/hybrid_launcher.h"
#include "tests/support/refusal.h"
#include "tests/support/sandbox.h"
#include "tests/support/signing_fixture.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
const char* const DAMAGED = "프로그램 파일이 손상되었습니다. 설치파일로 복구하세요.";
const char* const BAD_LIST = "프로그램 파일 목록이 올바르지 않습니다.";

// A program folder with two files, outside it a file with the same content.
class BundleTest : public ::testing::Test {
 protected:
  BundleTest() {
    fs::create_directories(program() / "a");
    testing::write_file(program() / "a" / "b.dll", "library");
    testing::write_file(program() / "b.dll", "library");
    testing::write_file(temp_ / "outside.dll", "library");
    // All three files hold the same bytes, so this one digest fits each of them and a refused path
    // cannot be blamed on its content.
    digest_ = secure_store::digest(program() / "b.dll");
  }
  fs::path program() const { return temp_ / "program"; }

  void sign(const Json& payload) {
    testing::write_file(program() / "bundle-integrity.json",
                        testing::build_key().envelope(testing::payload_bytes(payload)));
  }
  Json payload(const Json& files) const {
    Json p = Json::object();
    p["format"] = 1;
    p["product"] = "velmora-pharmacist";
    p["purpose"] = "application-files";
    p["files"] = files;
    return p;
  }
  std::string verify_files(const Json& files) {
    sign(payload(files));
    // An empty string means the check accepted the folder.
    return testing::refusal([&] { hybrid_launcher::verify_bundle(program()); });
  }

  testing::TempDir temp_;
  std::string digest_;
};

TEST_F(BundleTest, MatchingAndEmptyListsPass) {
  EXPECT_EQ(verify_files(Json::object()), "");
  EXPECT_EQ(verify_files({{"b.dll", digest_}, {"a/b.dll", digest_}}), "");
  // A file the list does not name is not looked at.
  testing::write_file(program() / "extra.dll", "anything");
  EXPECT_EQ(verify_files({{"b.dll", digest_}}), "");
}

TEST_F(BundleTest, PathsThatLeaveOrBendThePathRulesAreDamaged) {
  // Both links lead to content with the matching digest, so only the path rule can refuse them.
  fs::create_symlink(temp_ / "outside.dll", program() / "link.dll");
  fs::create_directory_symlink(temp_.path(), program() / "up");
  // Even a/../b.dll, which resolves to the good b.dll inside the folder, must be refused as
  // written.
  for (const char* name : {"a/../b.dll", "../b.dll", "C:b.dll", "C:/b.dll", "//host/b.dll",
                           "a\\b.dll", "/b.dll", "link.dll", "up/outside.dll"})
    EXPECT_EQ(verify_files({{name, digest_}}), DAMAGED) << name;
}

TEST_F(BundleTest, DigestMustMatchExactly) {
  std::string upper = digest_;
  for (char& c : upper)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(verify_files({{"b.dll", upper}}), DAMAGED);
  // A number in place of the digest string counts as damage, not as a badly shaped list.
  EXPECT_EQ(verify_files({{"b.dll", 1}}), DAMAGED);
  // Same length as "library", so only the digest shows the change. b.dll still matches: one bad
  // entry is enough.
  testing::write_file(program() / "a" / "b.dll", "librarz");
  EXPECT_EQ(verify_files({{"b.dll", digest_}, {"a/b.dll", digest_}}), DAMAGED);
}

TEST_F(BundleTest, MissingOrUnreadableFilesAreSystemErrors) {
  sign(payload({{"gone.dll", digest_}}));
  EXPECT_THROW(hybrid_launcher::verify_bundle(program()), FileNotFoundError);
  // "a" is a folder: it exists but cannot be read as a file.
  sign(payload({{"a", digest_}}));
  EXPECT_THROW(hybrid_launcher::verify_bundle(program()), OsError);
  // Comes last, because sign() would write the list again.
  fs::remove(program() / "bundle-integrity.json");
  EXPECT_THROW(hybrid_launcher::verify_bundle(program()), FileNotFoundError);
}

TEST_F(BundleTest, ListShapeAndSignatureAreChecked) {
  Json extra = payload(Json::object());
  extra["version"] = 2;
  sign(extra);
  EXPECT_EQ(testing::refusal([&] { hybrid_launcher::verify_bundle(program()); }), BAD_LIST);
  sign(payload(Json::array()));
  EXPECT_EQ(testing::refusal([&] { hybrid_launcher::verify_bundle(program()); }), BAD_LIST);
  // Signed with another key, or for another purpose: the envelope's own refusals.
  Json other = payload(Json::object());
  testing::write_file(program() / "bundle-integrity.json",
                      testing::test_key().envelope(testing::payload_bytes(other)));
  EXPECT_NE(testing::refusal([&] { hybrid_launcher::verify_bundle(program()); }), "");
  // Signed with the build key again, so only the purpose is wrong.
  other["purpose"] = "dictionary-data";
  sign(other);
  EXPECT_NE(testing::refusal([&] { hybrid_launcher::verify_bundle(program()); }), "");
}

}  // namespace
}  // namespace velmora
