// The catalog's field rules at their edges.
#include <gtest/gtest.h>

#include <string>

#include "foundation/json.h"
#include "showcase/product_showcase_fields.h"
#include "tests/support/refusal.h"

namespace {

using namespace velmora;
using namespace velmora::product_showcase;
using velmora::testing::refusal;

// The tests compare these sentences for exact equality, so a change of one word or full stop in a
// refusal breaks them. FORM answers for a wrong type, for too much length and for a blank where
// text is required.
const std::string FORM = "제품 목록의 글자 형식 또는 길이를 확인해 주세요.";
const std::string CHARACTER = "제품 목록에 사용할 수 없는 문자가 있습니다.";
const std::string IDENTIFIER = "제품 또는 업체의 고유 번호를 확인해 주세요.";
const std::string DATE_FORM = "확인 날짜를 YYYY-MM-DD로 적어 주세요.";
// For a value that has the right shape but names no day, such as month 13. A wrong shape, a null
// or a number gets DATE_FORM instead.
const std::string DATE_DAY = "제품 목록의 날짜를 확인해 주세요.";

// Takes a whole string because a Hangul syllable is three bytes in UTF-8, and std::string(n, c)
// can repeat only a single byte.
std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i)
    out += s;
  return out;
}

TEST(ShowcaseText, LengthCountsCodePointsBeforeTrimming) {
  std::string letters = repeat("가", 150);
  EXPECT_EQ(text(letters, 150), letters);
  // The 150 letters take 450 bytes and pass, so the limit counts code points. The added space
  // makes 151 and is refused, although trimming would bring the text back to 150.
  EXPECT_EQ(refusal([&] { text(letters + " ", 150); }), FORM);
  // The length rule comes before the character rule.
  EXPECT_EQ(refusal([&] { text(letters + "\t", 150); }), FORM);
}

TEST(ShowcaseText, Refusals) {
  struct Case {
    Json value;
    // Being optional excuses only a blank text, which then comes back as "". A null or a value of
    // another type is refused either way.
    bool optional;
    std::string sentence;
  } cases[] = {
      {Json(nullptr), false, FORM},
      {Json(nullptr), true, FORM},
      {Json(5), true, FORM},
      {Json::array({"a"}), true, FORM},
      {Json("   "), false, FORM},
      {Json("줄\r\n바꿈"), false, CHARACTER},
      {Json("\u200b앞"), false, CHARACTER},
      {Json("뒤\t"), false, CHARACTER},
      {Json("a\u00adb"), false, CHARACTER},
      {Json("a\u202eb"), false, CHARACTER},
      {Json("a\ufeff"), false, CHARACTER},
      {Json("a\u007fb"), false, CHARACTER},
      {Json("a\u0085b"), false, CHARACTER},
  };
  // The limit of 300 lies far above the length of these values, so none of them is refused for
  // being too long.
  for (const Case& c : cases)
    EXPECT_EQ(refusal([&] { text(c.value, 300, c.optional); }), c.sentence) << c.value.dump();
}

TEST(ShowcaseText, TrimsWhiteSpaceAndKeepsLineFeeds) {
  // The line feed between the two lines stays, while the one at the end goes together with the
  // spaces around it.
  EXPECT_EQ(text("  첫 줄\n둘째 줄\n "), "첫 줄\n둘째 줄");
  EXPECT_EQ(text("\u00a0이름"), "이름");
  EXPECT_EQ(text("\u3000이름\u2003"), "이름");
  EXPECT_EQ(text("", 10, true), "");
  EXPECT_EQ(text("   ", 10, true), "");
}

TEST(ShowcaseIdentifier, Edges) {
  EXPECT_EQ(identifier("a"), "a");
  EXPECT_EQ(identifier("0--"), "0--");
  // 1 + 79 = 80 characters is the longest identifier accepted; the first bad value below has 1 +
  // 80 = 81.
  std::string eighty = "a" + std::string(79, '-');
  EXPECT_EQ(identifier(eighty), eighty);
  for (const Json& bad : {Json("a" + std::string(80, 'b')), Json("-a"), Json("Abc"), Json("a.b"),
                          Json("a_b"), Json(12), Json(""), Json(nullptr), Json("가")})
    EXPECT_EQ(refusal([&] { identifier(bad); }), IDENTIFIER) << bad.dump();
}

