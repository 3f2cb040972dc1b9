/*
 * Tests the operator's priority list, a CSV file of input word, completion and priority, kept
 * separately for each role. The first tests give text to the parser, which returns sorted entries
 * or throws a message that names the row. The fixture tests then save real files in a sandbox and
 * watch status and lookup pick up changes, keep the last good list after a broken save, and put
 * rows from an Excel provider ahead of the operator's. The provider is shared by the whole
 * process, so the fixture removes it after each test.
 */
#include <gtest/gtest.h>

#include <functional>

#include "dictionary/priority_terms.h"
#include "foundation/errors.h"
#include "tests/support/refusal.h"
#include "tests/support/sandbox.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using priority_terms::Entry;
using priority_terms::parse;

const std::string kHeader = "입력어,완성어,우선순위\n";
// The message starts with the row number, which each expected text below puts in front.
const char* const kBadRow = "행의 입력어·완성어를 확인하세요. 각 1~100자, 한 줄만 가능합니다.";

using testing::refusal;

TEST(PriorityParse, HeaderRules) {
  struct Case {
    std::string text;
    bool good;
  };
  // Byte order marks are skipped, even two in a row, and the final line break may be missing.
  // Otherwise the header must match exactly: a space after a comma, an extra column, another
  // column order or a blank line before it is refused.
  const Case cases[] = {
      {kHeader, true},
      {"\xEF\xBB\xBF" + kHeader, true},
      {"\xEF\xBB\xBF\xEF\xBB\xBF" + kHeader, true},
      {"입력어,완성어,우선순위", true},
      {"", false},
      {"\n" + kHeader, false},
      {"입력어, 완성어,우선순위\n", false},
      {"입력어,완성어,우선순위,메모\n", false},
      {"완성어,입력어,우선순위\n", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(refusal([&] { parse(c.text); }),
              c.good ? "" : "CSV 첫 줄은 입력어,완성어,우선순위여야 합니다.")
        << c.text;
}

TEST(PriorityParse, RowRulesAndMessages) {
  struct Case {
    std::string rows;
    std::string message;
  };
  const std::string a100(100, 'a');
  // The header is row 1, so the first data row is reported as row 2. A row without a completion
  // gets the general row message, while one that lacks only the priority gets the integer message.
  // The twenty-digit number is too large for a 64-bit integer but is still reported as out of
  // range, not as a non-integer. In the blank-line case the bad row is on the fifth line of the
  // file yet is called row 3.
  const Case cases[] = {
      {a100 + ",완성,1\n", ""},
      {a100 + "a,완성,1\n", std::string("2") + kBadRow},
      {"a," + a100 + "b,1\n", std::string("2") + kBadRow},
      {"   ,완성,1\n", std::string("2") + kBadRow},
      {"\"a\nb\",완성,1\n", std::string("2") + kBadRow},
      {"a,b,1,x\n", std::string("2") + kBadRow},
      {"a\n", std::string("2") + kBadRow},
      {"a,b\n", "2행 우선순위는 정수여야 합니다."},
      {"a,b, 5 \n", ""},
      {"a,b,+5\n", ""},
      {"a,b,1.5\n", "2행 우선순위는 정수여야 합니다."},
      {"a,b,abc\n", "2행 우선순위는 정수여야 합니다."},
      {"a,b,\xD9\xA3\n", "2행 우선순위는 정수여야 합니다."},  // Arabic-Indic digit
      {"a,b,0\n", "2행 우선순위는 1~10000입니다."},
      {"a,b,10001\n", "2행 우선순위는 1~10000입니다."},
      {"a,b,99999999999999999999\n", "2행 우선순위는 1~10000입니다."},
      // empty lines are skipped and not counted; a quoted field may span lines
      {"a,b,1\n\n\nc,d,0\n", "3행 우선순위는 1~10000입니다."},
      {"a,\"b\"\"c\",1\r\nc,d,x\r\n", "3행 우선순위는 정수여야 합니다."},
  };
  for (const Case& c : cases)
    EXPECT_EQ(refusal([&] { parse(kHeader + c.rows); }), c.message) << c.rows;
}

TEST(PriorityParse, EntriesAreSortedByKeyPriorityAndRow) {
  std::vector<Entry> entries = parse(kHeader + "Ab  C, Done ,3\nb,x,1\nab c,Two,3\nAB C,One,2\n");
  // The fields are key, priority, row and completion. The three spellings of the first word fold
  // to the key ab c, and priority 2 from row 5 goes ahead of the two entries with priority 3,
  // which keep their row order. The key is compared first, so b comes last in spite of its
  // priority 1.
  std::vector<Entry> expected = {
      {"ab c", 2, 5, "One"}, {"ab c", 3, 2, "Done"}, {"ab c", 3, 4, "Two"}, {"b", 1, 3, "x"}};
  EXPECT_EQ(entries, expected);
}

TEST(PriorityParse, AtMostTenThousandEntries) {
  std::string text = kHeader;
  for (int i = 0; i < 10000; ++i)
    text += "k" + std::to_string(i) + ",v,1\n";
  // Exactly 10000 entries are still accepted; the one added on the next line tips the list over
  // the limit.
  EXPECT_EQ(parse(text).size(), 10000u);
  EXPECT_EQ(refusal([&] { parse(text + "last,v,1\n"); }), "우선 용어는 최대 10000개입니다.");
}

class PriorityFile : public ::testing::Test {
 protected:
  // sandbox_ is a member and so exists before SetUp runs, which makes this path point into the
  // sandbox and not at a real configuration.
  void SetUp() override { path_ = priority_terms::source("pharmacist"); }
  void TearDown() override { priority_terms::set_excel_provider(nullptr); }
  // Writes the file with a distinct modification time, as a later save would have.
  void save(const std::string& text) {
    testing::write_file(path_, text);
    // The nth save is stamped n seconds ahead of the clock, so two saves within one clock tick
    // still get different times and the second is not taken for the file already read.
    fs::last_write_time(path_, fs::file_time_type::clock::now() + std::chrono::seconds(++saves_));
  }
  Json status() { return priority_terms::status("pharmacist"); }
  static std::vector<std::string> displays(const std::vector<Json>& rows) {
    std::vector<std::string> out;
    for (const Json& row : rows)
      out.push_back(row["display"].get<std::string>());
    return out;
  }
  testing::Sandbox sandbox_;
  fs::path path_;
  int saves_ = 0;
};

using Names = std::vector<std::string>;
const Json kPharmacist = {{"role", "pharmacist"}};

TEST_F(PriorityFile, LocationAndRoles) {
  EXPECT_EQ(path_, sandbox_.config() / "priority-pharmacist.csv");
  EXPECT_EQ(refusal([] { priority_terms::source("nurse"); }), "Unknown priority list role");
  EXPECT_EQ(refusal([] {
              priority_terms::lookup("a", Json{{"role", "nurse"}});
            }),
            "Unknown priority list role");
}

TEST_F(PriorityFile, StatusFollowsTheFile) {
  // A list that does not exist is an ordinary state: no entries and no error.
  EXPECT_EQ(status(), Json({{"path", path_.string()}, {"count", 0}, {"error", ""}}));
  save(kHeader);
  EXPECT_EQ(status()["count"], 0);
  save(kHeader + "ta,타이레놀,1\nte,테스트,2\n");
  EXPECT_EQ(status()["count"], 2);
  EXPECT_EQ(displays(priority_terms::lookup("t", kPharmacist)), Names({"타이레놀", "테스트"}));

  // A broken save keeps the last good list in service and says why.
  save(kHeader + "ta,타이레놀,0\n");
  EXPECT_EQ(status()["count"], 2);
  EXPECT_EQ(status()["error"], "2행 우선순위는 1~10000입니다.");
  EXPECT_EQ(displays(priority_terms::lookup("t", kPharmacist)), Names({"타이레놀", "테스트"}));
  save(kHeader + "tx,새 용어,1\n");
  // A good save replaces the list and also clears the error left by the broken one.
  EXPECT_EQ(status(), Json({{"path", path_.string()}, {"count", 1}, {"error", ""}}));
  EXPECT_EQ(displays(priority_terms::lookup("t", kPharmacist)), Names{"새 용어"});

  // Neither broken file is tied to an exact message: these bytes are not UTF-8, and the next save
  // has a quote that never closes. The count of 1 afterwards is still that of the last good list,
  // kept through both failures.
  save("\xff\xfe");
  EXPECT_FALSE(status()["error"].get<std::string>().empty());
  save(kHeader + "\"open,x,1\n");
  EXPECT_FALSE(status()["error"].get<std::string>().empty());
  EXPECT_EQ(status()["count"], 1);

  // Deleting the file is not treated like a broken save: the old list is dropped and not kept in
  // service.
  fs::remove(path_);
  EXPECT_EQ(status()["count"], 0);
  EXPECT_TRUE(priority_terms::lookup("t", kPharmacist).empty());
}

TEST_F(PriorityFile, OversizeFileIsReported) {
  // The body alone has the maximum size, so the header pushes the file over the limit.
  save(kHeader + std::string(priority_terms::MAX_BYTES, 'a'));
  EXPECT_EQ(status()["error"], "우선 용어 파일은 4MB 이하로 저장하세요.");
}

TEST_F(PriorityFile, OperatorRowsOrderAndExclusions) {
  save(kHeader +
       "abc,Exact five,5\n"
       "abcd,Longer one,1\n"
       "abc,Exact one,1\n"
       "abc,Exact one again,1\n"
       "abce,Same text,2\n"
       "abcf,SAME  text,3\n"
       "zzz,Other,1\n");
  std::vector<Json> rows = priority_terms::lookup("ABC", kPharmacist);
  // Priority decides before exactness: Longer one, with priority 1, precedes Exact five, which
  // matches the query exactly but has priority 5. Within priority 1 the exact matches go first,
  // although Longer one stands above them in the file, and they keep their file order. SAME  text
  // is missing because it normalises to the same text as the better placed Same text.
  EXPECT_EQ(displays(rows),
            Names({"Exact one", "Exact one again", "Longer one", "Same text", "Exact five"}));
  EXPECT_EQ(rows[0], Json({{"display", "Exact one"},
                           {"source", "운영자 지정 우선 용어"},
                           {"priority_term", true},
                           {"category", "지정 용어"}}));
  EXPECT_EQ(displays(priority_terms::lookup("abc", kPharmacist, 2)),
            Names({"Exact one", "Exact one again"}));
  // An excluded word equal to the input word removes all three abc rows; abcd and abce stay, since
  // only whole words are compared.
  Json excluding_input = {{"role", "pharmacist"}, {"excluded", {"ABC"}}};
  EXPECT_EQ(displays(priority_terms::lookup("abc", excluding_input)),
            Names({"Longer one", "Same text"}));
  // Excluding a completion removes both spellings of it, so the priority 3 row does not step in
  // for the priority 2 row.
  Json excluding_completion = {{"role", "pharmacist"}, {"excluded", {"same text"}}};
  EXPECT_EQ(displays(priority_terms::lookup("abc", excluding_completion)),
            Names({"Exact one", "Exact one again", "Longer one", "Exact five"}));
  EXPECT_TRUE(priority_terms::lookup("  ", kPharmacist).empty());
  // An overlong query just finds nothing here, whereas the full lookup refuses it with an error.
  EXPECT_TRUE(priority_terms::lookup(std::string(101, 'a'), kPharmacist).empty());
  // The physician's list is another file.
  EXPECT_TRUE(priority_terms::lookup("abc", Json::object()).empty());
}

TEST_F(PriorityFile, ExcelRowsComeFirstAndItsFailuresAreSilent) {
  save(kHeader + "ab,Shared,1\nab,Operator only,2\n");
  int calls = 0;
  std::function<std::vector<Json>()> answer = [] {
    return std::vector<Json>{Json{{"display", "shared"},
                                  {"source", "내 엑셀 · 목록"},
                                  {"priority_term", true},
                                  {"category", "등록 용어"}},
                             Json{{"display", "Excel only"},
                                  {"source", "내 엑셀 · 목록"},
                                  {"priority_term", true},
                                  {"category", "등록 용어"}}};
  };
  // The provider captures answer by reference, so assigning a new function to answer later changes
  // what it returns or throws without registering it again. The captured variables live only as
  // long as the test body, which is why TearDown has to clear the provider.
  priority_terms::set_excel_provider([&](const std::string& query, const Json&, int) {
    ++calls;
    EXPECT_EQ(query, "ab");
    return answer();
  });
  // The Excel row shared and the operator's Shared are equal once normalised, so only the Excel
  // one, which comes first, is kept.
  EXPECT_EQ(displays(priority_terms::lookup("ab", kPharmacist)),
            Names({"shared", "Excel only", "Operator only"}));
  // The limit applies to the merged list, so two Excel rows leave no room for the operator's.
  EXPECT_EQ(displays(priority_terms::lookup("ab", kPharmacist, 2)),
            Names({"shared", "Excel only"}));

  Json excel_only = {{"role", "pharmacist"}, {"autocomplete_source", "excel"}};
  EXPECT_EQ(displays(priority_terms::lookup("ab", excel_only)), Names({"shared", "Excel only"}));
  int before = calls;
  Json builtin = {{"role", "pharmacist"}, {"autocomplete_source", "builtin"}};
  EXPECT_EQ(displays(priority_terms::lookup("ab", builtin)), Names({"Shared", "Operator only"}));
  // With the builtin source the provider is not called at all; its rows are not merely filtered
  // out afterwards.
  EXPECT_EQ(calls, before);
  EXPECT_THROW(priority_terms::lookup("ab", Json{{"autocomplete_source", "all"}}), ValueError);

  // These four kinds of error from the provider cost only the Excel rows: the operator's rows are
  // still returned, and Shared reappears in the operator's spelling.
  for (int kind = 0; kind < 4; ++kind) {
    answer = [kind]() -> std::vector<Json> {
      if (kind == 0) throw OsError("disk");
      if (kind == 1) throw ValueError("bad list");
      if (kind == 2) throw KeyError("display");
      throw TypeError("row");
    };
    EXPECT_EQ(displays(priority_terms::lookup("ab", kPharmacist)),
              Names({"Shared", "Operator only"}));
  }
  // An error outside those four kinds is not hidden and reaches the caller.
  answer = []() -> std::vector<Json> { throw RuntimeError("not swallowed"); };
  EXPECT_THROW(priority_terms::lookup("ab", kPharmacist), RuntimeError);
}

}  // namespace
}  // namespace velmora
