// Choosing and accepting a candidate: keyboard and click, phrases with blanks.
#include <string>

#include "engine/clock.h"
#include "foundation/errors.h"
#include "tests/engine/engine_fixture.h"

namespace velmora::inline_assist {
namespace {

using testing::EngineFixture;
using testing::row;

class InlineAcceptTest : public EngineFixture {
 protected:
  // Scripts the same rows for every query, so the text in the field does not affect what the popup
  // offers. The script is set before build, and ticking starts only once the engine is enabled.
  void show(std::vector<Json> rows) {
    lookup_rows = [rows](const std::string&, const Json&) { return LookupResult{rows, {}}; };
    build();
    engine->set_enabled(true);
    tick_until_shown();
    ASSERT_TRUE(engine->shown());
  }
  // Down, then Enter through the hook, then a tick.
  void choose_and_enter() {
    // Reads the token and clock afresh on each call, because the tick between Down and Enter may
    // have changed what the engine armed.
    auto arm = [&] {
      engine->keys().set_armed(Arming{window, monotonic(), engine->token(), true});
    };
    arm();
    EXPECT_TRUE(down(engine->keys(), 40));
    up(engine->keys(), 40);
    // Delivers the queued Down to the engine, so a row is selected before Enter arrives.
    timers.fire();
    arm();
    EXPECT_TRUE(down(engine->keys(), 13));
    EXPECT_TRUE(up(engine->keys(), 13));
    timers.fire();
  }
};

TEST_F(InlineAcceptTest, DownThenEnterInsertsAndWaitsForQuietAgain) {
  show({row("타이레놀"), row("타이레놀정 500mg")});
  choose_and_enter();
  ASSERT_EQ(text->inserted.size(), 1u);
  EXPECT_EQ(text->inserted[0], (std::pair<std::string, std::string>{"타이", "타이레놀"}));
  EXPECT_FALSE(engine->shown());
  EXPECT_FALSE(engine->fingerprint().has_value());
  EXPECT_FALSE(engine->keys().armed().has_value());
  EXPECT_FALSE(engine->keys().choice_made());
  // Exact equality works because the manual clock stands still until the test advances it.
  EXPECT_DOUBLE_EQ(engine->last_input(), monotonic());
  int captures = text->captures;
  tick();
  EXPECT_EQ(text->captures, captures);  // not quiet yet
  // The insertion counts as input, so no new capture happens until the clock has moved on; 0.061
  // seconds is enough.
  advance_manual_clock(0.061);
  tick();
  EXPECT_EQ(text->captures, captures + 1);
}

TEST_F(InlineAcceptTest, StaleOrEmptyAcceptsDoNothing) {
  show({row("타이레놀")});
  // One less than the current token stands for a popup that has since been replaced.
  engine->accept(engine->token() - 1);
  EXPECT_TRUE(text->inserted.empty());
  EXPECT_TRUE(engine->shown());
  // Events queued before switching carry the old token.
  engine->keys().set_accept_mode("enter");
  engine->keys().set_armed(Arming{window, monotonic(), engine->token(), true});
  EXPECT_TRUE(down(engine->keys(), 13));
  EXPECT_TRUE(up(engine->keys(), 13));
  engine->set_enabled(true);
  timers.fire();
  EXPECT_TRUE(text->inserted.empty());

  // Now the token is current but the lookup for the new text returns no rows, so there is nothing
  // to accept.
  lookup_rows = [](const std::string&, const Json&) { return LookupResult{}; };
  text->text = "없는말";
  for (int i = 0; i < 3; ++i)
    tick();
  engine->accept(engine->token());
  EXPECT_TRUE(text->inserted.empty());
}

TEST_F(InlineAcceptTest, ClickSelectsAndAcceptsWhateverTheKeySetting) {
  settings["accept_key"] = "click";
  show({row("하나"), row("둘"), row("셋")});
  // With three rows the valid indexes are 0 to 2, so 3 and -1 fall just outside either end and
  // must be ignored.
  engine->click_candidate(3);
  engine->click_candidate(-1);
  EXPECT_TRUE(text->inserted.empty());
  engine->click_candidate(2);
  ASSERT_EQ(text->inserted.size(), 1u);
  EXPECT_EQ(text->inserted[0].second, "셋");
}

TEST_F(InlineAcceptTest, PhrasesWithBlanksOrLinesOpenTheDialog) {
  const std::string blank = "[약품명]의 입고 예정일을 확인 부탁드립니다.";
  const std::string lines = "첫 줄\n둘째 줄";
  // Row 0 is a personal phrase without blanks, row 1 has a bracketed blank and row 2 a line break.
  // Row 3 has brackets too but is not marked personal, so it must be inserted as it stands.
  show({row("확인 부탁드립니다.", {{"personal", true}, {"shortcut", "확인"}}),
        row(blank, {{"personal", true}, {"shortcut", "입고"}}),
        row(lines, {{"personal", true}, {"shortcut", "두줄"}}),
        row("[참고] 용어", {{"source", "내 엑셀 · 목록"}})});
  double before = engine->last_input();
  engine->click_candidate(1);
  engine->click_candidate(0);  // rows are gone after an accept: nothing happens
  EXPECT_EQ(view->phrases, (std::vector<std::pair<std::string, std::string>>{{"타이", blank}}));
  EXPECT_TRUE(text->inserted.empty());
  // Opening the dialog is not an insertion and leaves the input time alone, which is why the popup
  // can return below without advancing the clock.
  EXPECT_EQ(engine->last_input(), before);
  EXPECT_FALSE(engine->shown());

  tick_until_shown();
  engine->click_candidate(2);
  EXPECT_EQ(view->phrases.size(), 2u);
  EXPECT_EQ(view->phrases[1].second, lines);

  tick_until_shown();
  engine->click_candidate(0);
  advance_manual_clock(0.061);  // a direct insertion waits for quiet again
  tick_until_shown();
  engine->click_candidate(3);
  EXPECT_EQ(text->inserted, (std::vector<std::pair<std::string, std::string>>{
                                {"타이", "확인 부탁드립니다."}, {"타이", "[참고] 용어"}}));
}

TEST_F(InlineAcceptTest, RefusedInsertionIsRecordedAndThePopupStaysHidden) {
  show({row("타이레놀")});
  // FakeText throws before it records anything, so inserted stays empty.
  text->insert_failure = [] { throw ValueError("내용 또는 커서 위치가 바뀌어 취소했습니다."); };
  choose_and_enter();
  EXPECT_TRUE(text->inserted.empty());
  EXPECT_FALSE(engine->shown());
  // On the keyboard path the exception does not escape the tick; it is kept as type name and
  // message, and the message also reaches the status file.
  EXPECT_EQ(engine->last_error(), "ValueError: 내용 또는 커서 위치가 바뀌어 취소했습니다.");
  EXPECT_NE(status_file().find("내용 또는 커서 위치가 바뀌어 취소했습니다."), std::string::npos);
  // From a click the failure reaches the caller.
  text->insert_failure = [] { throw ValueError("키를 모두 놓은 뒤 다시 선택하세요."); };
  // The clock has not moved, so this also relies on a refused insertion not starting a new quiet
  // wait. Without a shown row the click would do nothing and the expected throw would not come.
  tick_until_shown();
  EXPECT_THROW(engine->click_candidate(0), ValueError);
  EXPECT_FALSE(engine->shown());
}

}  // namespace
}  // namespace velmora::inline_assist
