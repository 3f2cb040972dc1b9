// The first end-to-end completion: another program's field on the simulated
// desktop, the real text target, the real starting dictionary data set, the
// real phrases and priority list, the engine on a real event loop.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>

#include "dictionary/autocomplete_local.h"
#include "dictionary/autocomplete_store.h"
#include "dictionary/client_terms.h"
#include "dictionary/priority_terms.h"
#include "engine/inline_assist.h"
#include "foundation/app_paths.h"
#include "foundation/timer_host.h"
#include "phrases/personal_phrases.h"
#include "settings/desktop_settings.h"
#include "tests/engine/engine_fixture.h"
#include "tests/support/sandbox.h"
#include "windows/desktop/engine_text_access.h"
#include "windows/win32/constants.h"
#include "windows/win32/sim/sim_desktop.h"
#include "windows/win32/wide.h"

namespace velmora::inline_assist {
namespace {

using namespace std::chrono_literals;
namespace store = autocomplete_store;

// Counts captures, and which capture first saw each word.
class CountingText : public TextAccess {
 public:
  explicit CountingText(std::shared_ptr<TextAccess> inner) : inner_(std::move(inner)) {}
  // The count goes up before the inner call, so a capture that throws is counted too but leaves
  // nothing in first_seen. emplace keeps the first entry: a text captured as number 3 and again as
  // number 4 stays at 3.
  std::shared_ptr<CaptureTarget> capture(win32::HWND hwnd, bool context,
                                         const Json& policy) override {
    ++captures;
    auto target = inner_->capture(hwnd, context, policy);
    first_seen.emplace(target->text, captures);
    return target;
  }
  std::optional<win32::POINT> caret_position(CaptureTarget& target) override {
    return inner_->caret_position(target);
  }
  void insert(const CaptureTarget& target, std::string_view text) override {
    inner_->insert(target, text);
  }
  Json diagnostic() const override { return inner_->diagnostic(); }

  int captures = 0;
  std::map<std::string, int> first_seen;

 private:
  std::shared_ptr<TextAccess> inner_;
};

class CountingView : public testing::RecordingView {
 public:
  // Notes the capture count when the first popup comes. Compared with first_seen, it tells whether
  // a word was captured again before its popup appeared.
  explicit CountingView(CountingText& text) : text_(text) {}
  bool present(Inline& engine, const CaptureTarget& target, win32::POINT caret) override {
    // Has to run before the base call, which adds to presented and would make this condition
    // false.
    if (presented.empty()) captures_at_first_present = text_.captures;
    return RecordingView::present(engine, target, caret);
  }
  int captures_at_first_present = 0;

 private:
  CountingText& text_;
};

// Joins the simulated desktop, the starting data set and the settings to a real engine. SetUp
// leaves the engine unstarted, so a test can first add fields, move the focus, change settings or
// set a provider, and then call start.
class EndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    use_system_clock();
    sim = std::make_shared<win32::SimDesktop>();
    // From here the program's Win32 calls go to the simulation, which the test keeps hold of
    // through sim to type keys and read fields.
    win32::set_api(sim);
    store::reset_for_testing();
    store::initialize(VELMORA_PROGRAM_DATA, sandbox.config() / "autocomplete");
    pid = sim->add_program(u"C:\\Program Files\\PharmIT\\pharmit.exe");
    window = sim->add_window(pid, u"PharmITMain", {100, 100, 900, 700});
    field = sim->add_text_field(window, u"");
    sim->set_text_layout(field, 20, 40, 14, 18);
    sim->focus(field);

    Json record = desktop_app::DEFAULTS();
    record["enabled"] = true;
    record["phrases"] = personal_phrases::EXAMPLES;
    // These two shortcuts are longer than what the tests type: "타이" matches 타이머 and the single
    // syllable "약" matches 약속, so a phrase stands ahead of the dictionary rows.
    record["phrases"].push_back({{"shortcut", "타이머"}, {"body", "타이머를 맞춰 복용하세요."}});
    record["phrases"].push_back({{"shortcut", "약속"}, {"body", "약속한 시간에 복용하세요."}});
    settings = desktop_app::validate_settings(record);
  }

