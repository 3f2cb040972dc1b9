/*
 * Holds the fixed pharmacy templates to the rules for personal phrases, so that a template body
 * can be taken over as a phrase unchanged. One test pins the table's size, a few entries and their
 * uniqueness; the other walks the bodies by index and compares raw bracket counts with what SLOT
 * finds.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "pharmacy/pharmacy_workflow_templates.h"
#include "phrases/personal_phrases.h"

namespace velmora::pharmacy_workflow {
namespace {

std::size_t occurrences(std::string_view text, std::string_view piece) {
  std::size_t count = 0;
  // The search resumes one byte after a hit, so overlapping matches count: "aa" occurs twice in
  // "aaa".
  for (auto at = text.find(piece); at != std::string_view::npos; at = text.find(piece, at + 1))
    ++count;
  return count;
}

TEST(Templates, SevenInOrderWithDistinctShortcutsAndTitles) {
  ASSERT_EQ(TEMPLATES.size(), 7u);
  EXPECT_EQ(TEMPLATES[0].shortcut, "약품확인");
  EXPECT_EQ(TEMPLATES[1].title, "공급처 재고·입고 문의");
  EXPECT_EQ(TEMPLATES[6].shortcut, "설명확인");
  std::set<std::string_view> shortcuts, titles;
  for (const Template& t : TEMPLATES) {
    shortcuts.insert(t.shortcut);
    titles.insert(t.title);
  }
  EXPECT_EQ(shortcuts.size(), 7u);
  EXPECT_EQ(titles.size(), 7u);
}

TEST(Templates, EveryBracketIsABlankAndTheDrugNameBlankIsWhereExpected) {
  for (std::size_t i = 0; i < TEMPLATES.size(); ++i) {
    std::string_view body = TEMPLATES[i].body;
    // A "[" that opens no valid blank, such as "[]", makes the two counts differ.
    EXPECT_EQ(personal_phrases::SLOT.find_all(body).size(), occurrences(body, "[")) << i;
    EXPECT_EQ(occurrences(body, "]"), occurrences(body, "[")) << i;
    EXPECT_EQ(occurrences(body, "\n"), 0u) << i;
    EXPECT_EQ(occurrences(body, "[약품명]"), i <= 4 ? 1u : 0u) << i;
    // Each template is a valid personal phrase as it stands.
    Json phrase = Json::array({Json{{"shortcut", TEMPLATES[i].shortcut}, {"body", body}}});
    EXPECT_NO_THROW(personal_phrases::validate(phrase)) << i;
  }
  EXPECT_TRUE(personal_phrases::fields(TEMPLATES[5].body).empty());
}

}  // namespace
}  // namespace velmora::pharmacy_workflow
