/*
 * Checks the gates a data set passes before use: manifest verifies the signed envelope and the
 * limits of its members, validate_file compares a file with the size and SHA-256 in that payload,
 * and validate_database opens the encrypted database and compares its tables and metadata with the
 * same payload. The table-driven cases start from a good input, change one thing and compare the
 * exact refusal text, an empty text meaning acceptance. Inputs are signed or encrypted afresh with
 * the fixtures' keys, so the changed part decides the result and not a stale signature.
 */
#include <gtest/gtest.h>

#include <functional>

#include "dictionary/autocomplete_store.h"
#include "foundation/errors.h"
#include "tests/dictionary/dataset_fixture.h"
#include "tests/support/cipher_fixture.h"
#include "tests/support/refusal.h"
#include "tests/support/sandbox.h"
#include "tests/support/signing_fixture.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
namespace store = autocomplete_store;

// The text a case expects tells which group of checks has to refuse it: the set's identity and
// sequence, its version and date, its counts, its file entry, or the file's bytes.
const char* const kUnsupported = "지원하지 않는 자동완성 자료입니다.";
const char* const kBadVersion = "자동완성 자료 날짜가 올바르지 않습니다.";
const char* const kBadCounts = "의사용·약사용 단어가 모두 필요합니다.";
const char* const kBadFile = "자동완성 파일 정보가 올바르지 않습니다.";
const char* const kChanged = "자동완성 자료가 손상되었거나 변경되었습니다.";

// Accepted as it stands, so a case can change one member. The size is already the lowest one
// accepted: 4096 passes and 4095 is refused below.
Json good_payload() {
  return Json::parse(R"({"format":1,"product":"velmora-autocomplete-pharmacist",
    "purpose":"dictionary-data","dataset":"autocomplete-v1","sequence":7,
    "source_version":"kcd8.2026-12","source_date":"2026-12-01",
    "counts":{"clinical":0,"pharmacy":12},
    "file":{"sha256":"0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef","size":4096}})");
}

using testing::refusal;

// Limits are tested on both sides: sequence 2147483647 passes and 2147483648 fails, a version of
// 80 characters passes and 81 fails, size 536870912 passes and 536870913 fails. The values 1.0 and
// true are refused although they could be converted to 1, so the check has to look at the JSON
// type before the value.
TEST(Manifest, ChecksEveryMemberOfThePayload) {
  struct Case {
    const char* name;
    std::function<void(Json&)> change;
    std::string message;  // empty: accepted
  };
  const Case cases[] = {
      {"good", [](Json&) {}, ""},
      {"extra member", [](Json& p) { p["extra"] = 1; }, kUnsupported},
      {"missing member", [](Json& p) { p.erase("source_date"); }, kUnsupported},
      {"other dataset", [](Json& p) { p["dataset"] = "autocomplete-v2"; }, kUnsupported},
      {"sequence 0", [](Json& p) { p["sequence"] = 0; }, kUnsupported},
      {"sequence too big", [](Json& p) { p["sequence"] = 2147483648LL; }, kUnsupported},
      {"sequence 1.0", [](Json& p) { p["sequence"] = 1.0; }, kUnsupported},
      {"sequence true", [](Json& p) { p["sequence"] = true; }, kUnsupported},
      {"sequence 1", [](Json& p) { p["sequence"] = 1; }, ""},
      {"sequence max", [](Json& p) { p["sequence"] = 2147483647; }, ""},
      {"version 81", [](Json& p) { p["source_version"] = std::string(81, 'a'); }, kBadVersion},
      {"version 80", [](Json& p) { p["source_version"] = std::string(80, 'a'); }, ""},
      {"version space", [](Json& p) { p["source_version"] = "v 1"; }, kBadVersion},
      {"empty date", [](Json& p) { p["source_date"] = ""; }, ""},
      {"date 101", [](Json& p) { p["source_date"] = std::string(101, '1'); }, kBadVersion},
      {"clinical 1", [](Json& p) { p["counts"]["clinical"] = 1; }, kBadCounts},
      {"pharmacy 0", [](Json& p) { p["counts"]["pharmacy"] = 0; }, kBadCounts},
      {"negative", [](Json& p) { p["counts"]["clinical"] = -1; }, kBadCounts},
      {"count 1.0", [](Json& p) { p["counts"]["pharmacy"] = 1.0; }, kBadCounts},
      {"extra count", [](Json& p) { p["counts"]["other"] = 0; }, kBadCounts},
      {"size 4095", [](Json& p) { p["file"]["size"] = 4095; }, kBadFile},
      {"size too big", [](Json& p) { p["file"]["size"] = 536870913; }, kBadFile},
      {"size max", [](Json& p) { p["file"]["size"] = 536870912; }, ""},
      {"upper-case sha", [](Json& p) { p["file"]["sha256"] = std::string(64, 'A'); }, kBadFile},
      {"short sha", [](Json& p) { p["file"]["sha256"] = std::string(63, 'a'); }, kBadFile},
  };
  for (const Case& c : cases) {
    // A fresh payload for each case keeps the changes from adding up.
    Json payload = good_payload();
    c.change(payload);
    std::string raw = testing::sign(payload);
    // refusal gives an empty text when nothing is thrown, so one comparison serves accepted and
    // refused cases alike.
    EXPECT_EQ(refusal([&] { store::manifest(raw); }), c.message) << c.name;
  }
}

