#include <gtest/gtest.h>

#include "dictionary/autocomplete_store.h"
#include "foundation/errors.h"
#include "tests/dictionary/dataset_fixture.h"
#include "tests/support/cipher_fixture.h"
#include "tests/support/sandbox.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

const char* const kMetadata =
    "INSERT INTO metadata VALUES ('layout', '\"autocomplete-v1\"'), ('version', '\"v1\"'),"
    " ('counts', '{\"clinical\": 0, \"pharmacy\": 2}');";

// Every metadata row's value is read as JSON, whatever its key: a row that is
// not JSON makes the data set unusable even when its key is not a text.
TEST(ValidateDatabaseMetadata, EveryValueIsReadAsJson) {
  struct Case {
    const char* name;
    const char* rows;
    bool accepted;
  };
  const Case cases[] = {
      {"null key, JSON value", "INSERT INTO metadata VALUES (NULL, '\"x\"');", true},
      {"null key, not JSON", "INSERT INTO metadata VALUES (NULL, 'not json');", false},
      {"blob key, not JSON", "INSERT INTO metadata VALUES (X'6C61796F7574', '{');", false},
      {"text key, not JSON", "INSERT INTO metadata VALUES ('note', 'not json');", false},
  };
  testing::TempDir dir;
  Json item = {{"source_version", "v1"}, {"counts", {{"clinical", 0}, {"pharmacy", 2}}}};
  for (const Case& c : cases) {
    fs::path path = dir / (std::string(c.name) + ".cdb");
    testing::make_encrypted_db(path, testing::build_dictionary_key(),
                               std::string(testing::LAYOUT_TABLES) + kMetadata + c.rows);
    if (c.accepted)
      EXPECT_NO_THROW(autocomplete_store::validate_database(path, item)) << c.name;
    else
      EXPECT_THROW(autocomplete_store::validate_database(path, item), ValueError) << c.name;
  }
}

}  // namespace
}  // namespace velmora