  // Call it once the test's fields and providers are ready. The engine gets a function for the
  // settings, which reads the fixture's member when called. The view is handed over before
  // enabling, so the first popup is already recorded.
  void start() {
    text = std::make_shared<CountingText>(std::make_shared<desktop_win32::EngineTextAccess>());
    view = std::make_shared<CountingView>(*text);
    Inline::Neighbours neighbours;
    neighbours.uia = text;
    engine = std::make_unique<Inline>(
        loop, [this] { return settings; }, status, std::move(neighbours));
    engine->set_modern_view(view);
    engine->set_enabled(settings["enabled"].get<bool>());
  }

  // The engine goes first, since it uses the settings, the view and the store. The Excel provider
  // is process-wide and may refer to locals of the finished test, so it must not remain for the
  // next one.
  void TearDown() override {
    engine.reset();
    priority_terms::set_excel_provider(nullptr);
    store::close_thread();
    store::reset_for_testing();
  }

  // Runs the event loop until the popup is visible or the time is up. A test that expects nothing
  // waits out the full time, so it passes a shorter one. A test that expects a second popup first
  // waits for the earlier one to hide, or the old one would satisfy it.
  bool shown_within(std::chrono::milliseconds timeout = 3s) {
    return loop.run_until([&] { return view->visible; }, timeout);
  }
  std::string field_text() { return win32::narrow(sim->text(field)); }

  testing::Sandbox sandbox;
  std::shared_ptr<win32::SimDesktop> sim;
  win32::DWORD pid = 0;
  win32::HWND window = nullptr;
  win32::HWND field = nullptr;
  Json settings;
  EventLoop loop;
  std::shared_ptr<StatusValue> status = std::make_shared<StatusValue>();
  std::shared_ptr<CountingText> text;
  std::shared_ptr<CountingView> view;
  // Declared last so that it is destroyed first: members go in reverse order, and the loop,
  // settings, text and view it works with are still there.
  std::unique_ptr<Inline> engine;
};

TEST_F(EndToEndTest, TypeChooseAndAcceptAStarterTerm) {
  start();
  sim->type(u"타이");
  ASSERT_TRUE(shown_within());
  // The phrase first, then the dictionary's rows, unique and at most ten.
  Json dictionary_settings = settings;
  // The popup's rows match a lookup in this mode, so the expected list is made with it.
  dictionary_settings["pharmacy_mode"] = "all";
  std::vector<std::string> expected = {"타이머를 맞춰 복용하세요."};
  for (const Json& row : autocomplete_local::lookup("타이", dictionary_settings)) {
    // The phrase already holds one of the ten places, which leaves nine for the dictionary.
    if (expected.size() < 10) expected.push_back(row["display"]);
  }
  ASSERT_GE(expected.size(), 3u);
  EXPECT_EQ(expected[1], "타이레놀");
  EXPECT_EQ(view->presented.back().rows, expected);
  EXPECT_EQ(status->get(), "약사용 자동완성 켜짐 · ↑↓로 고른 뒤 Enter · Esc 취소");

  // Down, Down (after the engine re-armed), Enter: the second row.
  EXPECT_FALSE(sim->key_down(win32::VK_DOWN));
  EXPECT_FALSE(sim->key_up(win32::VK_DOWN));
  // key_down tells whether the program receives the key, so false means the hook took it for the
  // popup. The hook only notes the key; the loop has to run before the engine moves the choice and
  // arms the keys again.
  loop.run_until([&] { return engine->keys().armed().has_value(); }, 1s);
  EXPECT_FALSE(sim->key_down(win32::VK_DOWN));
  EXPECT_FALSE(sim->key_up(win32::VK_DOWN));
  // Rows count from 0 and the first Down chooses row 0, so two presses give 1, the row of 타이레놀.
  loop.run_until([&] { return engine->selected() == 1 && engine->keys().armed(); }, 1s);
  EXPECT_FALSE(sim->key_down(win32::VK_RETURN));
  EXPECT_FALSE(sim->key_up(win32::VK_RETURN));
  // Accepting happens on the loop, after the hook has answered. This field is filled by simulated
  // keys, so the first sent input marks the write.
  ASSERT_TRUE(loop.run_until([&] { return !sim->sent_inputs().empty(); }, 1s));
  EXPECT_EQ(field_text(), "타이레놀");
  // The writer's keys carry the own-input mark; the hook let them through
  // without reporting them as typing.
  for (const win32::INPUT& input : sim->sent_inputs()) {
    EXPECT_EQ(input.payload.key.extra, OWN_INPUT);
  }
  EXPECT_FALSE(engine->keys().has_events());
  EXPECT_FALSE(engine->shown());
}

