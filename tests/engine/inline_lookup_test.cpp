// The candidate merge over the priority list, phrases and dictionary.
#include <string>
#include <vector>

#include "engine/inline_assist.h"
#include "foundation/errors.h"
#include "tests/engine/engine_fixture.h"

namespace velmora::inline_assist {
namespace {

using testing::row;

// The rows of the two helpers below differ only in this source label, which marks a row as the
// operator's.
constexpr const char* OPERATOR = "운영자 지정 우선 용어";

Json excel_row(const std::string& display) {
  return row(display, {{"source", "내 엑셀 · 목록"}, {"priority_term", true}});
}
Json operator_row(const std::string& display) {
  return row(display, {{"source", OPERATOR}, {"priority_term", true}});
}

// Scripted sources that count how often each is asked.
struct Script {
  // These rows come back whatever the query is, so the tests see the merge alone, without any
  // matching by the sources.
  std::vector<Json> priority, phrases, dictionary;
  // Runs after the call is counted and its settings are kept, so a lookup that throws still shows
  // in asked_dictionary.
  std::function<void()> dictionary_failure;
  std::string mode = "both";
  int asked_priority = 0, asked_phrases = 0, asked_dictionary = 0;
  Json dictionary_settings;

  // The lambdas capture this, so the sources must not outlive the Script. They read its fields at
  // call time.
  LookupSources sources() {
    LookupSources s;
    s.priority = [this](const std::string&, const Json&) {
      ++asked_priority;
      return priority;
    };
    s.phrases = [this](const std::string&, const Json&, const Json&) {
      ++asked_phrases;
      return phrases;
    };
    s.dictionary = [this](const std::string&, const Json& settings) {
      ++asked_dictionary;
      dictionary_settings = settings;
      if (dictionary_failure) dictionary_failure();
      return dictionary;
    };
    s.source_mode = [this](const Json&) { return mode; };
    return s;
  }
  LookupResult run(const std::string& query = "타이", const Json& settings = Json::object()) {
    return Inline::lookup_with(sources(), query, settings);
  }
};

std::vector<std::string> displays(const LookupResult& result) {
  std::vector<std::string> out;
  for (const Json& r : result.rows)
    out.push_back(r["display"]);
  return out;
}

// The priority list holds a row, so an empty result means the query was turned away before any
// source was asked. The counters add up over all four queries.
TEST(InlineLookupTest, NumbersAndDosesAskNoSource) {
  Script script;
  script.priority = {row("x")};
  for (const char* query : {"10", "500mg", "", "1/2정"}) {
    LookupResult result = script.run(query);
    EXPECT_TRUE(result.rows.empty()) << query;
    EXPECT_TRUE(result.errors.empty());
  }
  EXPECT_EQ(script.asked_priority + script.asked_phrases + script.asked_dictionary, 0);
}

// Only the mode keeps the dictionary's row out: the other two sources are empty and every place is
// free.
TEST(InlineLookupTest, ExcelOnlyNeverAsksTheDictionary) {
  Script script;
  script.mode = "excel";
  script.dictionary = {row("타이레놀")};
  EXPECT_TRUE(script.run().rows.empty());
  EXPECT_EQ(script.asked_dictionary, 0);
}

// With operator rows alone in the priority list the dictionary is left out, although the mode is
// both and only 1 + 3 = 4 of ten places are taken.
TEST(InlineLookupTest, OperatorRowsAloneStopBeforeTheDictionary) {
  Script script;
  script.priority = {operator_row("타이레놀정 500mg")};
  script.phrases = {row("타이1", {{"personal", true}}), row("타이2", {{"personal", true}}),
                    row("타이3", {{"personal", true}})};
  script.dictionary = {row("타이레놀")};
  EXPECT_EQ(displays(script.run()),
            (std::vector<std::string>{"타이레놀정 500mg", "타이1", "타이2", "타이3"}));
  EXPECT_EQ(script.asked_dictionary, 0);
}

// One Excel row beside the operator row brings the dictionary back. Its 타이레놀정 repeats a priority
// row and is dropped, so only 타이레놀 is added at the end.
TEST(InlineLookupTest, MixedPriorityRowsAskTheDictionary) {
  Script script;
  script.priority = {excel_row("타이레놀 ER"), operator_row("타이레놀정")};
  script.dictionary = {row("타이레놀"), row("타이레놀정")};
  EXPECT_EQ(displays(script.run()),
            (std::vector<std::string>{"타이레놀 ER", "타이레놀정", "타이레놀"}));
  EXPECT_EQ(script.asked_dictionary, 1);
}

// Displays are compared with case, repeated blanks and full-width letters folded, so both personal
// variants of Tylenol ER collapse into the Excel row that came first.
TEST(InlineLookupTest, FirstRowOfANormalisedDisplayWins) {
  Script script;
  script.priority = {excel_row("Tylenol ER")};
  script.phrases = {row("tylenol  er", {{"personal", true}}),
                    row("ＴＹＬＥＮＯＬ ＥＲ", {{"personal", true}}),
                    row("tyl", {{"personal", true}})};
  LookupResult result = script.run("tyl");
  EXPECT_EQ(displays(result), (std::vector<std::string>{"Tylenol ER", "tyl"}));
  EXPECT_EQ(result.rows[0]["source"], "내 엑셀 · 목록");
}

// 6 + 6 = 12 rows are cut to ten. Four f rows are among them although the query is p: the merge
// does not filter by query. Asking the dictionary would leave a label in errors.
TEST(InlineLookupTest, TenRowsFromTheFirstSourcesSkipTheDictionary) {
  Script script;
  for (int i = 0; i < 6; ++i)
    script.priority.push_back(excel_row("p" + std::to_string(i)));
  for (int i = 0; i < 6; ++i)
    script.phrases.push_back(row("f" + std::to_string(i)));
  script.dictionary_failure = [] { throw OsError("never asked"); };
  LookupResult result = script.run("p");
  EXPECT_EQ(result.rows.size(), 10u);
  EXPECT_TRUE(result.errors.empty());
  EXPECT_EQ(script.asked_dictionary, 0);
}

// Each of these four failure types ends in the same label, whatever its message, and the rows
// gathered before the dictionary are kept.
TEST(InlineLookupTest, DictionaryFailuresBecomeALabel) {
  for (auto failure :
       std::vector<std::function<void()>>{[] { throw OsError("missing"); },
                                          [] { throw ValueError("자동완성 검색어를 확인하세요."); },
                                          [] { throw DatabaseError("file is not a database"); },
                                          [] { throw OperationalError("disk I/O error"); }}) {
    Script script;
    script.priority = {excel_row("타이레놀 ER")};
    script.phrases = {row("타이밍", {{"personal", true}})};
    script.dictionary_failure = failure;
    LookupResult result = script.run();
    EXPECT_EQ(displays(result), (std::vector<std::string>{"타이레놀 ER", "타이밍"}));
    EXPECT_EQ(result.errors, std::vector<std::string>{"PC 자동완성 사전"});
  }
  // A RuntimeError is not turned into the label; it leaves the lookup and reaches the caller.
  Script other;
  other.dictionary_failure = [] { throw RuntimeError("unexpected"); };
  EXPECT_THROW(other.run(), RuntimeError);
}

// Seven priority rows leave three places. P1 and p4 repeat earlier rows and are skipped without
// using one, so d1, d2 and d3 fill the list and d4 to d6 fall off.
TEST(InlineLookupTest, DictionaryRowsFillUpAfterTheOthers) {
  Script script;
  for (int i = 0; i < 7; ++i)
    script.priority.push_back(excel_row("p" + std::to_string(i)));
  script.dictionary = {row("P1"), row("d1"), row("p4"), row("d2"),
                       row("d3"), row("d4"), row("d5"), row("d6")};
  EXPECT_EQ(displays(script.run("p")),
            (std::vector<std::string>{"p0", "p1", "p2", "p3", "p4", "p5", "p6", "d1", "d2", "d3"}));
}

// The dictionary receives pharmacy_mode all in place of the caller's drug. The change must be made
// on a copy, or the caller would lose its own choice.
TEST(InlineLookupTest, DictionaryGetsEveryPharmacyKindOnACopy) {
  Script script;
  Json settings = {{"role", "pharmacist"}, {"pharmacy_mode", "drug"}};
  script.run("타이", settings);
  EXPECT_EQ(script.dictionary_settings, (Json{{"role", "pharmacist"}, {"pharmacy_mode", "all"}}));
  EXPECT_EQ(settings["pharmacy_mode"], "drug");
}

// A textual query throws on the unknown source, while 500 returns no rows: numbers are turned away
// before the setting matters.
TEST(InlineLookupTest, UnknownSourceSettingFailsEveryTextualLookup) {
  Json settings = {{"autocomplete_source", "cloud"}};
  try {
    Inline::lookup("타이", "", settings);
    FAIL();
  } catch (const ValueError& error) {
    EXPECT_STREQ(error.what(), "자동완성에 사용할 자료를 선택하세요.");
  }
  EXPECT_TRUE(Inline::lookup("500", "", settings).rows.empty());
}

// The row displays the phrase's body, not its shortcut, and is marked personal. The second
// argument is the context; changing it must leave the rows equal.
TEST(InlineLookupTest, PhrasesComeFromTheSettingsAndContextDoesNotMatter) {
  testing::Sandbox sandbox;
  Json settings = {
      {"role", "pharmacist"},
      {"autocomplete_source", "excel"},
      {"phrases", Json::array({{{"shortcut", "입고"}, {"body", "입고 문의 드립니다."}}})},
      {"excluded", Json::array()}};
  LookupResult first = Inline::lookup("입", "", settings);
  LookupResult second = Inline::lookup("입", "아무 문맥", settings);
  ASSERT_EQ(first.rows.size(), 1u);
  EXPECT_EQ(first.rows[0]["display"], "입고 문의 드립니다.");
  EXPECT_EQ(first.rows[0]["personal"], true);
  EXPECT_EQ(first.rows, second.rows);
}

}  // namespace
}  // namespace velmora::inline_assist
