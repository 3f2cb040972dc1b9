// HTML made plain, the article page address and the links the page may open.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "foundation/errors.h"
#include "foundation/utf8.h"
#include "news/html_tokenizer.h"
#include "news/medical_news_constants.h"
#include "news/medical_news_text.h"

namespace velmora {
namespace {

using medical_news::article_url;
using medical_news::plain;
using medical_news::safe_link;

// The one message article_url and safe_link must both give when they refuse an address. Because it
// is a std::string, EXPECT_EQ compares the characters of what() with it; two plain char pointers
// would be compared by address.
const std::string kBadAddress = "소식의 원문 주소를 확인하지 못했습니다.";

// One row of the table below: name is only printed when the row fails, html goes in and text must
// come out exactly, white space included.
struct PlainCase {
  const char* name;
  std::string html;
  std::string text;
};

// Each expected text follows the tag rules by hand: p, div, h4 and sec give a
// line feed at start and end, br only at its start tag; script and style hide
// their raw text; three or more line feeds become two; the ends are stripped.
TEST(Plain, FollowsTheTagRulesTokenByToken) {
  // The nested-blocks row shows all the steps: sec and p give two line feeds before a, the four
  // block tags between the letters give four, and two more follow b. The run of four becomes two
  // and the ends are stripped, which leaves a, two line feeds, b. In the nested-script row the
  // first end tag already closes the script, so c is visible text and the second end tag is
  // dropped.
  const std::vector<PlainCase> cases = {
      {"two paragraphs", "<p>a</p><p>b</p>", "a\n\nb"},
      {"heading then paragraph", "<h4>Head</h4><p>Body</p>", "Head\n\nBody"},
      {"br", "a<br>b", "a\nb"},
      {"self-closing br", "a<br/>b", "a\nb"},
      {"end tag of br", "a</br>b", "ab"},
      {"stray end of p", "a</p>b", "a\nb"},
      {"self-closing p", "a<p/>b", "a\n\nb"},
      {"nested blocks collapse", "<sec><p>a</p></sec><div><p>b</p></div>", "a\n\nb"},
      {"inline tags add nothing",
       "<ul><li>x</li><li>y</li></ul><i>1</i><b>2</b><sup>3</sup>"
       "<sub>4</sub><span>5</span>",
       "xy12345"},
      {"upper-case tags", "<P>a</P><BR>b<SCRIPT>x</SCRIPT>", "a\n\nb"},
      {"attributes ignored, > inside quotes", "<p title='a>b' class=\"c>\">c</p>", "c"},
      {"script hidden", "a<script>var p = '<p>';</script>b", "ab"},
      {"style hidden", "a<style>p { color: red }</style>b", "ab"},
      {"stray end of style", "a</style>b", "ab"},
      {"style never closed", "a<style>b<p>c", "a"},
      {"nested script", "<script>a<script>b</script>c</script>d", "cd"},
      {"script end only at its own name", "<style>x</style1>y</style>z", "z"},
      {"end tag with attributes closes", "a<style>x</STYLE foo=bar>b", "ab"},
      {"double-escaped script", "<script><!--<script>x</script>y</script>z", "z"},
      {"escaped script still closes", "<script><!-- x </script>y", "y"},
      {"self-closing script hides nothing", "<script/>x", "x"},
      {"comment", "a<!-- <p>hidden</p> -->b", "ab"},
      {"empty comments", "a<!---->b<!-->c<!--->d", "abcd"},
      {"comment closed by --!>", "a<!-- x --!>b", "ab"},
      {"comment never closed", "a<!-- b", "a"},
      {"CDATA is a bogus comment", "a<![CDATA[x]]>b", "ab"},
      {"CDATA ends at the first >", "a<![CDATA[x>y]]>b", "ay]]>b"},
      {"doctype and processing instruction", "<!DOCTYPE html>a<?xml version='1.0'?>b", "ab"},
      {"empty end tag dropped", "a</>b", "ab"},
      {"end tag opened by a space", "a</ p>b", "ab"},
      {"lone less-than", "a < b <3 c<", "a < b <3 c<"},
      {"tag cut off by the end", "a<p class", "a"},
      {"end tag cut off", "a</", "a</"},
      {"named references", "&amp; &lt; &gt; &quot;", "& < > \""},
      {"decimal Hangul", "&#54620;&#44544;", "한글"},
      {"hexadecimal", "&#x41;&#X42;&#x1F600;", "AB\U0001F600"},
      {"without semicolons", "&amp &ampx &lt3 &copy2025 &#65 &#x42z", "& &x <3 \u00A92025 A Bz"},
      {"longest name wins", "&notin; &notit;", "\u2209 \u00ACit;"},
      {"two code points", "&NotEqualTilde;", "\u2242\u0338"},
      {"unknown references stay", "&foo; &bogus &#; &#x; &", "&foo; &bogus &#; &#x; &"},
      {"numeric replacements", "&#0;&#xD800;&#x110000;&#99999999999;", "\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"C1 numbers are Windows-1252", "&#128;&#x9F;&#x81;", "\u20AC\u0178\xC2\x81"},
      {"references in attributes do not end the tag", "<a href='?a=1&gt;2'>x</a>", "x"},
      {"three line feeds collapse", "a\n\n\n\nb", "a\n\nb"},
      {"a space breaks the run", "a\n\n \n\nb", "a\n\n \n\nb"},
      {"a carriage return breaks the run", "a\n\r\n\r\nb", "a\n\r\n\r\nb"},
      {"both ends stripped", " \u00A0\t\n text \n", "text"},
      {"no markup at all", "plain text", "plain text"},
      {"only markup", "<p></p><br>", ""},
  };
  // The rows are checked with EXPECT, so one wrong row does not hide the results of the rows after
  // it.
  for (const auto& c : cases)
    EXPECT_EQ(plain(Json(c.html)), c.text) << c.name;
}

// Anything that is not a JSON string gives an empty text and no exception, even an array that
// holds a string. The limit then acts twice, on what is read and on what is returned: with limit 3
// only six characters of the last sample are read, they end inside the first end tag, and a tag
// cut off by the end yields nothing.
TEST(Plain, TakesOnlyTextAndCutsLast) {
  EXPECT_EQ(plain(Json()), "");
  EXPECT_EQ(plain(Json(5)), "");
  EXPECT_EQ(plain(Json::array({"<p>a</p>"})), "");

  // The default limit is 60000. The 70000 letters are below the reading bound of 2 x 60000, so it
  // is the final cut that shortens them.
  std::string letters(70000, 'x');
  EXPECT_EQ(plain(Json(letters)), std::string(60000, 'x'));
  // The cut counts characters from the first one that is not white space,
  // and is not stripped again.
  EXPECT_EQ(plain(Json("   abcdef")), "abcdef");
  // The fourth character is the space, and it stays because the ends were stripped before the cut.
  EXPECT_EQ(plain(Json("abc def"), 4), "abc ");
  // The limit counts characters, not bytes: each of these syllables takes three bytes in UTF-8, so
  // the two that are kept make six bytes.
  EXPECT_EQ(plain(Json("가나다라마바"), 2), "가나");
  // Only the first 2 x limit characters are read: here the tag is cut in half.
  EXPECT_EQ(plain(Json("<b></b><b></b>xyz"), 3), "");
}

// The table and the readable list must agree in both directions: the same count on each side, and
// each listed name found with its own characters. An entry added to only one of them fails here.
TEST(Plain, NamedReferenceTableIsTheStandardOne) {
  EXPECT_EQ(html::named_reference_count(), 2231u);
  // Every line of the readable list resolves to its own characters, which
  // also proves the generated table is sorted for the look-up.
  std::ifstream list(std::string(VELMORA_SOURCE_DIR) + "/news/html_entities.tsv");
  // Without the list the loop would check nothing, so the test stops here.
  ASSERT_TRUE(list);
  std::string line;
  int checked = 0;
  while (std::getline(list, line)) {
    if (line.empty() || line[0] == '#') continue;
    // A line holds the name, a tab, and then the code points in hexadecimal, separated by white
    // space.
    std::string name = line.substr(0, line.find('\t'));
    std::istringstream points(line.substr(line.find('\t') + 1));
    // A name may stand for more than one code point, as NotEqualTilde does with U+2242 and U+0338,
    // so the expected value is a string and not a single character.
    std::u32string expected;
    for (std::string hex; points >> hex;)
      expected += static_cast<char32_t>(std::stoul(hex, nullptr, 16));
    auto found = html::named_reference(name);
    // This has to be ASSERT, because the next lines read through the result.
    ASSERT_TRUE(found) << name;
    // The look-up also accepts a name that is only the beginning of its input, as the notit row
    // above shows with its match on not. Comparing the length makes sure the whole name was
    // matched and not a shorter one.
    EXPECT_EQ(found->length, name.size()) << name;
    EXPECT_EQ(found->characters, text::from_u32(expected)) << name;
    ++checked;
  }
  // Lines skipped as blank or as comments are not counted, so this also fails when the list itself
  // loses an entry.
  EXPECT_EQ(checked, 2231);
  EXPECT_FALSE(html::named_reference("zzz;"));
}

// The samples sit on the edges of the pattern: a source of 2 to 11 characters beginning with a
// capital letter, one colon, and an ID of 1 to 100 characters. The colon becomes a slash in the
// address.
TEST(ArticleUrl, AcceptsOnlyTheIdentifierPattern) {
  EXPECT_EQ(article_url(Json("MED:12345")), "https://europepmc.org/article/MED/12345");
  EXPECT_EQ(article_url(Json("PMC:PMC99.a_b-c")), "https://europepmc.org/article/PMC/PMC99.a_b-c");
  EXPECT_NO_THROW(article_url(Json("ABCDEFGHIJK:1")));                // source of 11
  EXPECT_NO_THROW(article_url(Json("AB:" + std::string(100, 'x'))));  // ID of 100

  // Values that break the pattern, and values that are not text at all, must end in the same
  // ValueError. The entry with a final line feed matters because some regular expression end
  // anchors match just before it.
  const std::vector<Json> refused = {
      Json("M:1"),  // one-letter source
      Json("med:1"),
      Json("1ED:1"),
      Json("ABCDEFGHIJKL:1"),  // source of 12
      Json("MED:"),
      Json("MED:" + std::string(101, 'x')),
      Json("MED:1:2"),
      Json("MED:1/2"),
      Json("MED:1 2"),
      Json("MED:1\n"),
      Json("MED12345"),
      Json("MED:ü"),
      Json(12345),
      Json(),
  };
  for (const Json& ident : refused) {
    // EXPECT_THROW would not look at the message, so the exception is caught by hand. ADD_FAILURE
    // records a value that got through and lets the loop go on.
    try {
      article_url(ident);
      ADD_FAILURE() << ident.dump();
    } catch (const ValueError& error) {
      EXPECT_EQ(error.what(), kBadAddress) << ident.dump();
    }
  }
}

// An accepted address comes back unchanged, which is why each result is compared with its own
// input.
TEST(SafeLink, OpensOnlyTheInstitutionsAndCanonicalArticlePages) {
  for (const auto& link : medical_news::OFFICIAL_LINKS)
    EXPECT_EQ(safe_link(link.url), link.url);
  // Whatever article_url builds must pass safe_link, so the patterns of the two functions have to
  // change together.
  std::string page = article_url(Json("MED:12345"));
  EXPECT_EQ(safe_link(page), page);
  EXPECT_EQ(safe_link(article_url(Json("PPR:PPR1.2"))), "https://europepmc.org/article/PPR/PPR1.2");

  // Most entries differ from an accepted page in one small point: scheme, letter case, host, port,
  // user name, query, fragment or an extra slash. Even an empty query is refused. The
  // institutions' links are matched just as exactly, since one added slash is enough for a
  // refusal.
  const std::vector<std::string> refused = {
      "http://europepmc.org/article/MED/12345",
      "HTTPS://europepmc.org/article/MED/12345",
      "https://example.org/article/MED/12345",
      "https://www.europepmc.org/article/MED/12345",
      "https://europepmc.org:443/article/MED/12345",
      "https://user@europepmc.org/article/MED/12345",
      "https://europepmc.org/article/MED/12345?",
      "https://europepmc.org/article/MED/12345?a=1",
      "https://europepmc.org/article/MED/12345#abstract",
      "https://europepmc.org/article/MED/12345/",
      "https://europepmc.org/articles/MED/12345",
      "https://europepmc.org/article/med/12345",
      "https://europepmc.org/article/MED/12%2F345",
      "https://europepmc.org/article/MED",
      "https://europepmc.org//article/MED/12345",
      std::string(medical_news::OFFICIAL_LINKS[0].url) + "/",
      "javascript:alert(1)",
      "",
  };
  for (const std::string& url : refused) {
    try {
      safe_link(url);
      ADD_FAILURE() << url;
    } catch (const ValueError& error) {
      EXPECT_EQ(error.what(), kBadAddress) << url;
    }
  }
}

}  // namespace
}  // namespace velmora