TEST_F(EndToEndTest, ClassicEditReceivesAnUndoableReplacement) {
  win32::HWND edit = sim->add_edit(window, u"처방: ");
  // "처방: " has four characters, so the caret stands at its end. The typed word after it is
  // replaced, and the text before it has to stay.
  sim->set_selection(edit, 4, 4);
  sim->set_caret(edit, win32::RECT{40, 2, 41, 20});
  sim->focus(edit);
  start();
  sim->type(u"타이");
  ASSERT_TRUE(shown_within());
  EXPECT_FALSE(sim->key_down(win32::VK_DOWN));
  sim->key_up(win32::VK_DOWN);
  loop.run_until([&] { return engine->keys().choice_made() && engine->keys().armed(); }, 1s);
  EXPECT_FALSE(sim->key_down(win32::VK_DOWN));
  sim->key_up(win32::VK_DOWN);
  loop.run_until([&] { return engine->selected() == 1 && engine->keys().armed(); }, 1s);
  EXPECT_FALSE(sim->key_down(win32::VK_RETURN));
  EXPECT_FALSE(sim->key_up(win32::VK_RETURN));
  // No input is sent for this field, so the end of the acceptance shows in the engine having
  // dropped its popup and its target.
  ASSERT_TRUE(loop.run_until([&] { return !engine->shown() && !engine->target(); }, 1s));
  EXPECT_EQ(win32::narrow(sim->text(edit)), "처방: 타이레놀");
  EXPECT_TRUE(sim->sent_inputs().empty());  // a replace-selection message, not keys
}

// Jamo typed through an open Korean IME into another program's field: the
// open syllable is neither looked up nor replaced; once finished it is.
class CompositionEndToEndTest : public EndToEndTest {
 protected:
  // The three jamo compose to 약, which begins the shortcut 약속. An empty view therefore means that
  // the open syllable held the lookup back, not that nothing matched; last_error confirms the
  // reason. The focus has to be on the field before the call.
  void type_syllable_and_wait(win32::HWND target) {
    sim->set_ime(target, true, true);
    start();
    sim->type(u"ㅇㅑㄱ");
    EXPECT_FALSE(shown_within(500ms));
    EXPECT_TRUE(view->presented.empty());
    EXPECT_EQ(engine->last_error(), "ValueError: 한글 조합이 끝난 뒤 미리보기를 표시합니다.");
    EXPECT_EQ(text->diagnostic()["composition"], true);
    // Enter while composing is the program's (it finishes the syllable there).
    EXPECT_TRUE(sim->sent_inputs().empty());
  }
  // Continues from type_syllable_and_wait. One Down chooses the first row, here the phrase, and
  // Enter accepts it. A failed ASSERT leaves just this helper, so the caller's comparison of the
  // text still runs.
  void finish_choose_and_accept() {
    sim->press(win32::VK_RIGHT);  // finishes the syllable
    ASSERT_TRUE(shown_within());
    EXPECT_EQ(text->diagnostic()["composition"], false);
    const std::vector<std::string> rows = view->presented.back().rows;
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front(), "약속한 시간에 복용하세요.");
    EXPECT_FALSE(sim->key_down(win32::VK_DOWN));
    sim->key_up(win32::VK_DOWN);
    loop.run_until([&] { return engine->keys().choice_made() && engine->keys().armed(); }, 1s);
    EXPECT_FALSE(sim->key_down(win32::VK_RETURN));
    EXPECT_FALSE(sim->key_up(win32::VK_RETURN));
    ASSERT_TRUE(loop.run_until([&] { return !engine->shown() && !engine->target(); }, 1s));
    // Gives work still queued on the loop time to finish, so that the callers compare a settled
    // text.
    loop.run_for(50ms);
  }
};

