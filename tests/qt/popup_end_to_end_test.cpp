// End to end on the simulated desktop: the real hooks, text target, starter
// data set and engine on the Qt event loop, with the real popup and dialog.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <chrono>
#include <thread>

#include "dictionary/autocomplete_store.h"
#include "engine/clock.h"
#include "engine/inline_assist.h"
#include "foundation/app_paths.h"
#include "phrases/personal_phrases.h"
#include "qt/desktop_modern_inline.h"
#include "qt/desktop_modern_inline_phrase.h"
#include "qt/desktop_qt_host.h"
#include "qt/phrase_dialog.h"
#include "settings/desktop_settings.h"
#include "tests/support/sandbox.h"
#include "windows/desktop/engine_text_access.h"
#include "windows/desktop/placement.h"
#include "windows/win32/constants.h"
#include "windows/win32/sim/sim_desktop.h"
#include "windows/win32/wide.h"

namespace velmora::testing {
namespace {

using namespace std::chrono_literals;
using desktop_modern_inline::InlineView;
namespace store = autocomplete_store;

// Every test starts with a fresh simulated desktop whose focused edit already holds a prefix, and
// with an engine joined to a real popup. Keys and text enter through sim; the engine fetches
// settings through a callback, and option changes made in the popup are merged into that same
// settings object.
class PopupEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    inline_assist::use_system_clock();
    sim = std::make_shared<win32::SimDesktop>();
    win32::set_api(sim);
    app_paths::set_config_for_testing(sandbox.config());
    // The store is reached through free functions and so outlives a single test; what an earlier
    // test left must go before it is pointed at this sandbox.
    store::reset_for_testing();
    store::initialize(VELMORA_PROGRAM_DATA, sandbox.config() / "autocomplete");
    const win32::DWORD pid = sim->add_program(u"C:\\Program Files\\PharmIT\\pharmit.exe");
    window = sim->add_window(pid, u"PharmITMain", {100, 100, 900, 700});
    edit = sim->add_edit(window, u"처방: ");
    // The prefix is four UTF-16 units: two syllables, the colon and the space. An empty selection
    // at 4 puts typed text right after it.
    sim->set_selection(edit, 4, 4);
    sim->set_caret(edit, win32::RECT{40, 2, 41, 20});
    sim->focus(edit);

    Json record = desktop_app::DEFAULTS();
    record["enabled"] = true;
    record["phrases"] = personal_phrases::EXAMPLES;
    settings = desktop_app::validate_settings(record);
    host = std::make_unique<desktop_qt_host::QtEventHost>();
    // No parent owns the popup. The QPointer turns null if Qt deletes it first, which TearDown
    // relies on.
    popup = new InlineView([this](const Json& changes) {
      saved.push_back(changes);
      for (auto& [key, value] : changes.items())
        settings[key] = value;
    });
    inline_assist::Inline::Neighbours parts;
    parts.uia = std::make_shared<desktop_win32::EngineTextAccess>();
    engine = std::make_unique<inline_assist::Inline>(
        *host, [this] { return settings; }, status, std::move(parts));
    engine->set_modern_view(popup->port());
    engine->set_enabled(true);
  }
  void TearDown() override {
    // The engine goes first, while the host and popup it was given still exist. Deferred deletes
    // are then flushed by hand, since no event loop is left running to do it. If that removed the
    // popup, popup.data() is null and the delete does nothing; otherwise the delete frees it here.
    engine.reset();
    host->destroy();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete popup.data();
    store::close_thread();
    store::reset_for_testing();
  }

  // Runs the Qt loop in short passes until done() holds. The condition is tested before the clock,
  // so one that already holds returns without pumping, and one that came true during the last pass
  // still counts even if the deadline has gone by.
  bool until(const std::function<bool()>& done, std::chrono::milliseconds timeout = 3s) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      std::this_thread::sleep_for(1ms);
    }
    return true;
  }
  // Asks both sides, because the window's visibility and the engine's own state need not change in
  // the same event pass.
  bool shown() {
    return until([&] { return popup->isVisible() && engine->shown(); });
  }
  // Presses vk right after the engine re-armed the hook: an arming counts
  // for 0.7 s, and a loaded machine may keep the test's own checks busy for
  // longer than that since the last re-arming.
  void key(int vk) {
    // An arming younger than 0.1 s leaves about 0.6 s of its 0.7 s for the key to arrive. The
    // result is not checked: after a timeout the key is sent anyway, and the caller's next
    // assertion reports the trouble.
    until([&] {
      const auto armed = engine->keys().armed();
      return armed && inline_assist::monotonic() - armed->armed_at < 0.1;
    });
    sim->key_down(vk);
    sim->key_up(vk);
  }
  std::string edit_text() { return win32::narrow(sim->text(edit)); }

  Sandbox sandbox;
  std::shared_ptr<win32::SimDesktop> sim;
  win32::HWND window = nullptr;
  win32::HWND edit = nullptr;
  Json settings;
  std::vector<Json> saved;
  std::unique_ptr<desktop_qt_host::QtEventHost> host;
  QPointer<InlineView> popup;
  std::shared_ptr<inline_assist::StatusValue> status =
      std::make_shared<inline_assist::StatusValue>();
  std::unique_ptr<inline_assist::Inline> engine;
};

