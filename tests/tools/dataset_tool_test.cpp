/*
 * Runs the data set tool as a separate process on a one-row source and checks its output with the
 * program's own autocomplete store code. A valid build comes first and its manifest and database
 * digest are kept. Each refused build then writes to the same output folder, so any change to the
 * published files shows up against those two values.
 */
#include <gtest/gtest.h>

#include "dictionary/autocomplete_store.h"
#include "tests/support/sandbox.h"
#include "tests/tools/tool_run.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
namespace store = autocomplete_store;

class DatasetTool : public ::testing::Test {
 protected:
  void SetUp() override {
    // A header and one row, with the display and aliases columns left empty.
    testing::write_file(
        dir_ / "src/pharmacy-a.csv",
        "display,korean,english,kind,source,aliases\n,타이레놀,Tylenol,product,s,\n");
    testing::write_file(dir_ / "key", std::string(64, 'a') + "\n");
  }

  // Only the sequence, version and date vary between runs; sources, keys and output folder stay
  // the same.
  testing::ToolRun build(const std::string& sequence, const std::string& version,
                         const std::string& date = "2026-12-01") {
    return testing::run_tool(
        VELMORA_DATASET_TOOL,
        {"--sources", (dir_ / "src").string(), "--out", out().string(), "--key-file",
         (dir_ / "key").string(), "--signing-key", VELMORA_DEV_PRIVATE_KEY, "--sequence", sequence,
         "--source-version", version, "--source-date", date});
  }

  fs::path out() const { return dir_ / "out"; }

  testing::TempDir dir_;
};

// What the tool signs, every installation must accept; what an installation
// would refuse, the tool refuses, says why, and leaves the published set as it was.
TEST_F(DatasetTool, RefusesWhatTheProgramWouldRefuse) {
  testing::ToolRun good = build("7", "v7");
  ASSERT_EQ(good.status, 0) << good.output;
  const std::string manifest = testing::read_file(out() / "autocomplete-data.json");
  const std::string database = store::digest(out() / "autocomplete.cdb");
  Json payload = store::manifest(manifest);
  EXPECT_EQ(payload["sequence"], 7);
  // The database is checked against the payload read from the signed manifest, so the two files
  // must agree with each other.
  EXPECT_NO_THROW(store::validate_file(out() / "autocomplete.cdb", payload));

  struct Case {
    std::string sequence, version, date, sentence;
  };
  const std::string unsupported = "지원하지 않는 자동완성 자료입니다.";
  const std::string bad_version = "자동완성 자료 날짜가 올바르지 않습니다.";
  // The first three cases vary the sequence: zero, negative, and 2147483648, one more than a
  // signed 32-bit integer holds. The others keep sequence 8 and use a version with a space, a
  // version of 81 characters or a date of 101.
  const Case cases[] = {
      {"0", "v8", "", unsupported},
      {"-1", "v8", "", unsupported},
      {"2147483648", "v8", "", unsupported},
      {"8", "v 8", "", bad_version},
      {"8", std::string(81, 'v'), "", bad_version},
      {"8", "v8", std::string(101, 'd'), bad_version},
  };
  for (const Case& c : cases) {
    testing::ToolRun run = build(c.sequence, c.version, c.date);
    EXPECT_EQ(run.status, 1) << c.sequence << " " << c.version << "\n" << run.output;
    // The program's own sentence must appear inside the tool's message, so a refusal for another
    // reason does not pass.
    EXPECT_NE(run.output.find("the program would refuse this data set (" + c.sentence + "): "),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("; nothing was signed\n"), std::string::npos) << run.output;
    EXPECT_EQ(testing::read_file(out() / "autocomplete-data.json"), manifest) << c.sequence;
    EXPECT_EQ(store::digest(out() / "autocomplete.cdb"), database) << c.sequence;
    // A refused build must not leave its unfinished database beside the published one.
    EXPECT_FALSE(fs::exists(out() / "autocomplete.cdb.partial"));
  }
}

}  // namespace
}  // namespace velmora
