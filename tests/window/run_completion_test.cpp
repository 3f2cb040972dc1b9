// Completion through the program's own entry: run() builds the controller,
// the engine and its one popup; another program's classic edit on the
// simulated desktop is typed into, and the chosen term lands in that field.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "dictionary/autocomplete_store.h"
#include "engine/clock.h"
#include "engine/inline_assist.h"
#include "engine/inline_assist_keys.h"
#include "phrases/personal_phrases.h"
#include "qt/desktop_modern_inline.h"
#include "qt/desktop_modern_inline_phrase.h"
#include "qt/phrase_dialog.h"
#include "settings/desktop_settings.h"
#include "tests/qt/picture.h"
#include "window/desktop_modern_run.h"
#include "window/desktop_modern_window.h"
#include "windows/desktop/placement.h"
#include "windows/win32/constants.h"
#include "windows/win32/sim/sim_desktop.h"
#include "windows/win32/wide.h"

namespace velmora::desktop_modern {
namespace {

using namespace std::chrono_literals;
using desktop_modern_inline::InlineView;
namespace store = autocomplete_store;

class RunCompletionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    inline_assist::use_system_clock();
    sim = std::make_shared<win32::SimDesktop>();
    win32::set_api(sim);
    store::reset_for_testing();
    store::initialize(VELMORA_PROGRAM_DATA, desktop_app::SETTINGS().parent_path() / "autocomplete");
    Json record = desktop_app::DEFAULTS();
    record["enabled"] = true;
    record["phrases"] = personal_phrases::EXAMPLES;
    desktop_app::write_settings(desktop_app::validate_settings(record), desktop_app::SETTINGS());

    const win32::DWORD pid = sim->add_program(u"C:\\Program Files\\PharmIT\\pharmit.exe");
    other = sim->add_window(pid, u"PharmITMain", {100, 100, 900, 700});
    edit = sim->add_edit(other, u"처방: ");
    sim->set_selection(edit, 4, 4);
    sim->set_caret(edit, win32::RECT{40, 2, 41, 20});
  }
  void TearDown() override {
    std::filesystem::remove(desktop_app::SETTINGS());
    store::close_thread();
    store::reset_for_testing();
    win32::set_api(nullptr);
  }

  // Runs the program with scenario on its event loop once the window is up,
  // then quits it the way the window's quit command does.
  void run_program(const std::function<void()>& scenario) {
    QTimer::singleShot(0, [&] {
      ModernWindow* window = nullptr;
      for (QWidget* each : QApplication::topLevelWidgets())
        if (auto* found = dynamic_cast<ModernWindow*>(each)) window = found;
      if (window == nullptr) {
        ADD_FAILURE() << "the main window is missing";
        QApplication::quit();
        return;
      }
      // The user goes back to the other program and types there.
      sim->focus(edit);
      scenario();
      window->request_quit();
    });
    run({});
  }

  static std::vector<InlineView*> popups() {
    std::vector<InlineView*> found;
    for (QWidget* each : QApplication::topLevelWidgets())
      if (auto* popup = dynamic_cast<InlineView*>(each)) found.push_back(popup);
    return found;
  }
  static bool until(const std::function<bool()>& done, std::chrono::milliseconds timeout = 5s) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      std::this_thread::sleep_for(1ms);
    }
    return true;
  }
  // The one popup, once it is on screen with the engine's rows.
  InlineView* shown_popup() {
    InlineView* shown = nullptr;
    until([&] {
      for (InlineView* popup : popups())
        if (popup->isVisible() && !popup->widgets.empty()) shown = popup;
      return shown != nullptr;
    });
    return shown;
  }
  // The popup takes keys only for a short while after the engine last armed
  // it; a user reacts to a popup that is on screen now, so a key waits until
  // the engine has armed it afresh (the test's own steps, a picture or a
  // settings write, can outlast an arming on a loaded machine).
  static bool freshly_armed(inline_assist::Inline& engine) {
    const std::optional<inline_assist::Arming> arming = engine.keys().armed();
    return arming &&
           inline_assist::monotonic() - arming->armed_at < inline_assist::ARMING_LIFETIME / 4;
  }
  // Down: the first row chosen, and the engine armed again for Enter.
  void choose_first_row(const InlineView& popup) {
    inline_assist::Inline* engine = popup.engine();
    ASSERT_NE(engine, nullptr);
    ASSERT_TRUE(until([&] { return freshly_armed(*engine); }));
    key(win32::VK_DOWN);
    ASSERT_TRUE(until([&] { return engine->keys().choice_made() && freshly_armed(*engine); }));
    EXPECT_EQ(engine->selected(), 0);
  }
  void key(int vk) {
    sim->key_down(vk);
    sim->key_up(vk);
  }
  std::string edit_text() { return win32::narrow(sim->text(edit)); }

  std::shared_ptr<win32::SimDesktop> sim;
  win32::HWND other = nullptr;
  win32::HWND edit = nullptr;
};