TEST_F(CompositionEndToEndTest, ClassicEditOfAnotherProcess) {
  win32::HWND edit = sim->add_edit(window, u"처방 ");
  sim->set_selection(edit, 3, 3);
  sim->set_caret(edit, win32::RECT{40, 2, 41, 20});
  sim->focus(edit);
  type_syllable_and_wait(edit);
  EXPECT_EQ(win32::narrow(sim->text(edit)), "처방 약");
  // Three characters stand before the syllable, so the range from 3 to 4 is the open 약 itself.
  EXPECT_EQ(sim->selection(edit), (std::pair{3, 4}));  // still open, untouched
  finish_choose_and_accept();
  // The phrase begins with the same syllable, so inserting it without replacing the typed one
  // would show up as a doubled 약.
  EXPECT_EQ(win32::narrow(sim->text(edit)), "처방 약속한 시간에 복용하세요.");
}

TEST_F(CompositionEndToEndTest, TextPatternFieldOfAnotherProcess) {
  type_syllable_and_wait(field);
  EXPECT_EQ(field_text(), "약");
  finish_choose_and_accept();
  EXPECT_EQ(field_text(), "약속한 시간에 복용하세요.");
}

TEST_F(EndToEndTest, KeysTypedWhileArmedAllReachTheProgram) {
  start();
  sim->type(u"타이");
  ASSERT_TRUE(shown_within());
  // Makes sure that the popup is ready to take keys; otherwise it would prove little that the
  // letters pass.
  ASSERT_TRUE(engine->keys().armed().has_value());
  // The UI thread does not run while the user goes on typing.
  sim->type(u"레놀 정");
  // Read before the loop runs: the hook has to let letters and the space through by itself, at
  // once and in order. The second reading shows that the engine, on catching up, neither inserts a
  // row nor types the keys again.
  EXPECT_EQ(field_text(), "타이레놀 정");
  loop.run_for(100ms);
  EXPECT_EQ(field_text(), "타이레놀 정");
  EXPECT_TRUE(sim->sent_inputs().empty());
}

// The engine's watchdog: moving the mouse and pausing never reinstalls the
// hooks; hooks the system removed are installed again and see the next keys.
TEST_F(EndToEndTest, TheWatchdogTellsTheMouseFromAMissedKey) {
  start();
  // Plenty of input that is not a key. A watchdog that took it for missed typing would reinstall
  // the hooks during the pause that follows.
  for (int i = 0; i < 300; ++i)
    sim->mouse_event(win32::MOUSEEVENTF_MOVE, 2, 1);
  loop.run_for(800ms);  // longer than the quiet the watchdog waits for
  EXPECT_EQ(engine->keys().reinstalls(), 0);

  // From here the hooks are gone without the engine being told. The keys typed next still fill the
  // field, and once the watchdog has reinstalled the hooks, the popup has to appear for text that
  // no hook saw being typed.
  sim->time_out_hooks();
  sim->type(u"타이");  // reaches the program only
  ASSERT_TRUE(loop.run_until([&] { return engine->keys().reinstalls() == 1; }, 3s));
  ASSERT_TRUE(shown_within());
  ASSERT_TRUE(loop.run_until([&] { return engine->keys().armed().has_value(); }, 1s));
  EXPECT_FALSE(sim->key_down(win32::VK_DOWN));  // the new hook takes it for the popup
  EXPECT_FALSE(sim->key_up(win32::VK_DOWN));
  EXPECT_TRUE(loop.run_until([&] { return engine->keys().choice_made(); }, 1s));
}

TEST_F(EndToEndTest, EnterBeforeAnyChoiceReachesTheProgram) {
  start();
  sim->type(u"타이");
  ASSERT_TRUE(shown_within());
  // True means that the program gets the key. Until Down has chosen a row, Enter stays with the
  // program, so a user who ends a line while the popup is open does not insert a suggestion.
  EXPECT_TRUE(sim->key_down(win32::VK_RETURN));
  EXPECT_TRUE(sim->key_up(win32::VK_RETURN));
  loop.run_for(100ms);
  EXPECT_TRUE(sim->sent_inputs().empty());
}