TEST_F(PopupEndToEndTest, TypeSeeChooseAndInsertAStarterTerm) {
  sim->type(u"타이");
  ASSERT_TRUE(shown());
  EXPECT_TRUE(popup->heading->text().startsWith("약사용 자동완성 · "));

  // Placed where the placement rule puts a popup of this size for this caret.
  const auto target = engine->target();
  ASSERT_TRUE(target && target->caret_rect);
  const win32::RECT& c = *target->caret_rect;
  // The anchor is the caret's lower left corner. The height is read from the live popup, so the
  // check holds whatever height the rows gave it, while 520 is the medium width.
  const auto expected =
      desktop_win32::inline_popup_geometry({c.left, c.bottom}, {c.left, c.top, c.right, c.bottom},
                                           {0, 0, 1920, 1040}, 520, popup->height(), 10, 120);
  ASSERT_TRUE(expected);
  const win32::WindowState state = sim->window_state(popup->native_handle());
  EXPECT_EQ(state.rect.left, expected->x);
  EXPECT_EQ(state.rect.top, expected->y);
  EXPECT_EQ(state.rect.right - state.rect.left, expected->width);
  EXPECT_EQ(state.rect.bottom - state.rect.top, expected->height);
  EXPECT_TRUE(state.topmost);
  // Masked with the flag itself, so other extended style bits don't matter.
  EXPECT_EQ(state.ex_style & win32::WS_EX_NOACTIVATE, win32::WS_EX_NOACTIVATE);
  // The other program keeps the foreground. (Qt's activeWindow() says
  // nothing here: the offscreen platform activates every window it shows,
  // ignoring the attribute, at a moment that depends on its event queue.)
  EXPECT_EQ(win32::api().GetForegroundWindow(), window);
  EXPECT_TRUE(popup->testAttribute(Qt::WA_ShowWithoutActivating));

  // Down twice: the second row, restyled in place.
  const std::vector<QPushButton*> rows = popup->widgets;
  key(win32::VK_DOWN);
  // The first Down makes a choice and the second moves it to index 1. Waiting for the hook to be
  // armed again keeps the second press from arriving between armings.
  ASSERT_TRUE(until([&] { return engine->keys().choice_made() && engine->keys().armed(); }));
  key(win32::VK_DOWN);
  ASSERT_TRUE(until([&] { return engine->selected() == 1 && engine->keys().armed(); }));
  // The style may follow the selection a few event passes later, so it is awaited and not checked
  // at once.
  ASSERT_TRUE(until([&] { return popup->widgets[1]->styleSheet().contains("#e3e7f1"); }));
  EXPECT_EQ(popup->widgets, rows);
  // Copied before Return, because accepting the row makes the engine let go of its target.
  const std::string second = engine->rows().at(1)["display"];

  key(win32::VK_RETURN);
  ASSERT_TRUE(until([&] { return !popup->isVisible() && !engine->target(); }));
  // The chosen term replaces the typed letters: nothing of "타이" is left in front of it, and the
  // prefix is untouched.
  EXPECT_EQ(edit_text(), "처방: " + second);
}

TEST_F(PopupEndToEndTest, EscHidesAndFontStepSaves) {
  sim->type(u"타이");
  ASSERT_TRUE(shown());
  popup->font_larger->click();
  ASSERT_EQ(saved.size(), 1u);
  // The callback receives just the option that changed, not the whole settings record.
  EXPECT_EQ(saved[0].dump(), R"({"popup_font_scale":105})");
  EXPECT_TRUE(popup->isVisible());
  key(win32::VK_ESCAPE);
  ASSERT_TRUE(until([&] { return !popup->isVisible(); }));
  // Qt's idea of visibility and the simulated native window are checked separately.
  EXPECT_FALSE(sim->window_state(popup->native_handle()).visible);
  EXPECT_EQ(edit_text(), "처방: 타이");
}

TEST_F(PopupEndToEndTest, PhraseWithABlankIsFilledAndInserted) {
  sim->type(u"입고");
  ASSERT_TRUE(shown());
  key(win32::VK_DOWN);
  ASSERT_TRUE(until([&] { return engine->keys().choice_made() && engine->keys().armed(); }));
  key(win32::VK_RETURN);
  // For a phrase with a blank, Return opens the dialog and inserts nothing yet.
  ASSERT_TRUE(until([&] { return engine->phrase_window() != nullptr; }));
  desktop_modern_inline::PhraseSession* session = nullptr;
  // The engine gives no direct way used here to reach the dialog's fields, so the dialog is looked
  // up among Qt's windows. One that no longer counts as existing is passed over.
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* dialog = dynamic_cast<desktop_modern_inline::PhraseDialog*>(widget))
      if (dialog->winfo_exists())
        session = dialog->findChild<desktop_modern_inline::PhraseSession*>();
  ASSERT_NE(session, nullptr);
  ASSERT_EQ(session->fields.size(), 1u);
  session->fields[0].second->setText("타이레놀");
  session->insert_button->click();
  // The edit is read only after the engine has let go of the dialog. By then the filled phrase
  // stands where "입고" was typed, with "타이레놀" in the blank's place.
  ASSERT_TRUE(until([&] { return engine->phrase_window() == nullptr; }));
  EXPECT_EQ(edit_text(), "처방: 타이레놀의 주문 가능 여부와 입고 예정일을 확인 부탁드립니다.");
  EXPECT_EQ(engine->last_error(), "");
}

}  // namespace
}  // namespace velmora::testing
