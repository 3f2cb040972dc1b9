// Observing the focused field: modifiers, dialog, caret, fingerprints, row
// filtering, the status line and presenting.
#include <string>

#include "engine/clock.h"
#include "foundation/errors.h"
#include "foundation/text.h"
#include "tests/engine/engine_fixture.h"

namespace velmora::inline_assist {
namespace {

using testing::EngineFixture;
using testing::row;

class InlineObserveTest : public EngineFixture {
 protected:
  // The first lookup happens in here, so a test sets its rows and settings before calling it.
  // Tests in which no popup may appear call build() and tick a fixed number of times instead.
  void start() {
    build();
    engine->set_enabled(true);
    tick_until_shown();
  }
};

// Hiding also clears the fingerprint. That is why the release leads to exactly one more lookup
// although the field's text and caret are unchanged.
TEST_F(InlineObserveTest, HeldShiftHidesUntilReleasedThenLooksUpAgain) {
  start();
  ASSERT_TRUE(engine->shown());
  engine->keys().set_choice_made(true);
  int before = lookups;
  int captures = text->captures;
  // 16 is the virtual key code of Shift.
  sim->set_held(16, true);
  tick();
  EXPECT_FALSE(engine->shown());
  EXPECT_FALSE(view->visible);
  EXPECT_FALSE(engine->fingerprint().has_value());
  EXPECT_FALSE(engine->keys().armed().has_value());
  tick();
  EXPECT_EQ(text->captures, captures);  // nothing captured while held
  sim->set_held(16, false);
  tick_until_shown();
  EXPECT_TRUE(engine->shown());
  EXPECT_EQ(lookups, before + 1);
  EXPECT_EQ(engine->selected(), 0);
}

// The open dialog stops observation before the capture, so the count stands still for three ticks.
// The first tick after it closes captures again.
TEST_F(InlineObserveTest, NothingIsCapturedWhileTheDialogIsOpen) {
  start();
  auto dialog = std::make_shared<testing::FakePhraseWindow>();
  engine->set_phrase_window(dialog);
  int captures = text->captures;
  for (int i = 0; i < 3; ++i)
    tick();
  EXPECT_EQ(text->captures, captures);
  dialog->open = false;
  tick();
  EXPECT_EQ(text->captures, captures + 1);
}

// A field without a caret is an ordinary state: the popup goes and the fingerprint is cleared, but
// last_error stays empty.
TEST_F(InlineObserveTest, MissingCaretHidesWithoutAnError) {
  start();
  text->caret.reset();
  tick();
  EXPECT_FALSE(engine->shown());
  EXPECT_FALSE(engine->fingerprint().has_value());
  EXPECT_EQ(engine->last_error(), "");
}

// The fingerprint keeps an unchanged field from being looked up again, while presenting and arming
// still happen on each tick. The caret is part of the compared state, so moving it to x = 310
// costs a second lookup.
TEST_F(InlineObserveTest, SameStateIsLookedUpOnceAndACaretMoveLooksUpAgain) {
  start();
  for (int i = 0; i < 5; ++i)
    tick();
  EXPECT_EQ(lookups, 1);
  EXPECT_GE(view->presented.size(), 5u);  // re-presented and re-armed every tick
  auto armed = engine->keys().armed();
  ASSERT_TRUE(armed.has_value());
  EXPECT_EQ(armed->hwnd, window);
  EXPECT_EQ(armed->token, engine->token());
  EXPECT_TRUE(armed->has_rows);
  // The arming carries the time of the latest tick, not that of the first presentation.
  EXPECT_DOUBLE_EQ(armed->armed_at, monotonic());
  text->caret = win32::POINT{310, 200};
  tick();
  tick_until_shown();
  EXPECT_EQ(lookups, 2);
  EXPECT_EQ(view->presented.back().caret.x, 310);
}

// The limits include their end value: 100 for a plain row, 1000 for a personal one and 300 for a
// pharmacy one. The last row has 3 + 97 = 100 characters but 9 + 97 = 106 bytes, and is kept
// because characters are counted.
TEST_F(InlineObserveTest, RowsTooLongAreDropped) {
  lookup_rows = [](const std::string&, const Json&) {
    return LookupResult{
        {row(std::string(101, 'a')), row(std::string(100, 'b')),
         row(std::string(1000, 'c'), {{"personal", true}}),
         row(std::string(1001, 'd'), {{"personal", true}}),
         row(std::string(300, 'e'), {{"pharmacy", true}}),
         row(std::string(301, 'f'), {{"pharmacy", true}}), row("가나다" + std::string(97, 'g'))},
        {}};
  };
  start();
  ASSERT_EQ(engine->rows().size(), 4u);
  EXPECT_EQ(engine->rows()[0]["display"], std::string(100, 'b'));
  EXPECT_EQ(engine->rows()[1]["display"], std::string(1000, 'c'));
  EXPECT_EQ(engine->rows()[2]["display"], std::string(300, 'e'));
  EXPECT_EQ(text::length(engine->rows()[3]["display"].get<std::string>()), 100u);
}

// x stands first and third. Its first row is kept but moves to the later place, so y leads. The
// list is then y, x and r0 to r7, which makes ten; r8 to r11 are cut.
TEST_F(InlineObserveTest, RepeatedDisplaysKeepTheFirstRowInTheLastPlaceAndTen) {
  lookup_rows = [](const std::string&, const Json&) {
    std::vector<Json> rows = {row("x", {{"source", "first"}}), row("y"),
                              row("x", {{"source", "second"}})};
    for (int i = 0; i < 12; ++i)
      rows.push_back(row("r" + std::to_string(i)));
    return LookupResult{rows, {}};
  };
  start();
  ASSERT_EQ(engine->rows().size(), 10u);
  EXPECT_EQ(engine->rows()[0]["display"], "y");
  EXPECT_EQ(engine->rows()[1]["source"], "first");
  EXPECT_EQ(engine->rows()[9]["display"], "r7");
}

// A label in errors does not keep the rows from being shown; it only changes the status line. The
// next lookup without errors puts the ready text back.
TEST_F(InlineObserveTest, UnreadableDictionaryIsNamedInTheStatusLine) {
  lookup_rows = [](const std::string& query, const Json&) {
    if (query == "타이") return LookupResult{{row("타이레놀")}, {"PC 자동완성 사전"}};
    return LookupResult{{row("타이레놀정")}, {}};
  };
  start();
  EXPECT_TRUE(engine->shown());
  EXPECT_EQ(status->get(),
            "자료를 읽지 못했습니다: PC 자동완성 사전 · 다른 입력 기능은 계속 사용할 수 있습니다.");
  text->text = "타이레";
  tick();
  tick_until_shown();
  EXPECT_EQ(status->get(), engine->ready_status());
}

// Without rows the view is not even asked to present, and the hook must stay disarmed so that keys
// go to the field as usual.
TEST_F(InlineObserveTest, EmptyResultLeavesTheHookDisarmed) {
  lookup_rows = [](const std::string&, const Json&) { return LookupResult{}; };
  build();
  engine->set_enabled(true);
  for (int i = 0; i < 4; ++i)
    tick();
  EXPECT_FALSE(engine->shown());
  EXPECT_TRUE(view->presented.empty());
  EXPECT_FALSE(engine->keys().armed().has_value());
  EXPECT_EQ(engine->proposal(), "");
}

// The view is asked to present and refuses. The rows are kept, but the hook is not armed, since
// keys would then act on candidates that are not on the screen.
TEST_F(InlineObserveTest, PopupThatCannotBePlacedDisarms) {
  view->placeable = false;
  build();
  engine->set_enabled(true);
  for (int i = 0; i < 4; ++i)
    tick();
  EXPECT_FALSE(view->presented.empty());
  EXPECT_FALSE(engine->shown());
  EXPECT_FALSE(engine->keys().armed().has_value());
  EXPECT_FALSE(engine->rows().empty());
}

// A failed lookup clears the fingerprint. With it in place the unchanged field would count as
// already looked up and the retry would not come.
TEST_F(InlineObserveTest, FailedLookupIsRecordedAndRetried) {
  lookup_rows = [](const std::string&, const Json&) -> LookupResult {
    throw ValueError("자동완성에 사용할 자료를 선택하세요.");
  };
  build();
  engine->set_enabled(true);
  {
    // The failure is taken by the tick after the submission: had the lookup
    // finished within the submitting tick, the failure would be taken there
    // and the second tick would already start the retry.
    std::lock_guard hold(lookup_mutex);
    tick();
  }
  tick();
  EXPECT_EQ(engine->last_error(), "ValueError: 자동완성에 사용할 자료를 선택하세요.");
  EXPECT_FALSE(engine->fingerprint().has_value());
  lookup_rows = [](const std::string&, const Json&) { return LookupResult{{row("다시")}, {}}; };
  tick_until_shown();
  EXPECT_TRUE(engine->shown());
}

TEST_F(InlineObserveTest, RefusedSubmissionKeepsThePendingLookupForTheInterval) {
  // With the service, the tick stays at 30 ms while a lookup is pending; a
  // submission that fails at once does not drop the one already pending.
  knowledge->local = false;
  knowledge->service = true;
  build();
  engine->set_enabled(true);
  // Held to the end of the body. It is released before the fixture is torn down, so the waiting
  // lookup can still finish.
  std::lock_guard hold(lookup_mutex);  // keep the first lookup running
  timers.fire();
  auto pending = engine->future();
  ASSERT_TRUE(pending);
  text->text = "타이레";
  // The unknown source makes the second submission fail at once, while the first lookup is still
  // waiting for the lock.
  settings["autocomplete_source"] = "bogus";
  timers.fire();
  EXPECT_EQ(engine->last_error(), "ValueError: 자동완성에 사용할 자료를 선택하세요.");
  EXPECT_EQ(engine->future(), pending);
  ASSERT_EQ(timers.pending.size(), 1u);
  // 30 ms is the interval for a pending lookup; with the service and nothing pending it would be
  // 60.
  EXPECT_EQ(timers.pending[0].first, 30);
}

// With the Excel source alone, one firing observes, looks up and presents. No second tick is
// needed to collect the result.
TEST_F(InlineObserveTest, ExcelOnlyRowsComeInTheSameTick) {
  settings["autocomplete_source"] = "excel";
  build();
  engine->set_enabled(true);
  timers.fire();
  EXPECT_TRUE(engine->shown());
  EXPECT_EQ(lookups, 1);
  EXPECT_EQ(view->presented.size(), 1u);
}

// The setting is changed before start(), and the hook must hold the same mode once the popup is
// up.
TEST_F(InlineObserveTest, AcceptKeySettingReachesTheHook) {
  settings["accept_key"] = "tab-enter";
  start();
  EXPECT_EQ(engine->keys().accept_mode(), "tab-enter");
}

}  // namespace
}  // namespace velmora::inline_assist
