/*
 * Checks the guide's lesson texts and the plain text guide built from them. lesson_text() takes a
 * lesson index and an optional settings record, and fills hotkeys and the accept key into the
 * steps, using defaults where the record has no such key. The tests split the steps into lines to
 * compare them one by one, so they depend on a blank line between numbered steps.
 */
#include "guide/lessons.h"

#include <gtest/gtest.h>

#include "foundation/errors.h"

namespace velmora::desktop_guide {
namespace {

// Keeps empty lines, including one after a trailing line break, so a size of 5 means exactly three
// steps with two blank lines between them.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = text.find('\n', start);
    out.push_back(text.substr(start, end - start));
    if (end == std::string::npos) return out;
    start = end + 1;
  }
}

TEST(Lessons, DefaultsFillTheFirstLesson) {
  LessonText text = lesson_text(0);
  std::vector<std::string> steps = lines(text.steps);
  ASSERT_EQ(steps.size(), 5u);
  EXPECT_EQ(steps[0],
            "1. 입력할 칸을 선택하고, 약사용은 Alt+Space / 의사용은 Ctrl+Space를 누릅니다.");
  EXPECT_EQ(steps[1], "");
  EXPECT_EQ(steps[3], "");
  EXPECT_EQ(steps[4],
            "3. 화살표로 원하는 후보를 고른 뒤 Enter를 누릅니다. Tab은 다음 칸 이동에 그대로 "
            "씁니다. 추천 목록만 닫으려면 Esc, 자동완성을 끄려면 켤 때 쓴 단축키를 한 번 더 "
            "누릅니다.");
  EXPECT_EQ(text.intro, LESSONS[0].intro);
  EXPECT_EQ(text.tip, LESSONS[0].tip);
  EXPECT_EQ(std::count(text.tip.begin(), text.tip.end(), '\n'), 1);
}

TEST(Lessons, AcceptKeyAndHotkeysFollowTheRecord) {
  Json click = {{"accept_key", "click"}};
  // rfind(prefix, 0) can match only at position 0, so a result of 0 means the line starts with the
  // prefix.
  EXPECT_EQ(
      lines(lesson_text(0, click).steps)[4].rfind("3. 마우스로 원하는 후보를 클릭합니다. 추천", 0),
      0u);
  // Only lesson 0 mentions the accept key; the other three must come out unchanged.
  for (int i = 1; i < 4; ++i)
    EXPECT_EQ(lesson_text(i, click).steps, lesson_text(i).steps);
  // A present key wins even when empty; hotkeys go in as stored.
  Json record = {{"hotkey", ""}, {"pharmacy_hotkey", "ctrl + alt + p"}};
  EXPECT_EQ(lines(lesson_text(0, record).steps)[0],
            "1. 입력할 칸을 선택하고, 약사용은 ctrl + alt + p / 의사용은 를 누릅니다.");
  EXPECT_NE(lesson_text(2, record).steps.find("ctrl + alt + p로 약사용을 켠 뒤"),
            std::string::npos);
  EXPECT_EQ(lesson_text(0, Json::object()).steps, lesson_text(0).steps);
}

TEST(Lessons, EveryStepsTextHasThreeNumberedLines) {
  for (int i = 0; i < 4; ++i) {
    std::vector<std::string> steps = lines(lesson_text(i).steps);
    ASSERT_EQ(steps.size(), 5u) << i;
    EXPECT_EQ(steps[0].rfind("1. ", 0), 0u);
    EXPECT_EQ(steps[2].rfind("2. ", 0), 0u);
    EXPECT_EQ(steps[4].rfind("3. ", 0), 0u);
    // A brace left in the steps would mean a placeholder that was not filled in.
    EXPECT_EQ(lesson_text(i).steps.find('{'), std::string::npos);
  }
  EXPECT_FALSE(LESSONS[0].section.has_value());
  EXPECT_EQ(*LESSONS[1].section, "product");
  EXPECT_EQ(*LESSONS[2].section, "phrases");
  EXPECT_EQ(*LESSONS[3].section, "supply");
}

TEST(Lessons, CallerErrorsAreLookupFailures) {
  // Valid indexes are 0 to 3, and an unknown accept key is refused rather than replaced by the
  // default.
  EXPECT_THROW(lesson_text(4), KeyError);
  EXPECT_THROW(lesson_text(-1), KeyError);
  EXPECT_THROW(lesson_text(0, Json{{"accept_key", "space"}}), KeyError);
}

TEST(Lessons, TextGuideHasSixPartsAndDefaultKeys) {
  std::string guide = text_guide();
  EXPECT_EQ(guide.rfind("벨모라 · 3분 사용 가이드\n\n", 0), 0u);
  ASSERT_GE(guide.size(), 2u);
  EXPECT_EQ(guide.back(), '\n');
  EXPECT_NE(guide[guide.size() - 2], '\n');
  std::string rule;
  for (int i = 0; i < 24; ++i)
    rule += "─";
  // Five rules stand between six parts. Each match needs a blank line on both sides of the
  // 24-character rule.
  std::size_t rules = 0;
  for (std::size_t at = guide.find("\n\n" + rule + "\n\n"); at != std::string::npos;
       at = guide.find("\n\n" + rule + "\n\n", at + 1))
    ++rules;
  EXPECT_EQ(rules, 5u);
  EXPECT_NE(guide.find("1. 자동완성 — 입력하던 곳에서 바로 쓰세요\n\n"), std::string::npos);
  EXPECT_NE(guide.find("Alt+Space"), std::string::npos);
  EXPECT_NE(guide.find("Ctrl+Space"), std::string::npos);
}

}  // namespace
}  // namespace velmora::desktop_guide