TEST_F(RunCompletionTest, TypedPrefixShowsThePopupAndEnterInsertsTheTerm) {
  std::string chosen;
  run_program([&] {
    ASSERT_EQ(popups().size(), 1u);
    sim->type(u"타이");
    InlineView* popup = shown_popup();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popups().size(), 1u);
    EXPECT_TRUE(popup->heading->text().startsWith("약사용 자동완성 · "));
    testing::save_picture(*popup, "run-completion-popup");

    // Beside the caret, where the placement rule puts a popup of its size.
    win32::POINT origin{40, 2};
    ASSERT_TRUE(win32::api().ClientToScreen(edit, &origin));
    const win32::RECT caret{origin.x, origin.y, origin.x + 1, origin.y + 18};
    const auto expected = desktop_win32::inline_popup_geometry(
        {caret.left, caret.bottom}, {caret.left, caret.top, caret.right, caret.bottom},
        {0, 0, 1920, 1040}, 520, popup->height(), 10, 120);
    ASSERT_TRUE(expected);
    const win32::WindowState state = sim->window_state(popup->native_handle());
    EXPECT_TRUE(state.visible);
    EXPECT_TRUE(state.topmost);
    EXPECT_EQ(state.rect.left, expected->x);
    EXPECT_EQ(state.rect.top, expected->y);
    EXPECT_EQ(state.rect.right - state.rect.left, expected->width);
    EXPECT_EQ(win32::api().GetForegroundWindow(), other);

    // The first row's caption is the term it inserts.
    const QLabel* caption = popup->widgets.at(0)->findChild<QLabel*>();
    ASSERT_NE(caption, nullptr);
    chosen = caption->text().toStdString();
    choose_first_row(*popup);
    key(win32::VK_RETURN);
    ASSERT_TRUE(until([&] { return !popup->isVisible() && edit_text() != "처방: 타이"; }));
  });
  ASSERT_EQ(chosen.rfind("타이", 0), 0u) << chosen;
  EXPECT_EQ(edit_text(), "처방: " + chosen);
}

TEST_F(RunCompletionTest, PhraseWithABlankIsFilledThroughTheProgramsDialog) {
  run_program([&] {
    // A main window lower than the dialog's 620 px bounds the dialog.
    ModernWindow* window = nullptr;
    for (QWidget* each : QApplication::topLevelWidgets())
      if (auto* found = dynamic_cast<ModernWindow*>(each)) window = found;
    ASSERT_NE(window, nullptr);
    window->resize(720, 500);
    ASSERT_TRUE(until([&] { return window->size() == QSize(720, 500); }));
    sim->type(u"입고");
    InlineView* popup = shown_popup();
    ASSERT_NE(popup, nullptr);
    // A+ saves the popup's font step through the controller into the file.
    popup->font_larger->click();
    EXPECT_EQ(desktop_app::read_settings().value("popup_font_scale", Json()), 105);
    EXPECT_TRUE(popup->isVisible());
    choose_first_row(*popup);
    key(win32::VK_RETURN);
    desktop_modern_inline::PhraseSession* session = nullptr;
    QWidget* shown = nullptr;
    ASSERT_TRUE(until([&] {
      for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = dynamic_cast<desktop_modern_inline::PhraseDialog*>(widget))
          if (dialog->winfo_exists()) {
            session = dialog->findChild<desktop_modern_inline::PhraseSession*>();
            shown = dialog;
          }
      return session != nullptr;
    }));
    EXPECT_EQ(shown->size(), QSize(700, 500));
    ASSERT_EQ(session->fields.size(), 1u);
    session->fields[0].second->setText("타이레놀");
    session->insert_button->click();
    ASSERT_TRUE(until([&] { return edit_text() != "처방: 입고"; }));
  });
  EXPECT_EQ(edit_text(), "처방: 타이레놀의 주문 가능 여부와 입고 예정일을 확인 부탁드립니다.");
}

}  // namespace
}  // namespace velmora::desktop_modern
