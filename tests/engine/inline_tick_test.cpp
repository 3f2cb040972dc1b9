// The engine's state, switching, status text and file, and the tick loop.
#include <filesystem>
#include <string>
#include <thread>

#include "engine/clock.h"
#include "foundation/errors.h"
#include "tests/engine/engine_fixture.h"

namespace velmora::inline_assist {
namespace {

using testing::EngineFixture;
using testing::row;

class InlineTickTest : public EngineFixture {};

// The first tick is scheduled 40 ms after the build, later ones 30 ms apart. The file is compared
// as text, so the order of its members counts too.
TEST_F(InlineTickTest, FirstTickWritesTheStatusFileOnceAndKeepsTicking) {
  build();
  ASSERT_EQ(timers.pending.size(), 1u);
  EXPECT_EQ(timers.pending[0].first, 40);
  tick();
  EXPECT_EQ(
      status_file(),
      R"({"enabled": false, "state": "ready", "shown": false, "lastError": "", "input": {}})");
  ASSERT_EQ(timers.pending.size(), 1u);
  EXPECT_EQ(timers.pending[0].first, 30);
  // Deleting the file shows whether it is written again: two more ticks with an unchanged state
  // must leave it missing.
  std::filesystem::remove(sandbox->config() / "inline-status.json");
  tick();
  tick();
  EXPECT_FALSE(std::filesystem::exists(sandbox->config() / "inline-status.json"));
  EXPECT_EQ(text->captures, 0);  // switched off: nothing observed
}

// The text joins the role and the accept key. A null role in the table means that the role setting
// is left out, which gives the physician's text.
TEST_F(InlineTickTest, StatusTexts) {
  struct Case {
    Json role;
    const char* key;
    const char* expected;
  };
  const Case cases[] = {
      {"pharmacist", "selected-enter", "약사용 자동완성 켜짐 · ↑↓로 고른 뒤 Enter · Esc 취소"},
      {"physician", "enter", "의사용 자동완성 켜짐 · Enter로 확정 · Esc 취소"},
      {nullptr, "tab-enter", "의사용 자동완성 켜짐 · Tab·Enter로 확정 · Esc 취소"},
      {"pharmacist", "click", "약사용 자동완성 켜짐 · 후보를 클릭해 확정 · Esc 취소"},
  };
  build();
  for (const Case& c : cases) {
    settings = {{"accept_key", c.key}};
    if (!c.role.is_null()) settings["role"] = c.role;
    EXPECT_EQ(engine->ready_status(), c.expected);
  }
  // Without an accept_key the text is that of selected-enter.
  settings = {{"role", "pharmacist"}};
  EXPECT_EQ(engine->ready_status(), "약사용 자동완성 켜짐 · ↑↓로 고른 뒤 Enter · Esc 취소");
  // The switch drives the status line and the key hook together, so both are checked after each
  // turn.
  engine->set_enabled(true);
  EXPECT_EQ(status->get(), engine->ready_status());
  EXPECT_TRUE(engine->keys().enabled());
  engine->set_enabled(false);
  EXPECT_EQ(status->get(), "자동완성 꺼짐");
  EXPECT_FALSE(engine->keys().enabled());
}

// One capture in the first tick shows that nothing has to be typed first. The capture receives the
// context flag and the current settings, and the first row becomes the proposal.
TEST_F(InlineTickTest, SwitchedOnRightAwayObservesInTheFirstTick) {
  build();
  engine->set_enabled(true);
  tick();
  EXPECT_EQ(text->captures, 1);
  EXPECT_TRUE(text->last_context_flag);
  EXPECT_EQ(text->last_policy, settings);
  tick_until_shown();
  ASSERT_TRUE(engine->shown());
  EXPECT_EQ(view->presented.back().rows, (std::vector<std::string>{"타이놀", "타이민"}));
  EXPECT_EQ(engine->proposal(), "타이놀");
}

TEST_F(InlineTickTest, QuietForExactlyTheDelayCountsAsQuiet) {
  set_manual_clock(0.0);
  build();
  engine->set_enabled(true);
  set_manual_clock(0.0599);
  timers.fire();
  EXPECT_EQ(text->captures, 0);
  set_manual_clock(0.06);
  timers.fire();
  EXPECT_EQ(text->captures, 1);
}

TEST_F(InlineTickTest, NextAndPreviousMoveTheHighlight) {
  lookup_rows = [](const std::string&, const Json&) {
    return LookupResult{{row("a1"), row("a2"), row("a3")}, {}};
  };
  text->text = "a";
  build();
  engine->set_enabled(true);
  tick_until_shown();
  auto send = [&](EventKind kind) {
    // Armed by hand with the current token, since an event with another token would be treated as
    // typing instead of moving the highlight.
    engine->keys().set_armed(Arming{window, monotonic(), engine->token(), true});
    // Straight into the queue the way the hook posts it.
    win32::KEYINFO info;
    info.vk = kind == EventKind::next ? win32::VK_DOWN : win32::VK_UP;
    // 256 and 257 are WM_KEYDOWN and WM_KEYUP, so each send is a whole key press. The timer firing
    // afterwards takes the queued event.
    engine->keys().callback(0, 256, reinterpret_cast<win32::LPARAM>(&info));
    engine->keys().callback(0, 257, reinterpret_cast<win32::LPARAM>(&info));
    timers.fire();
  };
  // No choice has been made yet, so previous goes to the last of the three rows, index 2. Next
  // then wraps from 2 to 0, and previous from 0 back to 2.
  send(EventKind::previous);  // first choice from the end
  EXPECT_EQ(engine->selected(), 2);
  EXPECT_TRUE(engine->keys().choice_made());
  EXPECT_EQ(engine->proposal(), "a3");
  send(EventKind::next);  // wraps
  EXPECT_EQ(engine->selected(), 0);
  send(EventKind::previous);
  EXPECT_EQ(engine->selected(), 2);
  EXPECT_EQ(view->presented.back().selected, 2);  // the next observation redraws it
}

// Row 0 is selected when the popup appears, but that does not count as a choice. The first Down
// therefore confirms row 0 instead of moving to row 1, and sets choice_made.
TEST_F(InlineTickTest, FirstNextSelectsTheFirstRow) {
  text->text = "a";
  build();
  engine->set_enabled(true);
  tick_until_shown();
  engine->keys().set_armed(Arming{window, monotonic(), engine->token(), true});
  EXPECT_TRUE(down(engine->keys(), 40));
  timers.fire();
  EXPECT_EQ(engine->selected(), 0);
  EXPECT_TRUE(engine->keys().choice_made());
}

// The arming carries the token before the current one, so the key belongs to an older list. The
// hook still takes it, but the engine moves no highlight: it hides the popup and clears the
// fingerprint as for a typed character.
TEST_F(InlineTickTest, StaleNavigationActsLikeTyping) {
  build();
  engine->set_enabled(true);
  tick_until_shown();
  ASSERT_TRUE(engine->shown());
  engine->keys().set_armed(Arming{window, monotonic(), engine->token() - 1, true});
  const double pressed = monotonic();
  EXPECT_TRUE(down(engine->keys(), 40));
  // Moves the clock between the key and the tick, so that the two times can be told apart in the
  // last check.
  advance_manual_clock(0.01);
  timers.fire();
  EXPECT_FALSE(engine->shown());
  EXPECT_FALSE(view->visible);
  EXPECT_FALSE(engine->fingerprint().has_value());
  EXPECT_DOUBLE_EQ(engine->last_input(), pressed);  // the key's own time
}

// Dismissing stores the current fingerprint, and a result for that same state is not presented. It
// works with a foreign token and without rows, unlike navigation, which needs the current token.
TEST_F(InlineTickTest, DismissHidesUntilTheFieldChanges) {
  build();
  engine->set_enabled(true);
  tick_until_shown();
  engine->keys().set_armed(Arming{window, monotonic(), 999, false});  // any token
  // 27 is Escape.
  EXPECT_TRUE(down(engine->keys(), 27));
  timers.fire();
  EXPECT_FALSE(engine->shown());
  EXPECT_EQ(engine->dismissed(), engine->fingerprint());
  size_t presented = view->presented.size();
  for (int i = 0; i < 4; ++i)
    tick();
  EXPECT_EQ(view->presented.size(), presented);
  // Typing a character and deleting it brings the same state back: looked
  // up again, still not shown.
  EXPECT_FALSE(down(engine->keys(), 65));
  tick();
  // Just past the 0.06 s quiet delay, so that the following ticks observe the field again.
  advance_manual_clock(0.061);
  int before = lookups;
  for (int i = 0; i < 4; ++i)
    tick();
  // The typed letter cleared the fingerprint, hence one new lookup. The dismissed state outlives
  // the typing, so the result for the same text stays hidden.
  EXPECT_EQ(lookups, before + 1);
  EXPECT_EQ(view->presented.size(), presented);
  // A different word shows again.
  text->text = "타이레";
  for (int i = 0; i < 4; ++i)
    tick();
  EXPECT_TRUE(engine->shown());
}

// A local source gives one worker and ticks at 30 ms, the service two workers and 60 ms, and
// neither of them one worker and 100 ms.
TEST_F(InlineTickTest, PoolDelayAndIntervalFollowTheKnowledgeService) {
  struct Case {
    bool local, service;
    int workers;
    int idle_interval;
  };
  for (const Case& c :
       {Case{true, false, 1, 30}, Case{false, true, 2, 60}, Case{false, false, 1, 100}}) {
    knowledge->local = c.local;
    knowledge->service = c.service;
    build();
    EXPECT_EQ(engine->pool_workers(), c.workers);
    engine->set_enabled(true);
    // A failing capture keeps a lookup from being submitted, so the interval read below is the
    // idle one and not that of a pending lookup.
    text->capture_failure = [] { throw ValueError("텍스트 입력 칸을 선택한 뒤 다시 실행하세요."); };
    timers.fire();
    ASSERT_EQ(timers.pending.size(), 1u);
    EXPECT_EQ(timers.pending[0].first, c.idle_interval);
    text->capture_failure = nullptr;
    // The tick of the destroyed engine stays in the timers. It has to be cleared, or the next
    // round would find two pending ticks instead of one.
    engine.reset();
    timers.pending.clear();
  }
  // With the service, the quiet delay is 0.12 s and a pending lookup ticks at 30 ms.
  knowledge->local = false;
  knowledge->service = true;
  text->captures = 0;
  std::mutex& gate = lookup_mutex;
  build();
  engine->set_enabled(true);
  {
    // Without the lock the lookup could finish within the submitting tick, and neither the pending
    // future nor the 30 ms could be checked.
    std::lock_guard hold(gate);  // keep the lookup running
    // 0.11 s of quiet is enough for a local source but not for the service, which waits for 0.12
    // s.
    engine->set_last_input(monotonic() - 0.11);
    timers.fire();
    EXPECT_EQ(text->captures, 0);
    engine->set_last_input(monotonic() - 0.12);
    timers.fire();
    EXPECT_EQ(text->captures, 1);
    ASSERT_TRUE(engine->future());
    EXPECT_EQ(timers.pending[0].first, 30);
  }
  // The lock is released, so the lookup can finish; with nothing pending the interval returns to
  // the service's 60 ms.
  tick();
  EXPECT_EQ(timers.pending[0].first, 60);
}

// Three ticks follow one engine. A ValueError is written with its text both as state and as
// lastError; a good capture then brings the state back to ready but leaves lastError standing.
TEST_F(InlineTickTest, ValueErrorsAndOtherFailuresInTheStatusFile) {
  build();
  engine->set_enabled(true);
  text->capture_failure = [] { throw ValueError("읽기 전용 입력 칸입니다."); };
  tick();
  EXPECT_EQ(engine->last_error(), "ValueError: 읽기 전용 입력 칸입니다.");
  EXPECT_EQ(status_file(),
            R"({"enabled": true, "state": "ValueError: 읽기 전용 입력 칸입니다.", "shown": false, )"
            R"("lastError": "ValueError: 읽기 전용 입력 칸입니다.", "input": {}})");
  text->capture_failure = nullptr;
  text->diagnostic_record = {{"composition", false}, {"controlType", 50004}};
  // The lookup this capture submits may finish within the same tick; with no rows
  // nothing is shown either way, so the status file does not depend on timing.
  lookup_rows = [](const std::string&, const Json&) { return inline_assist::LookupResult{}; };
  tick();
  EXPECT_EQ(status_file(), R"({"enabled": true, "state": "ready", "shown": false, )"
                           R"("lastError": "ValueError: 읽기 전용 입력 칸입니다.", )"
                           R"("input": {"composition": false, "controlType": 50004}})");
  // Another kind of failure is written by its type name alone, and lastError in the file is empty.
  // The full text is found only in last_error(). The input record of the last good capture stays.
  text->capture_failure = [] { throw OsError("access denied"); };
  tick();
  EXPECT_EQ(engine->last_error(), "OSError: access denied");
  EXPECT_EQ(status_file(),
            R"({"enabled": true, "state": "OSError", "shown": false, "lastError": "", )"
            R"("input": {"composition": false, "controlType": 50004}})");
  EXPECT_EQ(timers.pending.size(), 1u);  // the engine goes on
}

// Only the parent folder is created, and a plain file takes the name of the config folder, so the
// status file cannot be written. The engine goes on ticking and reports no error.
TEST_F(InlineTickTest, UnwritableStatusFolderIsIgnored) {
  std::filesystem::create_directories(sandbox->config().parent_path());
  testing::write_file(sandbox->config(), "a file where the folder should be");
  build();
  tick();
  tick();
  EXPECT_EQ(timers.pending.size(), 1u);
  EXPECT_EQ(engine->last_error(), "");
}

// Switching on while already on is a full reset, not a no-op: the token grows by one, so keys
// armed with the old token no longer count, and the open dialog is destroyed and let go.
TEST_F(InlineTickTest, SwitchingResetsLookupFingerprintAndDialog) {
  build();
  engine->set_enabled(true);
  tick_until_shown();
  auto token = engine->token();
  auto dialog = std::make_shared<testing::FakePhraseWindow>();
  engine->set_phrase_window(dialog);
  engine->set_enabled(true);  // again while on
  EXPECT_EQ(engine->token(), token + 1);
  EXPECT_FALSE(engine->fingerprint().has_value());
  EXPECT_FALSE(engine->shown());
  EXPECT_EQ(dialog->destroyed, 1);
  EXPECT_EQ(engine->phrase_window(), nullptr);
  auto second = std::make_shared<testing::FakePhraseWindow>();
  engine->set_phrase_window(second);
  // Switching off destroys an open dialog in the same way.
  engine->set_enabled(false);
  EXPECT_EQ(second->destroyed, 1);
}

TEST_F(InlineTickTest, ResultOfAnEarlierPeriodIsNeverShown) {
  int calls = 0;
  lookup_rows = [&calls](const std::string&, const Json&) {
    return LookupResult{{row(++calls == 1 ? "옛 결과" : "새 결과")}, {}};
  };
  build();
  engine->set_enabled(true);
  {
    std::lock_guard hold(lookup_mutex);
    tick();  // submits a lookup that cannot finish yet
    ASSERT_TRUE(engine->future());
    // Waits up to about two seconds for the worker to enter the lookup. The count rises while the
    // lock is still held here, so 1 means started but not finished.
    for (int i = 0; i < 2000 && lookups == 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(lookups, 1);  // running, so it can no longer be cancelled
    // Off and on again drops the future although its lookup still runs. When the lock opens, that
    // lookup ends with the old row, which must not reach the view in the new period.
    engine->set_enabled(false);
    engine->set_enabled(true);
    EXPECT_FALSE(engine->future());
  }
  tick_until_shown();
  ASSERT_FALSE(view->presented.empty());
  // Checks each presentation and not just the last, since the old row could otherwise have flashed
  // up first.
  for (const auto& shown : view->presented) {
    EXPECT_EQ(shown.rows, std::vector<std::string>{"새 결과"});
  }
}

// close() deletes the view, destroys the dialog and removes the hooks, but the scheduled tick is
// still in the timers. It has to notice the closed state and not re-arm.
TEST_F(InlineTickTest, CloseEndsTheChainAndReleasesEverything) {
  build();
  engine->set_enabled(true);
  tick_until_shown();
  auto dialog = std::make_shared<testing::FakePhraseWindow>();
  engine->set_phrase_window(dialog);
  engine->close();
  EXPECT_TRUE(view->deleted);
  EXPECT_EQ(dialog->destroyed, 1);
  EXPECT_EQ(sim->hook_count(), 0u);
  EXPECT_EQ(timers.fire(), 1);          // the tick already scheduled runs …
  EXPECT_TRUE(timers.pending.empty());  // … and schedules nothing
  // Destroying an engine that is already closed has to work as well.
  engine.reset();
}

// The scheduled callback outlives the engine. It must notice this before touching the engine, and
// it must not schedule another tick.
TEST_F(InlineTickTest, PendingTickOfADestroyedEngineDoesNothing) {
  build();
  engine.reset();
  EXPECT_EQ(timers.fire(), 1);
  EXPECT_TRUE(timers.pending.empty());
}

// Mended: whatever fails while hiding the view or choosing the next
// interval, the tick re-arms itself and the failure lands in the status file.
TEST_F(InlineTickTest, TickAlwaysRearms) {
  build();
  engine->set_enabled(true);
  text->capture_failure = [] { throw ValueError("읽기 전용 입력 칸입니다."); };
  // The view is hidden while the ValueError is being handled, so this second failure arises inside
  // the handling. It replaces the first in last_error(), and the tick is still scheduled.
  view->hide_failure = [] { throw RuntimeError("view is gone"); };
  tick();
  EXPECT_EQ(timers.pending.size(), 1u);
  EXPECT_EQ(engine->last_error(), "RuntimeError: view is gone");
  view->hide_failure = nullptr;
  // Now the choice of the interval fails as well, so the tick falls back to 100 ms.
  knowledge->failure = [] { throw RuntimeError("knowledge settings unreadable"); };
  timers.fire();
  ASSERT_EQ(timers.pending.size(), 1u);
  EXPECT_EQ(timers.pending[0].first, 100);
  EXPECT_NE(status_file().find(R"("state": "RuntimeError")"), std::string::npos);
  knowledge->failure = nullptr;
  text->capture_failure = nullptr;
  // With both failures gone the same engine shows its popup again without being rebuilt or
  // switched.
  tick_until_shown();
  EXPECT_TRUE(engine->shown());
}

// The quiet delay counts from the moment of the key, not from the tick that takes it. The tick
// comes 0.061 s later, more than the 0.06 s delay, so it captures at once instead of waiting
// again.
TEST_F(InlineTickTest, QuietDelayCountsFromTheKeysOwnTime) {
  build();
  engine->set_enabled(true);
  tick_until_shown();
  ASSERT_TRUE(engine->shown());
  const int captures = text->captures;
  const double typed = monotonic();
  EXPECT_FALSE(down(engine->keys(), 65));
  advance_manual_clock(0.061);  // the tick comes late: the pause is already over
  timers.fire();
  EXPECT_DOUBLE_EQ(engine->last_input(), typed);
  EXPECT_EQ(text->captures, captures + 1);
}

TEST_F(InlineTickTest, AKeyWakesTheEngineAndStartsANewChainOfTicks) {
  timers.wakeable = true;
  build();
  engine->set_enabled(true);
  tick_until_shown();
  ASSERT_TRUE(engine->shown());
  // Uses up wakes left over from the start, so that the one counted below can only come from the
  // key.
  timers.wake_up();
  timers.fire();
  ASSERT_EQ(timers.pending.size(), 1u);
  EXPECT_FALSE(down(engine->keys(), 65));
  EXPECT_EQ(timers.wake_up(), 1);  // the woken tick took the key at once
  EXPECT_FALSE(engine->shown());
  EXPECT_FALSE(engine->keys().has_events());
  // The wake does not remove the tick already scheduled, so two are pending for a moment. If the
  // older one re-armed too, each key would add another chain of ticks.
  ASSERT_EQ(timers.pending.size(), 2u);
  EXPECT_EQ(timers.pending[1].first, 30);
  // The tick scheduled before the wake does nothing; the new one goes on.
  EXPECT_EQ(timers.fire(), 2);
  EXPECT_EQ(timers.pending.size(), 1u);
}

// Finishing a lookup wakes the engine from the worker thread. The lock keeps it from finishing in
// the submitting tick, where no wake would be needed to show the result.
TEST_F(InlineTickTest, AFinishedLookupIsPresentedWhenItArrives) {
  timers.wakeable = true;
  build();
  engine->set_enabled(true);
  {
    std::lock_guard hold(lookup_mutex);
    timers.fire();  // observes and submits; the lookup cannot finish yet
    ASSERT_TRUE(engine->future());
    EXPECT_FALSE(engine->shown());
  }
  auto& woken = timers.wakers.front()->wakes;
  // The wake arrives from another thread at an unknown moment, so the counter is polled for up to
  // about two seconds before the woken tick is run.
  for (int i = 0; i < 2000 && woken.load() == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(timers.wake_up(), 1);
  EXPECT_TRUE(engine->shown());  // in the woken tick, not the next timer's
  EXPECT_FALSE(engine->future());
}

}  // namespace
}  // namespace velmora::inline_assist