TEST_F(EndToEndTest, EscDismissesUntilTheTextChanges) {
  start();
  sim->type(u"타이");
  ASSERT_TRUE(shown_within());
  EXPECT_FALSE(sim->key_down(win32::VK_ESCAPE));
  EXPECT_FALSE(sim->key_up(win32::VK_ESCAPE));
  loop.run_until([&] { return !view->visible; }, 1s);
  // Visibility is read at one moment, so the count is kept as well: a popup that came back and hid
  // again within the 300 ms would raise it.
  std::size_t presented = view->presented.size();
  loop.run_for(300ms);
  EXPECT_FALSE(view->visible);
  EXPECT_EQ(view->presented.size(), presented);
  // The text is now 타이레, which lifts the dismissal. It no longer fits the shortcut 타이머, so a
  // dictionary row comes first.
  sim->type(u"레");
  ASSERT_TRUE(shown_within());
  EXPECT_EQ(view->presented.back().rows.front(), "타이레놀");
}

// Two fields drawn by one window (a browser's, say), at the same place, with
// the same word and no automation id: Esc in one says nothing of the other.
TEST_F(EndToEndTest, WindowlessFieldsOfOneWindowAreDifferentFields) {
  win32::FieldOptions options;
  options.text = u"타이";
  options.text_pattern = true;
  options.windowless = true;
  const win32::HWND first = sim->add_field(window, options);
  const win32::HWND second = sim->add_field(window, options);
  sim->focus(first);
  start();
  // The field held its text before the engine started, so the popup comes without a key being
  // typed.
  ASSERT_TRUE(shown_within());
  EXPECT_FALSE(sim->key_down(win32::VK_ESCAPE));
  EXPECT_FALSE(sim->key_up(win32::VK_ESCAPE));
  ASSERT_TRUE(loop.run_until([&] { return !view->visible; }, 1s));
  sim->focus(second);
  // If the dismissal were remembered by window and text alone, it would cover this field too and
  // nothing would appear.
  EXPECT_TRUE(shown_within());
  EXPECT_EQ(view->presented.back().rows.front(), "타이머를 맞춰 복용하세요.");
}

TEST_F(EndToEndTest, HeldShiftHidesThePopup) {
  start();
  sim->type(u"타이");
  ASSERT_TRUE(shown_within());
  sim->set_held(win32::VK_SHIFT, true);
  EXPECT_TRUE(loop.run_until([&] { return !view->visible; }, 1s));
  // Time for a popup to come back while Shift is still held. Releasing the key is enough to bring
  // it back, unlike Esc, whose effect lasts until the text changes.
  loop.run_for(150ms);
  EXPECT_FALSE(view->visible);
  sim->set_held(win32::VK_SHIFT, false);
  EXPECT_TRUE(shown_within());
}

TEST_F(EndToEndTest, PasswordFieldShowsNothing) {
  win32::FieldOptions options;
  options.style = win32::ES_PASSWORD;
  win32::HWND password = sim->add_field(window, options);
  // With a caret position given, a missing caret cannot be the reason that nothing shows.
  sim->set_caret(password, win32::RECT{10, 2, 11, 20});
  sim->focus(password);
  start();
  sim->type(u"타이");
  EXPECT_FALSE(shown_within(400ms));
  EXPECT_TRUE(view->presented.empty());
  // The message proves that the field was turned down as a target; an empty view alone could also
  // come from a lookup without results.
  EXPECT_EQ(engine->last_error(),
            "ValueError: 외부 프로그램의 일반 입력 칸에서 단축키를 누르세요.");
}

