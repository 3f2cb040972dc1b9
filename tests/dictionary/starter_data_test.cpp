/*
 * Checks the dictionary data from both ends: the data set made by the build is opened and
 * searched, the source reader is fed malformed CSV text, and the build tool is run with
 * command-line arguments into a temporary folder. The tool's output is read back through
 * autocomplete_store, so builder and store have to agree on the manifest and the file. The first
 * test changes process-wide state, the program folder and the selected data set, so it resets the
 * store before and after.
 */
#include <gtest/gtest.h>

#include "dictionary/autocomplete_local.h"
#include "dictionary/autocomplete_store.h"
#include "foundation/app_paths.h"
#include "foundation/errors.h"
#include "tests/support/sandbox.h"
#include "tools/velmora-dataset/dataset_builder.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
namespace store = autocomplete_store;

// The program folder's starting data set, as the build made it from data/source.
TEST(StarterData, ValidatesWithTheBuildKeysAndAnswersTheSelfCheckTerms) {
  testing::TempDir state;
  app_paths::set_root_for_testing(fs::path(VELMORA_PROGRAM_DATA).parent_path());
  store::reset_for_testing();
  Json payload = store::initialize(VELMORA_PROGRAM_DATA, state / "dictionary");
  EXPECT_GT(payload["counts"]["pharmacy"].get<int>(), 200);
  // The last argument asks for the full integrity check, the mode that also finds an index
  // disagreeing with its table.
  EXPECT_NO_THROW(store::validate_database(store::current()->path, payload, true));

  struct Case {
    const char* query;
    const char* language;
    const char* display;
  };
  const Case cases[] = {
      {"아세트아미노펜", "ko", "아세트아미노펜"},
      {"acetaminophen", "en", "Acetaminophen"},
      {"타이레놀", "ko", "타이레놀"},
      {"Tylenol", "en", "Tylenol"},
      {"bid", "ko", "1일 2회"},
  };
  for (const Case& c : cases) {
    Json settings = {{"role", "pharmacist"}, {"pharmacy_language", c.language}};
    std::vector<Json> rows = autocomplete_local::lookup(c.query, settings);
    // Stops the test here, because reading rows[0] of an empty vector is undefined behaviour. The
    // first row alone is compared, so the cases also fix the ranking: "bid" has to put "1일 2회" on
    // top.
    ASSERT_FALSE(rows.empty()) << c.query;
    EXPECT_EQ(rows[0]["display"], c.display) << c.query;
  }
  std::vector<Json> common = autocomplete_local::lookup(
      "고혈압", Json{{"role", "pharmacist"}, {"pharmacy_mode", "common"}});
  ASSERT_FALSE(common.empty());
  EXPECT_EQ(common[0]["code"], "I10");
  store::close_thread();
  store::reset_for_testing();
}

// Line numbers in the messages count the header as 1, so a fault in the first data row is reported
// at 2. The last case has a clinical file with a header and no rows; it fails because the set as a
// whole lacks pharmacy terms.
TEST(DatasetSources, RefuseMalformedFiles) {
  struct Case {
    const char* file;
    std::string text;
    std::string message;
  };
  const std::string header = "display,korean,english,kind,source,aliases\n";
  const Case cases[] = {
      {"pharmacy.csv", "display,korean\n",
       "pharmacy.csv:1: the header must be "
       "display,korean,english,kind,source,aliases"},
      {"pharmacy.csv", header + ",가,,gadget,s,\n", "pharmacy.csv:2: unknown kind \"gadget\""},
      {"pharmacy.csv", header + ",가,,product\n", "pharmacy.csv:2: expected 6 fields"},
      {"pharmacy.csv", header + ",,,product,s,\n", "pharmacy.csv:2: a term needs a name"},
      {"clinical.csv", "korean,english,source,code,version,aliases,case_aliases,specialties\n",
       "a data set needs pharmacy terms"},
  };
  for (const Case& c : cases) {
    testing::TempDir dir;
    testing::write_file(dir / c.file, c.text);
    try {
      dataset::read_sources(dir.path());
      // Reached when read_sources accepts the text; without it a case that throws nothing would
      // pass.
      ADD_FAILURE() << c.text;
    } catch (const ValueError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

TEST(DatasetTool, BuildsFromTheCommandLine) {
  testing::TempDir dir;
  // The suffix in the file name is part of the case: the one row still has to be counted under
  // pharmacy below.
  testing::write_file(dir / "src/pharmacy-a.csv",
                      "display,korean,english,kind,source,aliases\n,타이레놀,Tylenol,product,s,\n");
  testing::write_file(dir / "key", std::string(64, 'a') + "\n");
  // With options missing the tool returns 2 and does not throw; the complete list below returns 0.
  EXPECT_EQ(dataset::run({"--sources", (dir / "src").string()}), 2);
  std::vector<std::string> args = {"--sources",
                                   (dir / "src").string(),
                                   "--out",
                                   (dir / "out").string(),
                                   "--key-file",
                                   (dir / "key").string(),
                                   "--signing-key",
                                   VELMORA_DEV_PRIVATE_KEY,
                                   "--sequence",
                                   "3",
                                   "--source-version",
                                   "v3"};
  ASSERT_EQ(dataset::run(args), 0);
  Json payload = store::manifest(testing::read_file(dir / "out/autocomplete-data.json"));
  EXPECT_EQ(payload["sequence"], 3);
  EXPECT_EQ(payload["counts"], Json({{"clinical", 0}, {"pharmacy", 1}}));
  EXPECT_NO_THROW(store::validate_file(dir / "out/autocomplete.cdb", payload));
}

}  // namespace
}  // namespace velmora
