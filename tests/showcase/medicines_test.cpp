// Medicine records, the folded search key and the query predicate.
#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "foundation/json.h"
#include "foundation/text.h"
#include "showcase/product_showcase_fields.h"
#include "showcase/showcase_medicines.h"
#include "tests/support/refusal.h"

namespace {

using namespace velmora;
using namespace velmora::showcase_medicines;
using velmora::testing::refusal;

// One sentence for a seventh group, a repeated group, a name that is not in the list and a value
// that is not a list.
const std::string GROUP_SENTENCE = "약품 종류를 중복 없이 최대 6개 지정해 주세요.";
// Given to texts of at most nine characters that are not nine digits. Ten digits, or a JSON
// number, fail the general text rule first and get TEXT_FORM.
const std::string CODE_SENTENCE = "식약처 품목기준코드는 숫자 9자리입니다.";
const std::string TEXT_FORM = "제품 목록의 글자 형식 또는 길이를 확인해 주세요.";

// normalize receives the text rule as an argument, so its length and character refusals use the
// same sentences as the rest of the catalog.
ShowcaseMedicine checked(const Json& item) {
  return normalize(item, &product_showcase::text);
}

Json product(const std::string& category, const Json& medicine) {
  Json item = {{"category", category}};
  // A discarded value stands for a missing member, which is allowed. A null is a member that is
  // present with the wrong type, so it is added here and must be refused.
  if (!medicine.is_discarded()) item["medicine"] = medicine;
  return item;
}

TEST(ShowcaseMedicineRecord, GroupsDefaultToTheCategory) {
  // Without a groups member the category becomes the only group, provided it is itself a group
  // name; "일반의약품" is not, so the list stays empty. An explicit empty list is respected and not
  // filled from the category.
  EXPECT_EQ(checked(product("감기·기침", Json::object())).groups,
            std::vector<std::string>{"감기·기침"});
  EXPECT_TRUE(checked(product("일반의약품", Json::object())).groups.empty());
  EXPECT_TRUE(checked(product("감기·기침", {{"groups", Json::array()}})).groups.empty());
}

TEST(ShowcaseMedicineRecord, WithoutMedicineMember) {
  ShowcaseMedicine m = checked(product("해열·진통", Json(Json::value_t::discarded)));
  // Goes through the FIELDS table by member pointer, so a field added to the table is checked here
  // as well. Form and product type are checked apart because they have defaults that are not
  // empty.
  for (const Field& field : FIELDS)
    EXPECT_EQ(m.*field.member, "") << field.name;
  EXPECT_EQ(m.form, "제형 미확인");
  EXPECT_EQ(m.product_type, "완제의약품");
}

TEST(ShowcaseMedicineRecord, Refusals) {
  Json six = Json::array();
  for (int i = 0; i < 6; ++i)
    six.push_back(std::string(GROUPS[static_cast<std::size_t>(i)]));
  // The seventh group is a valid name and differs from the other six, so the number of groups is
  // all that is wrong.
  Json seven = six;
  seven.push_back(std::string(GROUPS[6]));
  EXPECT_EQ(checked(product("일반의약품", {{"groups", six}})).groups.size(), 6u);
  struct Case {
    Json medicine;
    std::string sentence;
  } cases[] = {
      {nullptr, "약품 상세 정보의 형식을 확인해 주세요."},
      {Json::array(), "약품 상세 정보의 형식을 확인해 주세요."},
      {{{"product_type", "원료의약품"}},
       "제조사별 약품에는 완제의약품을 등록해 주세요. 원료·의약외품·건강기능식품은 별도 "
       "자료입니다."},
      {{{"product_type", nullptr}},
       "제조사별 약품에는 완제의약품을 등록해 주세요. 원료·의약외품·건강기능식품은 별도 "
       "자료입니다."},
      {{{"groups", seven}}, GROUP_SENTENCE},
      {{{"groups", {"감기·기침", "감기·기침"}}}, GROUP_SENTENCE},
      {{{"groups", {"감기·기침 "}}}, GROUP_SENTENCE},
      {{{"groups", "감기·기침"}}, GROUP_SENTENCE},
      {{{"form", "정제 "}}, "약품 제형 분류를 확인해 주세요."},
      {{{"form", nullptr}}, "약품 제형 분류를 확인해 주세요."},
      {{{"item_code", "12345678"}}, CODE_SENTENCE},
      {{{"item_code", "12345678a"}}, CODE_SENTENCE},
      {{{"item_code", 123456789}}, TEXT_FORM},
      {{{"item_code", "1234567890"}}, TEXT_FORM},
      {{{"ingredient", std::string(801, 'a')}}, TEXT_FORM},
      {{{"route", "경구\t"}}, "제품 목록에 사용할 수 없는 문자가 있습니다."},
  };
  // The category is not a group name, so it adds nothing to the groups under test. The null
  // product type and the null form are refused, although leaving either out would give its
  // default.
  for (const Case& c : cases)
    EXPECT_EQ(refusal([&] { checked(product("일반의약품", c.medicine)); }), c.sentence)
        << c.medicine.dump();
}

TEST(ShowcaseMedicineRecord, ItemCodeAndFieldsTrimmed) {
  // The code is trimmed before its digits are counted, and a blank one means that there is no
  // code.
  EXPECT_EQ(checked(product("일반의약품", {{"item_code", "   "}})).item_code, "");
  // Members with unknown names are ignored. The ingredient is trimmed, whereas the form must match
  // a listed name exactly: "정제 " is refused above.
  ShowcaseMedicine m = checked(product("일반의약품", {{"item_code", "123456789"},
                                                      {"ingredient", " 아세트아미노펜 "},
                                                      {"form", "정제"},
                                                      {"unknown", 1}}));
  EXPECT_EQ(m.item_code, "123456789");
  EXPECT_EQ(m.ingredient, "아세트아미노펜");
  EXPECT_EQ(m.form, "정제");
}

TEST(ShowcaseFold, Forms) {
  // NFKC alone would turn these letters into conjoining jamo such as U+110B. The folded text has
  // the ordinary letters, so a typed consonant and a stored one compare equal.
  EXPECT_EQ(fold("ㅇㅅㅌ"), "ㅇㅅㅌ");
  EXPECT_EQ(fold("\u1110"), "ㅌ");
  EXPECT_EQ(fold("ＭＧ"), "mg");
  EXPECT_EQ(fold("Straße"), "strasse");
  // Letters that can form a syllable are joined, so a lone consonant survives only where no vowel
  // follows it.
  EXPECT_EQ(fold("ㅌㅏ"), "타");
  EXPECT_EQ(fold("\u1100\u1161\u11b7"), "감");
  EXPECT_EQ(fold("\uffa1"), "ㄱ");  // half-width kiyeok
}

TEST(ShowcaseInitials, Forms) {
  EXPECT_EQ(initials("아세트아미노펜정 500밀리그램"), "ㅇㅅㅌㅇㅁㄴㅍㅈ 500ㅁㄹㄱㄹ");
  EXPECT_EQ(initials("Vitamin C 1000"), "Vitamin C 1000");
  // The first and the last syllable of the Unicode block give ㄱ and ㅎ. Characters that are not
  // syllables pass unchanged, and the conjoining U+1100 is not turned into ㄱ here; that is left to
  // fold.
  EXPECT_EQ(initials("가힣ㄱ\u1100"), "ㄱㅎㄱ\u1100");
}

TEST(ShowcaseMatcher, Terms) {
  using Kind = Matcher::Kind;
  struct Case {
    std::string query;
    // Kind and order are both compared. A point belongs to a number only between digits: "2.5" is
    // one term, while "1.mg" gives 1 and ".mg", and ".5" gives "." and 5. A run of consonants is
    // an initial term only if no syllable is attached to it, so "ㅇㅅㅌ아" is plain text.
    std::vector<std::pair<Kind, std::string>> terms;
  } cases[] = {
      {"500mg", {{Kind::number, "500"}, {Kind::text, "mg"}}},
      {"ㅇㅅㅌ 500", {{Kind::initial, "ㅇㅅㅌ"}, {Kind::number, "500"}}},
      {"mg/ml", {{Kind::text, "mg/ml"}}},
      {"1.mg", {{Kind::number, "1"}, {Kind::text, ".mg"}}},
      {".5", {{Kind::text, "."}, {Kind::number, "5"}}},
      {"２.５", {{Kind::number, "2.5"}}},
      {"ㅇㅅㅌ아", {{Kind::text, "ㅇㅅㅌ아"}}},
      {"ㅌㅏ", {{Kind::text, "타"}}},
      {" \t\n", {}},
      {"", {}},
  };
  for (const Case& c : cases) {
    std::vector<std::pair<Kind, std::string>> got;
    // The matcher has a name so that it outlives the loop, which keeps its terms valid even if
    // terms() returns a reference.
    Matcher match = matcher(c.query);
    for (const Matcher::Term& t : match.terms())
      got.emplace_back(t.kind, t.value);
    EXPECT_EQ(got, c.terms) << c.query;
  }
}

ShowcaseProduct row(const std::string& name, const std::string& ingredient = "") {
  ShowcaseProduct r;
  r.name = name;
  r.section = "medicines";
  r.category = "일반의약품";
  r.classification = "otc";
  r.medicine.ingredient = ingredient;
  r.medicine.form = "정제";
  r.medicine.product_type = "완제의약품";
  // Must come last, because it derives the search text and the initials from the fields set above.
  // A test that changes a searched field later has to call it again before matching.
  index(r);
  return r;
}

TEST(ShowcaseMatcher, NumberBoundary) {
  struct Case {
    std::string query, search_text;
    bool found;
  } cases[] = {
      {"500", "500밀리그램", true}, {"500", "정 500mg", true}, {"500", "1500 500.5", false},
      {"2.5", "2.5mg", true},       {"2.5", "12.5mg", false},  {"2.5", "2.55", false},
      {"5", "0.5", false},          {"5", "5.0", false},       {"5", "5 정", true},
      {"２.５", "2.5mg", true},     {"500", "٥٠٠", false},
  };
  for (const Case& c : cases) {
    ShowcaseProduct r;
    // Sets the search text directly, without index. It has to be folded because the query is
    // folded too. The number 500 is not found in "1500 500.5": the first has a digit before it and
    // the second goes on with ".5".
    r._search = fold(c.search_text);
    EXPECT_EQ(matcher(c.query)(r), c.found) << c.query << " in " << c.search_text;
  }
}

// A text term is found wherever it stands in the search text: at its start
// and end, across every place of a 16-byte block, and when only its first
// and last bytes agree.
TEST(ShowcaseMatcher, TextTermsFoundWhereverTheyStand) {
  const std::string letters[] = {"가", "나", "제", "품", "a", "b", " ", "ㄱ"};
  // A fixed seed makes each run repeat the same cases. The remainders below are used in place of a
  // standard distribution, whose results may differ between libraries.
  std::mt19937 random(17);
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    // Up to 47 letters of one to three bytes each, so a text can span several blocks and letters
    // start at changing offsets.
    for (std::size_t n = random() % 48; n > 0; --n)
      text += letters[random() % std::size(letters)];
    std::string needle;
    // About two of three rounds cut the needle out of the text, so that it is certain to be there;
    // random needles would seldom match a long stretch. The check for an empty text also prevents
    // a remainder by zero.
    if (!text.empty() && random() % 3 != 0) {
      const std::size_t at = random() % text.size();
      // Positions and lengths are in bytes, so a needle may begin or end inside a letter. With 10
      // bytes and a start at 7, the length is 1 to 3, never empty and never past the end.
      needle = text.substr(at, 1 + random() % (text.size() - at));
    } else {
      for (std::size_t n = 1 + random() % 4; n > 0; --n)
        needle += letters[random() % std::size(letters)];
    }
    ShowcaseProduct r;
    r._search = text;
    // Built from a ready term, because matcher() would fold the needle and split it at spaces.
    const Matcher match({{Matcher::Kind::text, needle}});
    EXPECT_EQ(match(r), text.find(needle) != std::string::npos) << needle << " in " << text;
  }
}