// The phrase body has a bracketed blank, [약품명], for the user to fill in. Accepting it therefore
// hands shortcut and body to the view, while the field keeps the typed 입고 and no input is sent.
TEST_F(EndToEndTest, PhraseWithABlankGoesToTheDialog) {
  start();
  sim->type(u"입고");
  ASSERT_TRUE(shown_within());
  ASSERT_FALSE(view->presented.back().rows.empty());
  EXPECT_EQ(view->presented.back().rows.front(),
            "[약품명]의 주문 가능 여부와 입고 예정일을 확인 부탁드립니다.");
  EXPECT_FALSE(sim->key_down(win32::VK_DOWN));
  sim->key_up(win32::VK_DOWN);
  // One Down is enough, since the phrase is the first row; Enter is taken for the popup once that
  // choice has been made and the keys are armed again.
  loop.run_until([&] { return engine->keys().choice_made() && engine->keys().armed(); }, 1s);
  EXPECT_FALSE(sim->key_down(win32::VK_RETURN));
  EXPECT_FALSE(sim->key_up(win32::VK_RETURN));
  ASSERT_TRUE(loop.run_until([&] { return !view->phrases.empty(); }, 1s));
  EXPECT_EQ(view->phrases[0],
            (std::pair<std::string, std::string>{
                "입고", "[약품명]의 주문 가능 여부와 입고 예정일을 확인 부탁드립니다."}));
  EXPECT_EQ(field_text(), "입고");
  EXPECT_TRUE(sim->sent_inputs().empty());
}

TEST_F(EndToEndTest, ExcelOnlyRowsComeInTheSameTick) {
  // Stands in for an imported list: one priority row for 타이 and none for other words.
  priority_terms::set_excel_provider([](const std::string& query, const Json&, int) {
    std::vector<Json> rows;
    if (client_terms::normalized(query) == "타이") {
      rows.push_back({{"display", "타이레놀정 500mg (원내)"},
                      {"source", "내 엑셀 · 원내 목록"},
                      {"priority_term", true},
                      {"category", "등록 용어"}});
    }
    return rows;
  });
  settings["autocomplete_source"] = "excel";
  start();
  sim->type(u"타이");
  ASSERT_TRUE(shown_within());
  // The imported list and the phrases only; never the dictionary.
  EXPECT_EQ(view->presented.front().rows,
            (std::vector<std::string>{"타이레놀정 500mg (원내)", "타이머를 맞춰 복용하세요."}));
  // The numbers agree when the popup came from the same capture that first found 타이. One more
  // capture in between would make the left side larger. The comparison above reads the first popup
  // for the same reason, as a list filled in steps would start out shorter.
  EXPECT_EQ(view->captures_at_first_present, text->first_seen.at("타이"));
}

// Holds the first lookup inside the provider while the engine is switched off and on, then lets it
// finish. Its answer, 옛 결과, belongs to the period that ended, so the new period has to show the
// second call's 새 결과. The provider has to run off the loop's thread, or the wait inside it would
// block this test.
TEST_F(EndToEndTest, ResultOfAnEarlierPeriodIsNeverShown) {
  std::mutex mutex;
  std::condition_variable changed;
  bool entered = false, released = false;
  int calls = 0;
  priority_terms::set_excel_provider([&](const std::string&, const Json&, int) {
    std::unique_lock lock(mutex);
    std::vector<Json> rows = {{{"display", ++calls == 1 ? "옛 결과" : "새 결과"},
                               {"source", "내 엑셀 · 목록"},
                               {"priority_term", true},
                               {"category", "등록 용어"}}};
    if (calls == 1) {
      entered = true;
      changed.notify_all();
      // Waiting gives up the mutex, so the test can read entered and later set released.
      changed.wait(lock, [&] { return released; });
    }
    return rows;
  });
  start();
  sim->type(u"타이");
  ASSERT_TRUE(loop.run_until(
      [&] {
        std::lock_guard lock(mutex);
        return entered;
      },
      3s));
  // Both calls come before the release, so the held result arrives when the engine is enabled
  // again and being disabled cannot be what hides it.
  engine->set_enabled(false);
  engine->set_enabled(true);
  {
    std::lock_guard lock(mutex);
    released = true;
    changed.notify_all();
  }
  ASSERT_TRUE(shown_within());
  // Looks at the whole record, because an old result shown briefly and then replaced would not be
  // seen in the last popup.
  for (const auto& shown : view->presented) {
    EXPECT_EQ(shown.rows.front(), "새 결과");
  }
}

}  // namespace
}  // namespace velmora::inline_assist