TEST(Manifest, RefusesAnotherPurposeOrASignatureOfAnotherKey) {
  Json payload = good_payload();
  // The signature is good here, so the purpose alone has to refuse it: a file signed for one use
  // must not pass for another.
  payload["purpose"] = "program-update";
  EXPECT_THROW(store::manifest(testing::sign(payload)), ValueError);
  // The content is the good payload, which leaves the signing key as the reason for the refusal.
  std::string foreign = testing::test_key().envelope(testing::payload_bytes(good_payload()));
  EXPECT_THROW(store::manifest(foreign), ValueError);
}

class ValidateFile : public ::testing::Test {
 protected:
  void SetUp() override { set_ = testing::build_set(dir_.path(), testing::tiny_sources(), 3); }
  testing::TempDir dir_;
  testing::BuiltSet set_;
};

TEST_F(ValidateFile, AcceptsTheFileTheManifestNames) {
  EXPECT_NO_THROW(store::validate_file(set_.database, set_.payload));
  // digest gives the same lower-case hex text as the manifest, so the two compare directly.
  EXPECT_EQ(store::digest(set_.database), set_.payload["file"]["sha256"]);
}

TEST_F(ValidateFile, RefusesLinksChangedFilesAndPlainDatabases) {
  // Read through the link, size and digest would both be right, so the refusal has to come from
  // its being a link.
  fs::path link = dir_ / "link.cdb";
  fs::create_symlink(set_.database, link);
  EXPECT_EQ(refusal([&] { store::validate_file(link, set_.payload); }), kChanged);

  std::string bytes = testing::read_file(set_.database);
  testing::write_file(dir_ / "longer.cdb", bytes + "x");
  EXPECT_EQ(refusal([&] { store::validate_file(dir_ / "longer.cdb", set_.payload); }), kChanged);
  std::string flipped = bytes;
  // The flip keeps the length, so the digest has to find it, while the longer copy above already
  // differs in size.
  flipped[5000] ^= 1;
  testing::write_file(dir_ / "flipped.cdb", flipped);
  EXPECT_EQ(refusal([&] { store::validate_file(dir_ / "flipped.cdb", set_.payload); }), kChanged);

  // Fifteen letters and a zero byte form the 16-byte header of an unencrypted SQLite file; 4080
  // more bytes bring it to 4096, the lowest size a manifest may name.
  std::string plain = std::string("SQLite format 3", 15) + '\0' + std::string(4080, 'p');
  testing::write_file(dir_ / "plain.cdb", plain);
  Json item = set_.payload;
  // The payload is made to match this file's digest and size, so that the plain header is what
  // remains to be refused.
  item["file"] = {{"sha256", store::digest(dir_ / "plain.cdb")}, {"size", 4096}};
  EXPECT_EQ(refusal([&] { store::validate_file(dir_ / "plain.cdb", item); }),
            "암호화되지 않은 사전은 사용할 수 없습니다.");

  // A missing file is an OsError, which keeps a failed read apart from wrong content.
  EXPECT_THROW(store::validate_file(dir_ / "missing.cdb", set_.payload), OsError);
}

// The fixtures encrypt with build_dictionary_key. If the two keys differed, the database tests
// below would fail on opening and not for the reason they name.
TEST(DataKey, IsTheBuildKey) {
  EXPECT_EQ(store::data_key(), testing::build_dictionary_key());
}

// Values are stored as JSON, so a text keeps its double quotes inside the SQL quotes.
const char* const kMetadata =
    "INSERT INTO metadata VALUES ('layout', '\"autocomplete-v1\"'), ('version', '\"v1\"'),"
    " ('counts', '{\"clinical\": 0, \"pharmacy\": 2}');";