TEST(ShowcaseMatcher, InitialsMatchOnlyTheStartOfTheName) {
  ShowcaseProduct tablet = row("아세트아미노펜정 500밀리그램");
  ShowcaseProduct child = row("어린이아세트아미노펜");
  // The initials contain ㅇㅅㅌ from the fourth letter on, so a search at any position would find
  // this row. The refusal below shows that only the start counts.
  EXPECT_EQ(child._initials, "ㅇㄹㅇㅇㅅㅌㅇㅁㄴㅍ");
  EXPECT_TRUE(matcher("ㅇㅅㅌ")(tablet));
  EXPECT_FALSE(matcher("ㅇㅅㅌ")(child));
  EXPECT_FALSE(matcher("ㅈ")(tablet));
  // Every term has to hold: the initials match in both queries, but 250 is nowhere in this row.
  EXPECT_TRUE(matcher("ㅇㅅㅌ 500")(tablet));
  EXPECT_FALSE(matcher("ㅇㅅㅌ 250")(tablet));
  EXPECT_TRUE(matcher("")(child));
}

// The same rows come back however the user's text was composed.
TEST(ShowcaseMatcher, InitialConsonantSearchFindsTheSameRows) {
  std::vector<ShowcaseProduct> rows = {
      row("감기엔 시럽", "구아이페네신"),
      row("나돌정", "아세트아미노펜 500mg"),
      row("눈드롭 점안액", "옥시메타졸린"),
      row("타이레놀 8시간 ER", "아세트아미노펜 650mg"),
      row("해열정 1500", "아세트아미노펜 1500mg"),
      row("어린이 해열 시럽", "아세트아미노펜 500.5mg"),
  };
  // Holds the rows by reference, so the row added near the end of the test is searched as well.
  // Names come back as stored and in row order.
  auto names = [&](const std::string& query) {
    std::vector<std::string> out;
    Matcher match = matcher(query);
    for (const ShowcaseProduct& r : rows)
      if (match(r)) out.push_back(r.name);
    return out;
  };
  using Names = std::vector<std::string>;
  EXPECT_EQ(names("ㄱ"), Names{"감기엔 시럽"});
  EXPECT_EQ(names("ㄴㄷ"), (Names{"나돌정", "눈드롭 점안액"}));
  // The rows with 1500mg and 500.5mg are near misses, which the number boundary keeps out.
  EXPECT_EQ(names("아세트아미노펜 500"), Names{"나돌정"});
  EXPECT_EQ(names("아세트아미노펜 650"), Names{"타이레놀 8시간 ER"});
  // Conjoining jamo, half-width letters and full-width digits.
  EXPECT_EQ(names("\u1100"), names("ㄱ"));
  EXPECT_EQ(names("\uffa1"), names("ㄱ"));
  EXPECT_EQ(names("\u1102\u1103"), names("ㄴㄷ"));
  EXPECT_EQ(names("아세트아미노펜 ５００"), names("아세트아미노펜 500"));
  EXPECT_EQ(names("\u110b\u1161\u1109\u1166\u1110\u1173"), names("아세트"));
  EXPECT_EQ(names("ＥＲ"), Names{"타이레놀 8시간 ER"});
  // A name stored decomposed is found by its composed initials.
  rows.push_back(row("\u1100\u1161\u11b7\u1112\u1161 정"));
  EXPECT_EQ(names("ㄱㅎ"), Names{"\u1100\u1161\u11b7\u1112\u1161 정"});
}

