/*
 * Checks how search words, excluded-word lists, specialty profiles, pharmacy modes and the
 * autocomplete source setting are cleaned up or refused. The word, mode and setting tests pass
 * values straight in, while the profile tests point the application root at a temporary folder and
 * write the JSON file that the reader then loads. Refusals are compared by their exact text, so
 * rewording an error message in the program breaks the matching test here.
 */
#include <gtest/gtest.h>

#include "dictionary/client_terms.h"
#include "dictionary/priority_terms.h"
#include "foundation/app_paths.h"
#include "foundation/errors.h"
#include "foundation/project_paths.h"
#include "tests/support/sandbox.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

using client_terms::excluded_words;
using client_terms::normalized;

const char* const kExcludedMessage = "제외 단어는 200자 이하, 최대 1000개까지 등록할 수 있습니다.";

TEST(Normalized, FollowsTheMatchingKeyRules) {
  struct Case {
    std::string in, out;
  };
  // Compatibility characters are folded as in NFKC: the single character U+338E becomes the two
  // letters mg, and full-width letters and digits become ASCII. Case folding goes further than
  // lower-casing, so ß becomes ss. U+3000, U+00A0, U+001C, U+0085 and U+2028 count as whitespace,
  // but the zero-width space U+200B does not and stays inside the word.
  const Case cases[] = {
      {"  Hello\tWORLD  ", "hello world"},
      {"", ""},
      {" \t\n\u3000 ", ""},
      {"\uFF21\uFF22\uFF3A\uFF10\uFF19", "abz09"},
      {"Stra\u00DFe", "strasse"},
      {"\u338E", "mg"},
      {"\u0130", "i\u0307"},
      {"가\u3000나", "가 나"},
      {"ab\u00A0cd", "ab cd"},
      {"a\u200Bb", "a\u200Bb"},
      {"a\u001Cb\u0085c\u2028d", "a b c d"},
      {"\u3131", "\u1100"},
      {"타이레놀 500mg, 정!", "타이레놀 500mg, 정!"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(normalized(c.in), c.out) << c.in;
}

TEST(ExcludedWords, CanonicalFormIsDistinctSortedAndNonEmpty) {
  EXPECT_EQ(excluded_words(Json::array()), Json::array());
  EXPECT_EQ(excluded_words(Json{"B", " b ", "", "  "}), Json{"b"});
  EXPECT_EQ(excluded_words(Json{"하", "가"}), Json({"가", "하"}));
  // The result of the call is dropped on purpose: what matters is that the argument is still
  // unsorted and in capitals afterwards.
  Json original = Json{"Z", "a"};
  excluded_words(original);
  EXPECT_EQ(original, Json({"Z", "a"}));
}

TEST(ExcludedWords, LimitsAreRefusedWithOneMessage) {
  // The syllable takes three bytes in UTF-8, so this word has 200 characters but 600 bytes; it is
  // accepted only while the limit counts characters.
  std::string word200;
  for (int i = 0; i < 200; ++i)
    word200 += "가";
  Json full = Json::array();
  for (int i = 0; i < 1000; ++i)
    full.push_back(word200);
  EXPECT_EQ(excluded_words(full).size(), 1u);

  Json too_many = Json::array();
  // These entries are all empty and would leave nothing after clean-up, yet 1001 of them are
  // refused: the count is taken before empty and repeated words are dropped.
  for (int i = 0; i < 1001; ++i)
    too_many.push_back("");
  Json long_entry = Json{std::string(200, ' ') + "a"};  // normalises short, still refused
  const Json refused[] = {too_many,    long_entry,     Json{"a", 3},
                          Json("abc"), Json::object(), Json(nullptr)};
  for (const Json& value : refused) {
    try {
      excluded_words(value);
      ADD_FAILURE() << value.dump();
    } catch (const ValueError& e) {
      EXPECT_STREQ(e.what(), kExcludedMessage);
    }
  }
}

class Profiles : public ::testing::Test {
 protected:
  void SetUp() override { app_paths::set_root_for_testing(root_.path()); }
  testing::TempDir root_;
};

TEST_F(Profiles, KeepsOnlyIdAndNameInFileOrder) {
  testing::write_file(root_ / "assets/specialty-profiles.json",
                      R"([{"id":"b","name":"B","extra":1},{"name":"A","id":"a"}])");
  // The comparison is on dumped text, so order counts twice: b stays before a as in the file, and
  // the second profile must come out id first although it is written name first.
  Json expected = Json::array();
  expected.push_back(Json{{"id", "b"}, {"name", "B"}});
  expected.push_back(Json{{"id", "a"}, {"name", "A"}});
  EXPECT_EQ(client_terms::profiles().dump(), expected.dump());
}

TEST_F(Profiles, FileProblemsPassToTheCaller) {
  const fs::path file = root_ / "assets/specialty-profiles.json";
  struct Case {
    std::string bytes;
    std::string failure;  // kind and message
  };
  // The last file is 1024 * 1024 + 1 bytes, one over 1 MiB. It holds only spaces, and the size is
  // what gets reported, not the lack of JSON.
  const Case cases[] = {
      {"\xEF\xBB\xBF[]", "ValueError: Unexpected UTF-8 BOM (decode using utf-8-sig)"},
      {"[\xff]", "ValueError: 'utf-8' codec can't decode the profile file"},
      {"[\"x\"]", "TypeError: profile must be an object"},
      {R"([{"id":"x"}])", "KeyError: name"},
      {std::string(1048577, ' '), "ValueError: 파일 크기가 허용 범위를 넘었습니다."},
  };
  for (const Case& c : cases) {
    testing::write_file(file, c.bytes);
    try {
      client_terms::profiles();
      ADD_FAILURE() << c.failure;
    } catch (const Error& e) {
      EXPECT_EQ(e.describe(), c.failure);
    }
  }
}

// Without the installed list, the developer tree's list is read; no third place.
TEST_F(Profiles, FallsBackToTheDeveloperTreeOnly) {
  const fs::path developer =
      project_paths::paths().medical_data / "specialty-collection" / "profiles.json";
  // The test means nothing if the developer tree does hold a list, because the reader would then
  // succeed; so it stops here in that case.
  ASSERT_FALSE(fs::exists(developer));
  try {
    client_terms::profiles();
    ADD_FAILURE() << "profiles without any file";
  } catch (const FileNotFoundError& e) {
    EXPECT_NE(std::string(e.what()).find(developer.string()), std::string::npos) << e.what();
  }
}

TEST(Modes, TableOrderAndValues) {
  ASSERT_EQ(client_terms::MODES.size(), 9u);
  EXPECT_EQ(client_terms::MODES.front().value, "all");
  EXPECT_EQ(client_terms::MODES.back().value, "common");
  EXPECT_TRUE(client_terms::is_mode("pharmacy-term"));
  EXPECT_FALSE(client_terms::is_mode("physician"));
}

TEST(SourceMode, DefaultsToBothAndRefusesOtherValues) {
  EXPECT_EQ(priority_terms::source_mode(Json::object()), "both");
  for (const char* mode : {"both", "builtin", "excel"})
    EXPECT_EQ(priority_terms::source_mode(Json{{"autocomplete_source", mode}}), mode);
  // A missing key means both, but a key that is present with null is refused like any other wrong
  // value, and the comparison is case-sensitive.
  for (const Json& bad : {Json("Both"), Json(""), Json(nullptr), Json(1)}) {
    try {
      priority_terms::source_mode(Json{{"autocomplete_source", bad}});
      ADD_FAILURE() << bad.dump();
    } catch (const ValueError& e) {
      EXPECT_STREQ(e.what(), "자동완성에 사용할 자료를 선택하세요.");
    }
  }
}

}  // namespace
}  // namespace velmora