TEST(ShowcaseHostName, Table) {
  // 249 + 4 = 253 characters is the longest host accepted, and the case with one more "a" is
  // refused. The last label has its own edge further down: 63 letters pass and 64 do not.
  std::string long_name = repeat("a", 249) + ".com";  // 253
  struct Case {
    Json value;
    bool accepted;
  } cases[] = {
      {"shop.co.kr", true},
      {"a-b.example-shop.com", true},
      {"1.2.3.com", true},
      {long_name, true},
      {"a" + long_name, false},
      {"localhost", false},
      {"shop.com.", false},
      {"shop.c0m", false},
      {"shop.co-m", false},
      {"-shop.com", false},
      {"shop-.com", false},
      {"Shop.com", false},
      {"shop.test", false},
      {"shop.example", false},
      {"shop.local", false},
      {"shop.localhost", false},
      {"shop.internal", false},
      {"shop.invalid", false},
      {"127.0.0.1", false},
      {"[::1]", false},
      {"shop..com", false},
      {"shop.c", false},
      {"shop." + std::string(64, 'a'), false},
      {"shop." + std::string(63, 'a'), true},
      {nullptr, false},
      {7, false},
      {"가게.com", false},
  };
  // The call is not wrapped in refusal, so null and 7 must come back as false and not as an
  // exception.
  for (const Case& c : cases)
    EXPECT_EQ(host_name(c.value), c.accepted) << c.value.dump();
}

TEST(ShowcaseSafeUrl, Table) {
  // A host has to equal an entry as a whole: m.shop.co.kr is refused although shop.co.kr is in the
  // set. Letter case does not count, since SHOP.CO.KR is accepted.
  const HostSet hosts = {"shop.co.kr", "www.pharm-mall.com"};
  std::string base = "https://shop.co.kr/";
  // The base has 19 characters, so 1481 letters fill the address up to 1500. The next case adds
  // one and is refused.
  std::string exact = base + std::string(1500 - base.size(), 'a');
  struct Case {
    Json value;
    bool accepted;
  } cases[] = {
      {"https://shop.co.kr/item?id=1#top", true},
      {"HTTPS://SHOP.CO.KR/item", true},
      {"https://shop.co.kr:443/x", true},
      {"https://shop.co.kr:0443/x", true},
      {"https://shop.co.kr:/x", true},
      {"https://@shop.co.kr/x", true},
      {"https://shop.co.kr/a%20b", true},
      {"https://shop.co.kr/약품?이름=타이레놀#설명", true},
      {exact, true},
      {exact + "a", false},
      {"http://shop.co.kr/", false},
      {"ftp://shop.co.kr/", false},
      {"https://shop.co.kr:8443/", false},
      {"https://shop.co.kr:44x/", false},
      {"https://shop.co.kr:70000/", false},
      {"https://user@shop.co.kr/", false},
      {"https://:pw@shop.co.kr/", false},
      {"https://shop.co.kr\\@evil.com/", false},
      {"https://shop.co.kr/a\\b", false},
      {"https://shop.co.kr/a b", false},
      {"https://shop.co.kr/a\tb", false},
      {"https://shop.co.kr/a\u00a0b", false},
      {"https://shop.co.kr/%0A", false},
      {"https://shop.co.kr/%0d", false},
      {"https://shop.co.kr/%7F", false},
      {"https://shop.co.kr/%1f", false},
      {"https://other.co.kr/", false},
      {"https://m.shop.co.kr/", false},
      {"https://상점.co.kr/", false},
      {"https://[::1]/", false},
      {"https://[shop.co.kr/", false},
      {"https:shop.co.kr/", false},
      {"https://evil.com@shop.co.kr/", false},
      {nullptr, false},
      {1, false},
  };
  for (const Case& c : cases) {
    // An accepted address comes back exactly as given, with its capitals, its ":0443" or its empty
    // "@" part; a refused one gives an empty string. The string is read only for accepted cases,
    // because get<std::string>() throws on the null and the number in the table.
    std::string expected = c.accepted ? c.value.get<std::string>() : "";
    EXPECT_EQ(safe_url(c.value, hosts), expected) << c.value.dump();
  }
}

TEST(ShowcaseCalendarDate, Table) {
  // 2024 is a leap year by the rule of four and 2000 by the rule of 400. 1900 divides by 100 but
  // not by 400, so its 29 February is refused below.
  EXPECT_EQ(calendar_date("2024-02-29"), "2024-02-29");
  EXPECT_EQ(calendar_date("2000-02-29"), "2000-02-29");
  EXPECT_EQ(calendar_date("9999-12-31"), "9999-12-31");
  struct Case {
    Json value;
    std::string sentence;
  } cases[] = {
      {"2023-02-29", DATE_DAY},
      {"1900-02-29", DATE_DAY},
      {"0000-01-01", DATE_DAY},
      {"2024-13-01", DATE_DAY},
      {"2024-04-31", DATE_DAY},
      {"2024-01-00", DATE_DAY},
      // Arabic-Indic digits have the shape but do not name a day here.
      {"\u0662\u0660\u0662\u0664-\u0660\u0661-\u0660\u0661", DATE_DAY},
      {"2024-2-29", DATE_FORM},
      {"2024/02/29", DATE_FORM},
      {"20240229", DATE_FORM},
      {"2024-02-29 ", DATE_FORM},
      {"2024-02-29\n", DATE_FORM},
      {nullptr, DATE_FORM},
      {20240229, DATE_FORM},
  };
  for (const Case& c : cases)
    EXPECT_EQ(refusal([&] { calendar_date(c.value); }), c.sentence) << c.value.dump();
}

}  // namespace
