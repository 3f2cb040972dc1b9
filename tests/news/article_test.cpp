// The article record, its dates and licences, and the texts shown around it.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "foundation/errors.h"
#include "news/medical_news_article.h"
#include "news/medical_news_dates.h"
#include "tests/news/news_fixture.h"

namespace velmora {
namespace {

using medical_news::validated_row;
using testing::article;

// Compares the article functions of medical_news with tables of exact results. The row tests edit
// a fixture article and pass it to validated_row, and the last test feeds such a validated row to
// the notice and category texts. The date and licence tables call their parsers directly, where
// nullopt or an empty name stands for a refusal. The five sentences below are matched word for
// word against the ValueError of a refused row, so rewording one in the program means rewording it
// here.
const std::string kShape = "소식 자료 형식을 확인하지 못했습니다.";
const std::string kAddress = "소식의 원문 주소를 확인하지 못했습니다.";
const std::string kSource = "소식의 출처를 확인하지 못했습니다.";
const std::string kLicense = "소식 이용허락 정보를 확인하지 못했습니다.";
const std::string kDate = "소식 날짜를 확인하지 못했습니다.";

// One edit to a fresh fixture row and the sentence it must lead to; no case sees the edit of
// another.
struct RowCase {
  const char* name;
  std::function<void(Json&)> change;
  std::string error;  // "" when the row passes
};

// The sentences also fix which rule answers when several could: an empty title is a source error
// while one of 2,001 characters is a shape error, and an id of 4 + 117 = 121 characters is refused
// for its shape although it has its colon.
TEST(ValidatedRow, RefusesEachBrokenRuleWithItsSentence) {
  const std::vector<RowCase> cases = {
      {"nine fields", [](Json&) {}, ""},
      {"ten fields", [](Json& r) { r["license"] = "CC BY"; }, ""},
      {"eleventh key", [](Json& r) { r["extra"] = ""; }, kShape},
      {"foreign key in place of doi",
       [](Json& r) {
         // Removing one key and adding another keeps the count at nine, so this row is caught only
         // if the key names are checked too.
         r.erase("doi");
         r["other"] = "";
       },
       kShape},
      {"no doi", [](Json& r) { r.erase("doi"); }, kShape},
      {"authors not text", [](Json& r) { r["authors"] = 5; }, kShape},
      {"title of 2,000", [](Json& r) { r["title"] = std::string(2000, 't'); }, ""},
      {"title of 2,000 Hangul",
       [](Json& r) {
         // Each syllable takes three bytes in UTF-8, so this title is 6,000 bytes long and passes
         // only because the limit counts characters.
         std::string t;
         for (int i = 0; i < 2000; ++i)
           t += "가";
         r["title"] = t;
       },
       ""},
      {"title of 2,001", [](Json& r) { r["title"] = std::string(2001, 't'); }, kShape},
      {"empty title", [](Json& r) { r["title"] = ""; }, kSource},
      {"id of 121", [](Json& r) { r["id"] = "MED:" + std::string(117, '1'); }, kShape},
      {"id without colon", [](Json& r) { r["id"] = "MED12345"; }, kAddress},
      {"url with trailing slash", [](Json& r) { r["url"] = r["url"].get<std::string>() + "/"; },
       kSource},
      {"url over http", [](Json& r) { r["url"] = "http://europepmc.org/article/MED/1"; }, kSource},
      {"url of another article", [](Json& r) { r["url"] = "https://europepmc.org/article/MED/2"; },
       kSource},
      {"license of 500", [](Json& r) { r["license"] = std::string(500, 'l'); }, ""},
      {"license of 501", [](Json& r) { r["license"] = std::string(501, 'l'); }, kLicense},
      {"license a number", [](Json& r) { r["license"] = 4; }, kLicense},
      {"license null", [](Json& r) { r["license"] = nullptr; }, kLicense},
      {"29 February of a leap year", [](Json& r) { r["date"] = "2024-02-29"; }, ""},
      {"30 February", [](Json& r) { r["date"] = "2024-02-30"; }, kDate},
      {"empty date", [](Json& r) { r["date"] = ""; }, ""},
      {"week date", [](Json& r) { r["date"] = "2020-W53-5"; }, ""},
      {"date of 11 characters", [](Json& r) { r["date"] = "2024-02-290"; }, kShape},
      {"date that is no date", [](Json& r) { r["date"] = "yesterday"; }, kDate},
  };
  for (const auto& c : cases) {
    // The URL cases depend on this id: the http one names the same article under the wrong scheme,
    // the MED/2 one keeps the scheme but names another article.
    Json row = article("MED:1");
    c.change(row);
    // Copied after the edit, so the comparison at the end of the loop shows only what
    // validated_row did to its argument, whether it returned or threw.
    const Json before = row;
    try {
      Json valid = validated_row(row);
      // Getting here means the row was accepted, so a case that expects a sentence fails on this
      // line.
      EXPECT_EQ(c.error, "") << c.name;
      // A validated row must pass again unchanged. If the second pass threw, the catch below would
      // compare its message with an empty string and fail.
      EXPECT_EQ(valid, validated_row(valid)) << c.name << ": not a fixed point";
    } catch (const ValueError& error) {
      EXPECT_EQ(error.what(), c.error) << c.name;
    }
    EXPECT_EQ(row, before) << c.name << ": the row handed in changed";
  }
  // A value that is no object must also end in ValueError; only the type of the exception is
  // checked here, not its sentence.
  EXPECT_THROW(validated_row(Json::array()), ValueError);
  EXPECT_THROW(validated_row(Json("MED:1")), ValueError);
}

// The abstract is blanked in the result only, so the same row, its text intact, serves all three
// steps.
TEST(ValidatedRow, KeepsTheAbstractOnlyUnderAReusableLicence) {
  Json row = article();
  Json valid = validated_row(row);
  EXPECT_EQ(valid["license"], "");
  EXPECT_EQ(valid["abstract"], "");
  EXPECT_EQ(valid.size(), 10u);
  EXPECT_EQ(valid.items().begin().key(), "id");  // the row's own order, license last
  EXPECT_EQ((--valid.end()).key(), "license");

  row["license"] = " cc-by-4.0 ";
  valid = validated_row(row);
  EXPECT_EQ(valid["license"], "CC BY 4.0");
  EXPECT_EQ(valid["abstract"], "An abstract.");

  // A licence that does not allow reuse is no error: its name and the abstract are blanked. The
  // licence sentence is for a value of the wrong type or length.
  row["license"] = "CC BY-NC 4.0";
  valid = validated_row(row);
  EXPECT_EQ(valid["license"], "");
  EXPECT_EQ(valid["abstract"], "");
}

TEST(IsoDate, ThreeFormsOfRealDays) {
  using namespace std::chrono;
  // A week without a day means its Monday, and hyphens stand everywhere or nowhere. Week 1 of 2015
  // began on Monday 29 December 2014; 52 weeks later is 28 December 2015, and day 7 adds six days,
  // giving 3 January 2016. 2021 has only 52 weeks, so its W53 is refused.
  const std::vector<std::pair<std::string, std::optional<sys_days>>> cases = {
      {"2024-02-29", 2024y / February / 29},
      {"20240229", 2024y / February / 29},
      {"2023-02-29", std::nullopt},
      {"2024-02-30", std::nullopt},
      {"2024-13-01", std::nullopt},
      {"2024-00-10", std::nullopt},
      {"0000-01-01", std::nullopt},
      {"0001-01-01", 1y / January / 1},
      {"9999-12-31", 9999y / December / 31},
      {"2024-0229", std::nullopt},
      {"202402-29", std::nullopt},
      {"2024-2-29", std::nullopt},
      {"2024-W01", 2024y / January / 1},
      {"2024W01", 2024y / January / 1},
      {"2024-W01-7", 2024y / January / 7},
      {"2024W017", 2024y / January / 7},
      {"2024-W017", std::nullopt},
      {"2024W01-7", std::nullopt},
      {"2015-W53-7", 2016y / January / 3},  // 2015 began on a Thursday
      {"2020-W53", 2020y / December / 28},  // a leap year that began on a Wednesday
      {"2021-W53", std::nullopt},
      {"2024-W00", std::nullopt},
      {"2024-W01-0", std::nullopt},
      {"2024-W01-8", std::nullopt},
      {"2024-w01", std::nullopt},
      {"２０２４-01-01", std::nullopt},
      {"2024-01-01T00", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [text, day] : cases)
    EXPECT_EQ(medical_news::iso_date(text), day) << text;
}

TEST(IsoDate, InstantsNeedAnOffset) {
  using namespace std::chrono;
  auto at = [](std::string_view text) { return medical_news::iso_datetime(text); };
  const medical_news::Microseconds base = sys_days{2025y / March / 7} + 5min + 12s;
  EXPECT_EQ(at("2025-03-07T00:05:12.345678+00:00"), base + 345678us);
  EXPECT_EQ(at("2025-03-07T00:05:12+00:00"), base);
  // 09:05:12 less the nine hours of the offset is 00:05:12 UTC, and the single fraction digit
  // means half a second, not five microseconds.
  EXPECT_EQ(at("2025-03-07 09:05:12.5+09:00"), base + 500000us);
  EXPECT_EQ(at("2025-03-07T00:05:12Z"), base);
  // An offset behind UTC is added back: 00:05:12 at -0100 is 01:05:12 UTC.
  EXPECT_EQ(at("20250307T000512-0100"), base + 1h);
  // Without an offset the instant is unknown, so the text is refused instead of being read as UTC
  // or local time.
  EXPECT_FALSE(at("2025-03-07T00:05:12"));
  EXPECT_FALSE(at("2025-03-07T24:00:00+00:00"));
  EXPECT_FALSE(at("2025-02-30T00:00:00+00:00"));
  EXPECT_FALSE(at("2025-03-07T00:05:12+00:00 "));

  // The fraction is written with six digits or, when it is zero, left out; both shapes are among
  // the texts parsed above.
  EXPECT_EQ(medical_news::format_utc(base + 345678us), "2025-03-07T00:05:12.345678+00:00");
  EXPECT_EQ(medical_news::format_utc(base), "2025-03-07T00:05:12+00:00");
  EXPECT_EQ(medical_news::format_utc(base + 1us), "2025-03-07T00:05:12.000001+00:00");
}

TEST(ReusableLicense, OnlyPlainAttributionAndPublicDomain) {
  // Case, blanks, underscores and hyphens are evened out before the name is compared, but words
  // and versions are not guessed: a bare 4 is not 4.0. CC BY without a version stays so, while CC0
  // gains its 1.0. Values that are not text give an empty name here, though validated_row refuses
  // them.
  const std::vector<std::pair<Json, std::string>> cases = {
      {"cc-by-4.0", "CC BY 4.0"},
      {"CC_BY 4.0", "CC BY 4.0"},
      {"  CC BY 4.0\t", "CC BY 4.0"},
      {"cc by", "CC BY"},
      {"cc by 2.0", "CC BY 2.0"},
      {"CC BY 2.5", "CC BY 2.5"},
      {"cc  by--3.0", "CC BY 3.0"},
      {"CC0", "CC0 1.0"},
      {"cc 0", "CC0 1.0"},
      {"CC0-1.0", "CC0 1.0"},
      {"cc 0 1.0", "CC0 1.0"},
      {"CC BY-NC 4.0", ""},
      {"CC BY-SA", ""},
      {"CC BY-ND 4.0", ""},
      {"CC BY 4.0 International", ""},
      {"CC BY 1.0", ""},
      {"cc by 4", ""},
      {"", ""},
      {4, ""},
      {nullptr, ""},
      {"https://creativecommons.org/licenses/by/4.0/", "CC BY 4.0"},
      {"http://creativecommons.org/licenses/by/2.5", "CC BY 2.5"},
      {"https://creativecommons.org/publicdomain/zero/1.0/", "CC0 1.0"},
      {"HTTPS://CREATIVECOMMONS.ORG/LICENSES/BY/4.0/", "CC BY 4.0"},
      {" https://creativecommons.org/licenses/by/3.0/ ", "CC BY 3.0"},
      {"https://creativecommons.org/licenses/by-nc/4.0/", ""},
      {"https://creativecommons.org/licenses/by/4.0/legalcode", ""},
      {"https://creativecommons.org/licenses/by/4.0/deed.ko", ""},
      {"https://creativecommons.org/licenses/by/4.0//", ""},
      {"https://www.creativecommons.org/licenses/by/4.0/", ""},
      {"https://creativecommons.org/licenses/by/4.0/?x", ""},
      {"ftp://creativecommons.org/licenses/by/4.0/", ""},
  };
  for (const auto& [value, name] : cases)
    EXPECT_EQ(medical_news::reusable_license(value), name) << value.dump();
}

TEST(ArticleTexts, NoticeAndCategory) {
  Json row = validated_row(article());
  EXPECT_EQ(
      medical_news::abstract_notice(row),
      "초록은 원문에서 읽어주세요. 앱 내 재사용 조건을 확인하지 못해 제목과 출처를 안내합니다.");
  // With a reusable licence, an empty abstract now means that the paper offers none, so the notice
  // changes although the abstract did not.
  row["license"] = "CC BY 4.0";
  EXPECT_EQ(medical_news::abstract_notice(row),
            "이 논문은 초록을 제공하지 않습니다. 원문에서 내용을 확인해 주세요.");
  row["abstract"] = "Text";
  EXPECT_EQ(medical_news::abstract_notice(row),
            "CC BY 4.0 · 초록 원문 발췌 · 표시 형식 정리 · 이용허락은 원문에서 확인");
  // A missing licence counts as none while the abstract is empty; once there is text to show, the
  // last check below demands the licence.
  Json bare = Json{{"abstract", ""}};
  EXPECT_EQ(
      medical_news::abstract_notice(bare),
      "초록은 원문에서 읽어주세요. 앱 내 재사용 조건을 확인하지 못해 제목과 출처를 안내합니다.");
  EXPECT_THROW(medical_news::abstract_notice(Json::object()), KeyError);
  EXPECT_THROW(medical_news::abstract_notice(Json{{"abstract", "x"}}), KeyError);

  // Kinds are separated by line breaks, and the label follows a ranking, not their order: a
  // guideline outranks the review listed after it, and a review outranks a clinical trial.
  const std::vector<std::pair<std::string, std::string>> kinds = {
      {"Journal Article", "새 연구 소식"},
      {"Review", "리뷰 · 종합 연구"},
      {"Systematic Review", "리뷰 · 종합 연구"},
      {"Meta-Analysis", "리뷰 · 종합 연구"},
      {"Practice Guideline\nReview", "진료지침 · 합의문"},
      {"Consensus Development Conference", "진료지침 · 합의문"},
      {"Randomized Controlled Trial", "임상시험"},
      {"Review\nClinical Trial", "리뷰 · 종합 연구"},
      {"Case Reports", "사례보고"},
      {"Preprint", "사전 공개 논문"},
      {"", "새 연구 소식"},
  };
  for (const auto& [kind, label] : kinds) {
    row["kind"] = kind;
    EXPECT_EQ(medical_news::category(row), label) << kind;
  }
  // An empty kind gets the general label, but a missing one is an error.
  EXPECT_THROW(medical_news::category(Json::object()), KeyError);
}

}  // namespace
}  // namespace velmora