// ASCII, Hangul syllables and U+00B7 alone fold and give initials without
// ICU: the same texts as through it.
TEST(ShowcaseMedicineText, PlainTextFoldsAsIcuFoldsIt) {
  // Includes the first and last Hangul syllables and the last ASCII character, the edges of the
  // ranges that skip ICU.
  const std::string letters[] = {"A", "z", "Q", "5", " ", ".", "·", "가", "힣", "각", "뷁", "\x7f"};
  std::mt19937 random(5);
  for (int round = 0; round < 2000; ++round) {
    std::string value;
    for (std::size_t n = random() % 12; n > 0; --n)
      value += letters[random() % std::size(letters)];
    // The expected value applies NFKC first and case folding second, always through the general
    // functions. The length can be 0, so the empty text is covered too.
    EXPECT_EQ(fold(value), text::casefold(text::nfkc(value))) << value;
    // A trailing jamo takes the general road, which maps each character alone.
    EXPECT_EQ(initials(value) + "\u11a8", initials(value + "\u11a8")) << value;
  }
  EXPECT_EQ(fold("ER 500MG·정"), "er 500mg·정");
  EXPECT_EQ(initials("각 a·힣"), "ㄱ a·ㅎ");
}

TEST(ShowcaseMedicineText, SearchTextKeepsEmptyParts) {
  ShowcaseProduct supply;
  supply.name = "니트릴 장갑";
  supply.classification = "ordinary";
  index(supply);
  // Empty fields still leave their separators in the search text, which is why a row with only a
  // name and a classification ends in a run of spaces.
  EXPECT_TRUE(supply._search.ends_with(std::string(12, ' ')));
  EXPECT_EQ(supply._search.find("니트릴 장갑      "), 0u);
}

