// Global hotkeys: the table, WM_HOTKEY to the registering window, and keys
// already held by another program.
#include <thread>

#include "tests/windows/win32/sim_fixture.h"

namespace velmora::testing {
namespace {

using namespace win32;

// Registers global hotkeys on a message window, presses keys on the simulated keyboard and checks
// who gets them. A matching key is withheld from the focused field and queued as WM_HOTKEY, which
// reaches the window procedure only when the test pumps messages. The procedure stores these
// messages in this recorder, which outlives a single test and is therefore cleared by the fixture.
Recorder<MSG> hotkey_messages;

LRESULT record_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_HOTKEY) hotkey_messages.add(MSG{hwnd, msg, wp, lp, 0, {}, 0});
  return win32::api().DefWindowProcW(hwnd, msg, wp, lp);
}

class HotkeyTest : public SimTest {
 protected:
  HotkeyTest() {
    hotkey_messages.clear();
    window = message_window(&record_proc);
    field = sim.add_edit(program_window(), u"");
    // The field must have the focus, or a key that wrongly passed the hotkey would leave no trace
    // in its text.
    sim.focus(field);
  }
  HWND window;
  HWND field;
};

TEST_F(HotkeyTest, HotkeyReachesTheWindowInsteadOfTheField) {
  ASSERT_NE(api.RegisterHotKey(window, 10, MOD_ALT | MOD_NOREPEAT, VK_SPACE), 0);
  sim.key_down(VK_MENU);
  // False means the key didn't get through to the focused program.
  EXPECT_FALSE(sim.key_down(VK_SPACE));
  EXPECT_FALSE(sim.key_down(VK_SPACE));  // auto-repeat: MOD_NOREPEAT drops it
  sim.key_up(VK_SPACE);
  sim.key_up(VK_MENU);
  // Two presses came down, but just one message was queued.
  EXPECT_EQ(sim.pump(), 1);
  auto messages = hotkey_messages.items();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].hwnd, window);
  EXPECT_EQ(messages[0].wParam, 10u);
  // The high word carries the key and the low word the modifiers. MOD_NOREPEAT is part of the
  // registration only and doesn't come back: 0x20 << 16 | 1 = 0x200001.
  EXPECT_EQ(messages[0].lParam, (VK_SPACE << 16) | MOD_ALT);
  EXPECT_EQ(sim.text(field), u"");
}

TEST_F(HotkeyTest, ModifiersMustMatchExactly) {
  ASSERT_NE(api.RegisterHotKey(window, 10, MOD_ALT | MOD_NOREPEAT, VK_SPACE), 0);
  sim.key_down(VK_CONTROL);
  sim.key_down(VK_MENU);
  // Ctrl+Alt+Space isn't Alt+Space, so the key goes on to the program and nothing is queued.
  EXPECT_TRUE(sim.key_down(VK_SPACE));
  EXPECT_EQ(sim.pump(), 0);
}

TEST_F(HotkeyTest, KeyTakenByAnotherProgram) {
  sim.take_hotkey(MOD_ALT, VK_SPACE);
  EXPECT_EQ(api.RegisterHotKey(window, 10, MOD_ALT | MOD_NOREPEAT, VK_SPACE), 0);
  EXPECT_EQ(api.GetLastError(), ERROR_HOTKEY_ALREADY_REGISTERED);
  sim.key_down(VK_MENU);
  EXPECT_FALSE(sim.key_down(VK_SPACE));  // the other program takes it
  EXPECT_EQ(sim.pump(), 0);
  // Once the other program lets go, the same registration succeeds without further steps.
  sim.release_taken_hotkey(MOD_ALT, VK_SPACE);
  EXPECT_NE(api.RegisterHotKey(window, 10, MOD_ALT | MOD_NOREPEAT, VK_SPACE), 0);
}

TEST_F(HotkeyTest, TableRefusals) {
  ASSERT_NE(api.RegisterHotKey(window, 10, MOD_CONTROL | MOD_NOREPEAT, VK_SPACE), 0);
  EXPECT_EQ(api.RegisterHotKey(window, 10, MOD_ALT, 'K'), 0);  // id in use
  EXPECT_EQ(api.GetLastError(), ERROR_HOTKEY_ALREADY_REGISTERED);
  // A new id doesn't help when the keys are held, and leaving out MOD_NOREPEAT doesn't make them a
  // different combination.
  EXPECT_EQ(api.RegisterHotKey(window, 11, MOD_CONTROL, VK_SPACE), 0);  // keys in use
  EXPECT_EQ(api.GetLastError(), ERROR_HOTKEY_ALREADY_REGISTERED);
  EXPECT_EQ(sim.hotkeys().size(), 1u);

  EXPECT_NE(api.UnregisterHotKey(window, 10), 0);
  EXPECT_EQ(api.UnregisterHotKey(window, 10), 0);
  EXPECT_EQ(api.GetLastError(), ERROR_HOTKEY_NOT_REGISTERED);

  std::thread other([&] {
    // Id 12 and Alt+K are both free by now, so the refusal can only come from the window belonging
    // to the main thread.
    EXPECT_EQ(api.RegisterHotKey(window, 12, MOD_ALT, 'K'), 0);
    EXPECT_EQ(api.GetLastError(), ERROR_WINDOW_OF_OTHER_THREAD);
  });
  other.join();
}

TEST_F(HotkeyTest, DestroyedWindowLosesItsHotkeys) {
  ASSERT_NE(api.RegisterHotKey(window, 10, MOD_ALT, 'K'), 0);
  // No UnregisterHotKey call is made; destroying the window alone empties the table.
  api.DestroyWindow(window);
  EXPECT_TRUE(sim.hotkeys().empty());
}

}  // namespace
}  // namespace velmora::testing