// A case overrides a value of the base by inserting a second row with the same key. In "sequence
// table", AUTOINCREMENT makes SQLite create sqlite_sequence, which stays after the DROP and is the
// foreign table found. "counts reordered" passes because counts are compared as JSON objects,
// where the order of members does not matter.
TEST(ValidateDatabase, ChecksLayoutTablesAndMetadata) {
  struct Case {
    const char* name;
    std::string script;
    std::string message;
  };
  const std::string base = std::string(testing::LAYOUT_TABLES) + kMetadata;
  const Case cases[] = {
      {"good", base, ""},
      {"extra index and metadata",
       base + "CREATE INDEX a ON clinical_aliases(normalized);"
              "INSERT INTO metadata VALUES ('source_date', '\"x\"');",
       ""},
      {"eighth table", base + "CREATE TABLE extra(x);", "자동완성 이외의 자료가 들어 있습니다."},
      {"sequence table",
       base + "CREATE TABLE auto(id INTEGER PRIMARY KEY AUTOINCREMENT);"
              "DROP TABLE auto;",
       "자동완성 이외의 자료가 들어 있습니다."},
      {"view", base + "CREATE VIEW v AS SELECT 1;", "자동완성 이외의 자료가 들어 있습니다."},
      {"trigger", base + "CREATE TRIGGER t AFTER INSERT ON metadata BEGIN SELECT 1; END;",
       "자동완성 이외의 자료가 들어 있습니다."},
      {"wrong layout", base + "INSERT INTO metadata VALUES ('layout', '\"autocomplete-v2\"');",
       "자동완성 자료 형식이 일치하지 않습니다."},
      {"no version",
       std::string(testing::LAYOUT_TABLES) +
           "INSERT INTO metadata VALUES ('layout', '\"autocomplete-v1\"'),"
           " ('counts', '{\"clinical\": 0, \"pharmacy\": 2}');",
       "자동완성 자료 형식이 일치하지 않습니다."},
      {"other counts",
       base + "INSERT INTO metadata VALUES ('counts', '{\"clinical\": 0, \"pharmacy\": 3}');",
       "자동완성 단어 수가 일치하지 않습니다."},
      {"counts reordered",
       base + "INSERT INTO metadata VALUES ('counts', '{\"pharmacy\": 2, \"clinical\": 0}');", ""},
  };
  testing::TempDir dir;
  // Version and counts are enough here; the file entry belongs to validate_file.
  Json item = {{"source_version", "v1"}, {"counts", {{"clinical", 0}, {"pharmacy", 2}}}};
  for (const Case& c : cases) {
    fs::path path = dir / (std::string(c.name) + ".cdb");
    testing::make_encrypted_db(path, testing::build_dictionary_key(), c.script);
    EXPECT_EQ(refusal([&] { store::validate_database(path, item); }), c.message) << c.name;
  }
}

TEST(ValidateDatabase, FullCheckFindsADamagedIndex) {
  testing::TempDir dir;
  fs::path path = dir / "damaged.cdb";
  // The index's declared column is swapped after it was filled, so its entries no longer match.
  testing::make_encrypted_db(path, testing::build_dictionary_key(),
                             std::string(testing::LAYOUT_TABLES) + kMetadata +
                                 "CREATE INDEX meta_key ON metadata(key);"
                                 "PRAGMA writable_schema = ON;"
                                 "UPDATE sqlite_master SET sql = 'CREATE INDEX meta_key ON "
                                 "metadata(value)' WHERE name = 'meta_key';"
                                 "PRAGMA writable_schema = OFF;");
  Json item = {{"source_version", "v1"}, {"counts", {{"clinical", 0}, {"pharmacy", 2}}}};
  // The ordinary check passes this file, since tables and metadata are right; comparing index
  // entries with their table needs the full check that the next call asks for.
  EXPECT_NO_THROW(store::validate_database(path, item));
  EXPECT_EQ(refusal([&] { store::validate_database(path, item, true); }),
            "자동완성 자료 무결성 확인에 실패했습니다.");
}

TEST(ValidateDatabase, AnotherKeyIsADatabaseError) {
  testing::TempDir dir;
  fs::path path = dir / "other.cdb";
  // Script and payload are those of the good case, so the key is the one difference. It surfaces
  // as DatabaseError, not as the ValueError of a refused data set.
  testing::make_encrypted_db(path, std::string(32, 'k'),
                             std::string(testing::LAYOUT_TABLES) + kMetadata);
  Json item = {{"source_version", "v1"}, {"counts", {{"clinical", 0}, {"pharmacy", 2}}}};
  EXPECT_THROW(store::validate_database(path, item), DatabaseError);
}

}  // namespace
}  // namespace velmora