TEST(ShowcaseMedicineText, BriefAndDetails) {
  ShowcaseProduct r = row("해열정");
  // Unlike the search text, the brief line leaves out empty parts together with their separators.
  EXPECT_EQ(brief(r), "일반의약품 · 정제");
  r.medicine.groups = {"해열·진통", "감기·기침"};
  EXPECT_EQ(brief(r), "일반의약품 · 정제 · 해열·진통 · 감기·기침");
  r.medicine.ingredient = "아세트아미노펜";
  r.medicine.class_name = "해열진통소염제";
  r.pack = "10정";
  EXPECT_EQ(details(r),
            "구분  일반의약품\n\n약품 종류  해열·진통 · 감기·기침\n\n성분  아세트아미노펜\n\n"
            "제형  정제\n\n포장 단위  10정\n\n공식 약효분류  해열진통소염제");
  // The form as written on the product takes the place of the form class, and the class code is
  // shown once the class name is empty. The details are read from the fields on each call, so no
  // new index is needed after these changes.
  r.medicine.form_text = "필름코팅정";
  r.medicine.class_code = "114";
  r.medicine.class_name = "";
  std::string text = details(r);
  EXPECT_NE(text.find("제형  필름코팅정"), std::string::npos);
  EXPECT_TRUE(text.ends_with("공식 약효분류  114"));
}

}  // namespace
