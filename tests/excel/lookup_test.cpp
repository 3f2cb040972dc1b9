// The term-list lookup and its place in the priority lookup.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "dictionary/priority_terms.h"
#include "excel/term_lookup.h"
#include "excel/term_store.h"
#include "foundation/errors.h"
#include "tests/support/refusal.h"
#include "tests/support/sandbox.h"

namespace velmora::excel_terms {
namespace {

Json entry(long long row, const std::string& display, const std::string& code = "",
           bool searchable = true) {
  return Json{{"row", row},
              {"code", code},
              {"display", display},
              {"errors", Json::array()},
              {"warnings", Json::array()},
              {"skipped", false},
              {"code_searchable", searchable}};
}

Json report(std::vector<Json> entries) {
  return Json{{"filename", "a.xlsx"}, {"sha256", std::string(64, '0')}, {"entries", entries}};
}

// Collects the row numbers of a report, which add passes on as the selection, so that the whole
// report is registered.
std::set<long long> all_rows(const Json& r) {
  std::set<long long> out;
  for (const Json& e : r["entries"])
    out.insert(e["row"].get<long long>());
  return out;
}

// Registers under the pharmacist role, the one in the fixture's settings. The returned list
// carries the id that change() takes.
Json add(const std::string& name, std::vector<Json> entries, bool aliases = false) {
  Json r = report(std::move(entries));
  return register_list("pharmacist", r, all_rows(r), name, aliases);
}

// Flattens a result to display and source joined by a bar, so one comparison checks order, text
// and origin together.
std::vector<std::string> displays(const std::vector<Json>& rows) {
  std::vector<std::string> out;
  for (const Json& row : rows)
    out.push_back(row["display"].get<std::string>() + "|" + row["source"].get<std::string>());
  return out;
}

class LookupTest : public ::testing::Test {
 protected:
  Json settings_ = Json{{"role", "pharmacist"}};
  testing::Sandbox sandbox_;
};

TEST_F(LookupTest, EmptyQueriesAndMissingFiles) {
  // The query is a space and an ideographic space. It gives an empty result even for an unknown
  // role, while the same role with a real query is refused on the next line: blankness is decided
  // before the role matters.
  EXPECT_TRUE(lookup(" \u3000", Json{{"role", "nobody"}}).empty());
  EXPECT_EQ(testing::refusal([] { lookup("a", Json{{"role", "nobody"}}); }), "직업을 확인하세요.");
  EXPECT_TRUE(lookup("가", settings_).empty());
  // Without a role the physician's file is searched.
  add("p", {entry(2, "가나")});
  EXPECT_TRUE(lookup("가", Json::object()).empty());
  EXPECT_EQ(lookup("가", settings_).size(), 1u);
}

TEST_F(LookupTest, RowsAreCandidatesInKeyOrder) {
  // B is registered first and both lists hold 타이레놀, yet the result shows it once and from A. The
  // shorter key 타이 precedes it although it has the higher row number.
  add("B", {entry(2, "타이레놀"), entry(3, "TYLENOL"), entry(4, "타이")});
  add("A", {entry(2, "타이레놀"), entry(3, "tylenol")});
  std::vector<Json> rows = lookup("타이", settings_);
  EXPECT_EQ(displays(rows), (std::vector<std::string>{"타이|내 엑셀 · B", "타이레놀|내 엑셀 · A"}));
  EXPECT_EQ(rows[0], Json::parse(R"({"display": "타이", "source": "내 엑셀 · B",
      "priority_term": true, "category": "등록 용어"})"));
  // Displays that normalise alike: the first by code point wins.
  EXPECT_EQ(displays(lookup("ＴＹ", settings_)), (std::vector<std::string>{"TYLENOL|내 엑셀 · B"}));
}

TEST_F(LookupTest, CodesAreKeysOnlyWithAliases) {
  // Three codes start with ab1, but one result is expected: AB13 is marked as not searchable and
  // AB14 sits in a list registered without aliases.
  add("with", {entry(2, "아세트아미노펜", "AB12"), entry(3, "이부프로펜", "AB13", false)}, true);
  add("without", {entry(2, "나프록센", "AB14")});
  EXPECT_EQ(displays(lookup("ab1", settings_)),
            (std::vector<std::string>{"아세트아미노펜|내 엑셀 · with"}));
  // An excluded code hides only the rows found through it.
  Json s = settings_;
  s["excluded"] = Json::array({"ab12"});
  EXPECT_TRUE(lookup("ab", s).empty());
  EXPECT_EQ(lookup("아세", s).size(), 1u);
  // Excluding the display text hides the row even when the query reaches it through its code,
  // unlike the code exclusion above, which leaves the row reachable by name.
  s["excluded"] = Json::array({"아세트아미노펜"});
  EXPECT_TRUE(lookup("ab", s).empty());
}

TEST_F(LookupTest, SwitchedOffListsAndTheLimit) {
  // Twelve entries run from 약a to 약l. The default limit of ten therefore ends at 약j, the tenth
  // letter.
  std::vector<Json> many;
  for (int i = 0; i < 12; ++i)
    many.push_back(entry(2 + i, "약" + std::string(1, static_cast<char>('a' + i))));
  Json list = add("L", many);
  std::vector<Json> rows = lookup("약", settings_);
  ASSERT_EQ(rows.size(), 10u);
  EXPECT_EQ(rows.back()["display"], "약j");
  EXPECT_EQ(lookup("약a", settings_).size(), 1u);  // a key equal to the query matches
  EXPECT_EQ(lookup("약", settings_, 3).size(), 3u);
  // change() toggles: the first call switches the list off and the second, with the same id,
  // switches it on again.
  change("pharmacist", list["id"]);
  EXPECT_TRUE(lookup("약", settings_).empty());
  change("pharmacist", list["id"]);
  EXPECT_EQ(lookup("약", settings_).size(), 10u);
}

TEST_F(LookupTest, AWriteIsSeenEvenWithTheSameStamp) {
  add("L", {entry(2, "가")});
  // This lookup has to come before the write, so that a result kept from it would show up as the
  // old text below.
  EXPECT_EQ(lookup("가", settings_).size(), 1u);
  std::filesystem::path path = location("pharmacist");
  auto stamp = std::filesystem::last_write_time(path);
  Json document = load("pharmacist");
  document["lists"][0]["entries"][0]["display"] = "각";  // same size in bytes
  write("pharmacist", document);
  // Putting the old time back leaves neither size nor timestamp to reveal the change, as both
  // syllables take three bytes in UTF-8. The new text must be found all the same.
  std::filesystem::last_write_time(path, stamp);
  EXPECT_EQ(displays(lookup("각", settings_)), (std::vector<std::string>{"각|내 엑셀 · L"}));
}

TEST_F(LookupTest, DamagedListsFailWithKeyOrTypeErrors) {
  add("L", {entry(2, "가")});
  // write() accepts the damaged document, so the error surfaces at the lookup. A missing key and a
  // value of the wrong type are told apart by the exception.
  Json document = load("pharmacist");
  document["lists"][0].erase("aliases");
  write("pharmacist", document);
  EXPECT_THROW(lookup("가", settings_), KeyError);
  document["lists"][0]["aliases"] = "yes";
  write("pharmacist", document);
  EXPECT_THROW(lookup("가", settings_), TypeError);
}

TEST_F(LookupTest, LookupsRunBesideRegistrations) {
  Json first = add("L", {entry(2, "가나")});
  std::atomic<bool> done{false};
  std::thread reader([&] {
    // A failed ASSERT inside the lambda returns from the lambda alone, which ends the thread and
    // still lets the join below finish. Two is the ceiling because the lists hold just two
    // distinct displays, 가나 and 가다.
    while (!done.load()) {
      std::vector<Json> rows = lookup("가", settings_);
      ASSERT_LE(rows.size(), 2u);
    }
  });
  // The toggle count must stay even: after 20 calls the first list is on again, which the final
  // count of two relies on.
  for (int i = 0; i < 20; ++i) {
    add("M" + std::to_string(i), {entry(2, "가다")});
    change("pharmacist", first["id"]);
  }
  // Must be set before the join, or the reader loops forever.
  done = true;
  reader.join();
  EXPECT_EQ(lookup("가", settings_).size(), 2u);  // 가나 (switched on again) and 가다 once
}

TEST_F(LookupTest, PriorityLookupPutsExcelRowsFirst) {
  // Hooks the term lists into the priority lookup. The provider is process-wide state, so the last
  // line of the test removes it again for the tests that follow.
  install_provider();
  add("L", {entry(2, "타이레놀정")});
  testing::write_file(sandbox_.config() / "priority-pharmacist.csv",
                      "입력어,완성어,우선순위\n타이,타이레놀정,1\n타이,타이밍,2\n");
  Json s = settings_;
  EXPECT_EQ(displays(priority_terms::lookup("타이", s)),
            (std::vector<std::string>{"타이레놀정|내 엑셀 · L", "타이밍|운영자 지정 우선 용어"}));
  // With the default source, 타이레놀정 is in both the list and the operator file but appears once,
  // credited to the list. Restricting the source to excel leaves that one row; builtin gives both
  // operator rows, now with the operator as the source.
  s["autocomplete_source"] = "excel";
  EXPECT_EQ(priority_terms::lookup("타이", s).size(), 1u);
  s["autocomplete_source"] = "builtin";
  EXPECT_EQ(priority_terms::lookup("타이", s).size(), 2u);
  EXPECT_EQ(priority_terms::lookup("타이", s)[0]["source"], "운영자 지정 우선 용어");
  // A damaged list is silent: the operator rows still come.
  testing::write_file(location("pharmacist"), "[]");
  s["autocomplete_source"] = "both";
  EXPECT_EQ(priority_terms::lookup("타이", s).size(), 2u);
  priority_terms::set_excel_provider(nullptr);
}

}  // namespace
}  // namespace velmora::excel_terms
