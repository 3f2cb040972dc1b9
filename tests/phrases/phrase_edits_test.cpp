/*
 * Tests the two operations that combine phrases with user input: fill, which puts values into a
 * body's bracketed blanks, and merge_edits, which carries the difference between a base and an
 * edited list over to the latest list. The merge compares rows per shortcut; if both sides changed
 * the same one differently, it throws instead of picking a side. The results keep the order of the
 * latest list, with additions at the end. Refusals are told apart by their message.
 */
#include <gtest/gtest.h>
#include "tests/support/refusal.h"

#include <functional>
#include <string>

#include "foundation/errors.h"
#include "foundation/json.h"
#include "phrases/personal_phrases.h"

namespace velmora::personal_phrases {
namespace {

const std::string kMissing = "모든 빈칸을 직접 입력하세요. 입력하지 않았다면 취소하세요.";
const std::string kMultiline =
    "각 빈칸은 한 줄로 입력하세요. 줄바꿈은 저장 문장에서 정할 수 있습니다.";
const std::string kLeft = "완성 문구에 채우지 않은 빈칸이 남아 있습니다.";
const std::string kBadBody =
    "문구는 1000자 이하, 최대 40줄로 입력하세요. 탭 등 특수 제어문자는 사용할 수 없습니다.";
const std::string kConflict =
    "다른 화면에서 같은 문구가 변경되었습니다. 작성 내용은 유지했습니다. 최신 문구를 다시 "
    "선택해 확인하세요.";

using velmora::testing::refusal;

Json row(const std::string& shortcut, const std::string& body) {
  return Json{{"shortcut", shortcut}, {"body", body}};
}

TEST(Fill, FillsTheFirstExample) {
  std::string body = EXAMPLES[0]["body"].get<std::string>();
  // "unused" names no blank of the body, so its value is ignored although it is not text.
  EXPECT_EQ(fill(body, Json{{"확인할 항목", "재고"}, {"문의 내용", "입고일"}, {"unused", 1}}),
            "재고을 확인 부탁드립니다.\n문의 내용: 입고일");
}

TEST(Fill, TrimsValuesAndRepeatsThem) {
  EXPECT_EQ(fill("[약품명] 있나요? [약품명] 주문", Json{{"약품명", "  타이레놀 "}}),
            "타이레놀 있나요? 타이레놀 주문");
}

TEST(Fill, InsertsDollarAndBackslashLiterally) {
  // These values look like group references or escapes to a regex replacement. They have to arrive
  // unchanged, so the value can't be passed on as a replacement pattern.
  for (const char* value : {"$1", "\\1", "$&", "\\g<0>", "C:\\temp\\", "$$"})
    EXPECT_EQ(fill("<[a]>", Json{{"a", value}}), std::string("<") + value + ">") << value;
}

TEST(Fill, Refusals) {
  struct Case {
    std::string body;
    Json values;
    std::string message;
  };
  // The order of the checks shows in the messages: missing values first, then line breaks and
  // tabs, then leftover blanks, then the limits of the finished body. "x\n" is refused although
  // trimming would have removed the line feed, so that check sees the raw value. In the 998 case
  // the body is within the limit until "yyy" is inserted: 3 + 998 = 1001.
  const Case cases[] = {
      {"[a] [b]", Json{{"a", "x"}}, kMissing},
      {"[a] [b]", Json{{"a", "x"}, {"b", " \t "}}, kMissing},
      {"[a] [b]", Json{{"a", "x"}, {"b", 3}}, kMissing},
      {"[a] [b]", Json{{"a", "x\ny"}}, kMissing},  // the missing value wins over the line feed
      {"[a]", Json{{"a", "x\n"}}, kMultiline},
      {"[a]", Json{{"a", "x\ty"}}, kMultiline},
      {"[a]", Json{{"a", "[b]"}}, kLeft},
      {"[a]]", Json{{"a", "[b"}}, kLeft},  // the value completes a bracket pair
      {"[a]", Json{{"a", std::string(1001, 'x')}}, kBadBody},
      {"[a]" + std::string(998, 'x'), Json{{"a", "yyy"}}, kBadBody},
      {"[a]", Json::array(), kMissing},
  };
  for (const Case& c : cases)
    EXPECT_EQ(refusal([&] { fill(c.body, c.values); }), c.message) << c.body << c.values.dump();
}

TEST(Fill, BodyWithoutBlanksNeedsNoValues) {
  // The body is normalised even when there is nothing to fill in: CRLF becomes LF and the ends are
  // trimmed.
  EXPECT_EQ(fill("  그대로\r\n둡니다 ", Json::object()), "그대로\n둡니다");
}

// Each outcome of the merge for one key k: base b, edited e and latest l
// (the first outcome, "untouched", in its two forms).
TEST(MergeEdits, ElevenOutcomes) {
  const Json none;  // absent
  const Json b = row("k", "base");
  const Json e = row("k", "edited");
  const Json other = row("k", "other");
  struct Case {
    const char* name;
    Json b, e, l;
    Json expected;  // the merged list, or null for a conflict
  };
  // Drops null rows, so an absent record in the table becomes a list without that key.
  auto list = [](std::initializer_list<Json> rows) {
    Json out = Json::array();
    for (const Json& r : rows)
      if (!r.is_null()) out.push_back(r);
    return out;
  };
  // Stands unchanged in all three lists, so a merge that loses or moves a neighbouring row fails
  // as well.
  const Json first = row("first", "stays");
  const Case cases[] = {
      {"untouched, latest changed", b, b, other, list({first, other})},
      {"untouched, latest removed", b, b, none, list({first})},
      {"added", none, e, none, list({first, e})},
      {"added here and there alike", none, e, e, list({first, e})},
      {"added here and there differently", none, e, other, Json()},
      {"removed", b, none, b, list({first})},
      {"removed here and there", b, none, none, list({first})},
      {"removed here, changed there", b, none, other, Json()},
      {"changed", b, e, b, list({first, e})},
      {"changed here and there alike", b, e, e, list({first, e})},
      {"changed here, removed there", b, e, none, Json()},
      {"changed here and there differently", b, e, other, Json()},
  };
  for (const Case& c : cases) {
    Json base = list({first, c.b}), edited = list({first, c.e}), latest = list({first, c.l});
    // Null marks a conflict; an empty array would instead mean a merge that leaves no rows.
    if (c.expected.is_null()) {
      EXPECT_EQ(refusal([&] { merge_edits(base, edited, latest); }), kConflict) << c.name;
    } else {
      EXPECT_EQ(merge_edits(base, edited, latest), c.expected) << c.name;
    }
  }
}

TEST(MergeEdits, LatestEqualToBaseGivesTheEditedRecords) {
  Json base = Json::array({row("a", "1"), row("b", "2"), row("c", "3")});
  // Against the base, "a" is changed, "b" removed and "n" added. So "a" is replaced in place, "b"
  // drops out and "n" goes to the end; the edited order n, c, a is not carried over.
  Json edited = Json::array({row("n", "new"), row("c", "3"), row("a", "1!")});
  EXPECT_EQ(merge_edits(base, edited, base),
            Json::array({row("a", "1!"), row("c", "3"), row("n", "new")}));
}

TEST(MergeEdits, KeepsLatestOrderAndBothScreensEdits) {
  Json base = Json::array({row("x", "1"), row("y", "2")});
  Json edited = Json::array({row("x", "1 mine"), row("y", "2")});
  // "z" was added there and keeps its place in front, "y" was changed only there and stays theirs,
  // and "x" was changed only here and takes this side's text.
  Json latest = Json::array({row("z", "theirs"), row("y", "2 theirs"), row("x", "1")});
  EXPECT_EQ(merge_edits(base, edited, latest),
            Json::array({row("z", "theirs"), row("y", "2 theirs"), row("x", "1 mine")}));
}

TEST(MergeEdits, RenameIsARemovalPlusAnAddition) {
  Json base = Json::array({row("old", "body"), row("keep", "k")});
  Json edited = Json::array({row("new", "body"), row("keep", "k")});
  // The renamed phrase loses its place: "old" is taken out and "new" is appended after "keep".
  EXPECT_EQ(merge_edits(base, edited, base), Json::array({row("keep", "k"), row("new", "body")}));
  // Only the letter case changes: same key, unequal records, replaced in place.
  Json recased = Json::array({row("OLD", "body"), row("keep", "k")});
  EXPECT_EQ(merge_edits(base, recased, base), recased);
}

TEST(MergeEdits, ReorderingAloneCarriesNothing) {
  Json base = Json::array({row("a", "1"), row("b", "2")});
  Json edited = Json::array({row("b", "2"), row("a", "1")});
  // Each key has equal records in the base and the edited list, so there is no difference to
  // apply.
  EXPECT_EQ(merge_edits(base, edited, base), base);
}

TEST(MergeEdits, RefusalsLeaveTheArgumentsAlone) {
  Json base = Json::array({row("a", "1")});
  Json edited = Json::array({row("a", "mine")});
  Json latest = Json::array({row("a", "theirs")});
  Json kept = edited;
  EXPECT_EQ(refusal([&] { merge_edits(base, edited, latest); }), kConflict);
  EXPECT_EQ(edited, kept);
  // The latest list equals the base here, so the refusal can't be a conflict; it comes from the
  // space in the new shortcut.
  EXPECT_EQ(refusal([&] { merge_edits(base, Json::array({row("a b", "x")}), base); }),
            "단축어는 공백 없이 1~40자로, 중복되지 않게 입력하세요.");
}

TEST(MergeEdits, AdditionBeyondFiveHundredIsRefused) {
  Json full = Json::array();
  for (int i = 0; i < 500; ++i)
    full.push_back(row("s" + std::to_string(i), "b"));
  // The edited list has a single row. The limit applies to the merged result, which would have 500
  // + 1 rows.
  EXPECT_EQ(refusal([&] { merge_edits(Json::array(), Json::array({row("new", "b")}), full); }),
            "개인 문구는 최대 500개까지 등록할 수 있습니다.");
}

}  // namespace
}  // namespace velmora::personal_phrases
