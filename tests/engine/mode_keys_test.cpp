// The mode-key hook and the shortcut-capture hook.
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "engine/inline_assist_capture.h"
#include "engine/inline_assist_mode_keys.h"
#include "tests/engine/hook_fixture.h"
#include "windows/win32/constants.h"

namespace velmora::inline_assist {
namespace {

using testing::HookFixture;

// Virtual-key codes. CTRL is the code for either Ctrl key, LCTRL the one for the left key alone.
constexpr int SPACE = 32, ALT = 18, CTRL = 17, LWIN = 91, KEY_K = 75, LCTRL = 162;

// Runs each test with Alt+Space bound to "pharmacist". The hook's callback collects into reports,
// and taken() empties it, so each check sees just the presses since the one before.
class ModeKeysTest : public HookFixture {
 protected:
  void SetUp() override {
    HookFixture::SetUp();
    hook = std::make_unique<ModeKeys>([this](win32::HWND target, const std::string& role) {
      std::lock_guard lock(mutex);
      reports.emplace_back(target, role);
    });
    // A binding pairs modifier flags with a main key. The flags add up: 1 is Alt, 2 is Ctrl and 8
    // is the Windows key.
    hook->configure({{{1, SPACE}, "pharmacist"}});
  }
  // The presses the hook queued, as poll() hands them over.
  std::vector<std::pair<win32::HWND, std::string>> taken() {
    // Polls before taking the lock: the callback locks the same non-recursive mutex, so holding it
    // across poll() would deadlock.
    hook->poll();
    std::lock_guard lock(mutex);
    return std::exchange(reports, {});
  }
  std::unique_ptr<ModeKeys> hook;
  std::mutex mutex;
  std::vector<std::pair<win32::HWND, std::string>> reports;
};

// 256 and 257 are key-down and key-up, 260 and 261 the same for keys pressed with Alt. call()
// returns true when the hook swallows the key.
TEST_F(ModeKeysTest, SwallowsOnlyTheMainKeyOfABoundPair) {
  sim->set_held(ALT, true);
  EXPECT_FALSE(call(*hook, 260, ALT));  // Alt itself reaches the program
  EXPECT_TRUE(call(*hook, 260, SPACE));
  EXPECT_EQ(taken(), (std::vector<std::pair<win32::HWND, std::string>>{{window, "pharmacist"}}));
  EXPECT_TRUE(call(*hook, 260, SPACE));  // auto-repeat: swallowed silently
  EXPECT_TRUE(call(*hook, 261, SPACE));
  EXPECT_TRUE(taken().empty());
  sim->set_held(ALT, false);
  EXPECT_FALSE(call(*hook, 257, ALT));
  EXPECT_FALSE(call(*hook, 256, SPACE));            // Space alone is typing
  EXPECT_TRUE(hook->take_event() == std::nullopt);  // poll() took every press
}

// The flags are compared as a whole, not tested for the Alt bit: Alt with Windows gives 1 + 8 = 9
// and Alt with Ctrl gives 1 + 2 = 3, and neither equals the bound 1.
TEST_F(ModeKeysTest, OnlyTheExactModifierSetMatches) {
  sim->set_held(ALT, true);
  sim->set_held(LWIN, true);  // flags 9
  EXPECT_FALSE(call(*hook, 260, SPACE));
  sim->set_held(LWIN, false);
  sim->set_held(CTRL, true);  // flags 3
  EXPECT_FALSE(call(*hook, 256, SPACE));
  EXPECT_TRUE(taken().empty());
}

TEST_F(ModeKeysTest, InjectedInputPasses) {
  sim->set_held(ALT, true);
  // Either sign is enough by itself: the injected flag without the program's own marker, or the
  // marker without the flag.
  EXPECT_FALSE(call(*hook, 260, SPACE, 0, win32::LLKHF_INJECTED));
  EXPECT_FALSE(call(*hook, 260, SPACE, OWN_INPUT));
  EXPECT_TRUE(taken().empty());
}

TEST_F(ModeKeysTest, EmptyBindingsPassButFinishASwallowedKey) {
  sim->set_held(ALT, true);
  EXPECT_TRUE(call(*hook, 260, SPACE));
  // The bindings go while Space is down. Its release is still swallowed, since the program never
  // saw the press, and the press already queued is still reported; the next press is ordinary
  // typing.
  hook->configure({});
  EXPECT_TRUE(call(*hook, 261, SPACE));  // the release of the key swallowed before
  EXPECT_FALSE(call(*hook, 260, SPACE));
  EXPECT_EQ(taken().size(), 1u);
}

// A press that cannot be queued is not swallowed: the program gets it.
TEST_F(ModeKeysTest, AFullRingLetsThePressThrough) {
  sim->set_held(ALT, true);
  for (int i = 0; i < 1024; ++i) {
    ASSERT_TRUE(call(*hook, 260, SPACE)) << i;
    // Without the release, the next key-down would count as auto-repeat and queue nothing, so the
    // ring would never fill.
    call(*hook, 261, SPACE);
  }
  // Press 1025 finds all 1024 places taken. It is counted as dropped, and its release passes too,
  // so the program gets a matching pair.
  EXPECT_FALSE(call(*hook, 260, SPACE));
  EXPECT_FALSE(call(*hook, 261, SPACE));
  EXPECT_EQ(hook->dropped_events(), 1u);
  EXPECT_EQ(hook->poll(), 1024);
  EXPECT_TRUE(call(*hook, 260, SPACE));
}

TEST_F(ModeKeysTest, TakesTheKeyOnTheSimulatedKeyboard) {
  // Here the result is turned round from call(): key_down() and key_up() return true when the key
  // gets through to the program.
  EXPECT_TRUE(sim->key_down(ALT));
  EXPECT_FALSE(sim->key_down(SPACE));
  EXPECT_FALSE(sim->key_up(SPACE));
  EXPECT_TRUE(sim->key_up(ALT));
  EXPECT_EQ(taken(), (std::vector<std::pair<win32::HWND, std::string>>{{window, "pharmacist"}}));
  EXPECT_EQ(sim->text(field), u"");
  // The unassigned key went in before the Alt release: no menu bar opened.
  EXPECT_EQ(sim->menu_activations(window), 0);
  EXPECT_EQ(sim->sent_inputs().size(), 2u);
}

// Releasing Ctrl alone opens no menu bar, so unlike Alt+Space this pair sends no extra input.
TEST_F(ModeKeysTest, CtrlSpaceNeedsNoMask) {
  hook->configure({{{2, SPACE}, "physician"}});
  EXPECT_TRUE(sim->key_down(CTRL));
  EXPECT_FALSE(sim->key_down(SPACE));
  EXPECT_FALSE(sim->key_up(SPACE));
  EXPECT_TRUE(sim->key_up(CTRL));
  EXPECT_EQ(taken(), (std::vector<std::pair<win32::HWND, std::string>>{{window, "physician"}}));
  EXPECT_TRUE(sim->sent_inputs().empty());
}

class CaptureTest : public HookFixture {
 protected:
  void SetUp() override {
    HookFixture::SetUp();
    // The dialog's program carries the current process id, so the dialog counts as the test's own
    // window, while the fixture's window stands for another program.
    win32::DWORD own = sim->add_program(u"C:\\Velmora\\velmora.exe", sim->GetCurrentProcessId());
    dialog = sim->add_window(own, u"Recorder", {0, 0, 300, 200});
    sim->activate(dialog);
    capture = std::make_unique<ShortcutCapture>(dialog);
  }
  static KeyEvent press(EventKind kind, int flags, int vk) {
    KeyEvent event;
    event.kind = kind;
    event.flags = flags;
    event.vk = vk;
    return event;
  }
  // all is true once no swallowed key is left down.
  static KeyEvent released(bool all) {
    KeyEvent event;
    event.kind = EventKind::released;
    event.all_released = all;
    return event;
  }
  win32::HWND dialog = nullptr;
  std::unique_ptr<ShortcutCapture> capture;
};

// Ctrl's own press already carries flag 2. K's release comes while Ctrl is down and gives
// released(false); Ctrl's release then gives released(true).
TEST_F(CaptureTest, PostsPressesAndReleasesWhileTheDialogIsInFront) {
  EXPECT_TRUE(call(*capture, 256, LCTRL));
  EXPECT_TRUE(call(*capture, 256, KEY_K));
  EXPECT_TRUE(call(*capture, 256, KEY_K));  // repeat: one event however long
  EXPECT_TRUE(call(*capture, 257, KEY_K));
  EXPECT_TRUE(call(*capture, 257, LCTRL));
  EXPECT_EQ(drain(*capture), (std::vector<KeyEvent>{press(EventKind::modifier, 2, LCTRL),
                                                    press(EventKind::key, 2, KEY_K),
                                                    released(false), released(true)}));
}

// Ctrl went down before the dialog was in front, so K gets flag 2 from the held state of the
// keyboard, not from a press the capture took. K is the one swallowed key, so its release reports
// all released although Ctrl is still held.
TEST_F(CaptureTest, ModifierHeldSinceBeforeTheCaptureCounts) {
  sim->activate(window);
  sim->set_held(CTRL, true);
  EXPECT_FALSE(call(*capture, 256, CTRL));  // pressed in another window
  sim->activate(dialog);
  EXPECT_TRUE(call(*capture, 256, KEY_K));
  EXPECT_TRUE(call(*capture, 257, KEY_K));
  EXPECT_FALSE(call(*capture, 257, CTRL));  // its press was not swallowed
  EXPECT_EQ(drain(*capture),
            (std::vector<KeyEvent>{press(EventKind::key, 2, KEY_K), released(true)}));
}

TEST_F(CaptureTest, LosingTheForeground) {
  EXPECT_TRUE(call(*capture, 256, KEY_K));
  sim->activate(window);
  // Who gets a release depends on its press, not on the window now in front: letting it through
  // would give the other program a key-up without a key-down.
  EXPECT_TRUE(call(*capture, 257, KEY_K));  // still swallowed, nothing posted
  EXPECT_FALSE(call(*capture, 256, 65));    // other keys reach the programs
  EXPECT_FALSE(call(*capture, 257, 65));
  EXPECT_EQ(drain(*capture), std::vector<KeyEvent>{press(EventKind::key, 0, KEY_K)});
}

TEST_F(CaptureTest, OwnInputPassesAndCloseEndsTheCapture) {
  EXPECT_FALSE(call(*capture, 256, KEY_K, OWN_INPUT));
  EXPECT_TRUE(drain(*capture).empty());
  EXPECT_FALSE(sim->key_down(KEY_K));  // through the hook thread: taken
  EXPECT_FALSE(sim->key_up(KEY_K));
  EXPECT_EQ(drain(*capture).size(), 2u);
  capture->close();
  EXPECT_TRUE(sim->key_down(KEY_K));
  // Asks the callback directly as well, because a removed hook alone would not show that the
  // capture itself has stopped deciding.
  EXPECT_FALSE(call(*capture, 256, 65));
  EXPECT_TRUE(drain(*capture).empty());
}

}  // namespace
}  // namespace velmora::inline_assist
