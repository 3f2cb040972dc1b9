// The accept-key hook: its decisions called directly, and the hook thread
// on the simulated keyboard.
#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <tuple>

#include "engine/clock.h"
#include "engine/inline_assist_keys.h"
#include "foundation/errors.h"
#include "foundation/workers.h"
#include "tests/engine/hook_fixture.h"
#include "windows/win32/constants.h"

namespace velmora::inline_assist {
namespace {

using testing::HookFixture;

constexpr int TAB = 9, ENTER = 13, ESC = 27, UP = 38, DOWN = 40, KEY_A = 65;

KeyEvent event(EventKind kind, std::optional<std::int64_t> token = std::nullopt) {
  KeyEvent result;
  result.kind = kind;
  result.token = token;
  return result;
}

const KeyEvent CHANGED = event(EventKind::changed);

class KeysTest : public HookFixture {
 protected:
  void SetUp() override {
    HookFixture::SetUp();
    keys = std::make_unique<Keys>();
    keys->set_enabled(true);
  }
  void arm(std::int64_t token = 7, bool has_rows = true, double age = 0.0) {
    keys->set_armed(Arming{window, monotonic() - age, token, has_rows});
  }
  std::unique_ptr<Keys> keys;
};

TEST_F(KeysTest, NegativeCodeAndOwnInputPassUntouched) {
  arm();
  EXPECT_FALSE(call(*keys, 256, DOWN, 0, 0, -1));
  EXPECT_FALSE(call(*keys, 256, DOWN, OWN_INPUT));
  EXPECT_FALSE(call(*keys, 257, DOWN, OWN_INPUT));
  EXPECT_FALSE(call(*keys, 256, KEY_A, OWN_INPUT));
  EXPECT_TRUE(drain(*keys).empty());
  EXPECT_TRUE(keys->armed().has_value());  // own input does not disarm
}

TEST_F(KeysTest, DisabledPassesEverythingAndPostsNothing) {
  keys->set_enabled(false);
  arm();
  for (int vk : {KEY_A, DOWN, ENTER, ESC}) {
    EXPECT_FALSE(down(*keys, vk));
    EXPECT_FALSE(up(*keys, vk));
  }
  EXPECT_TRUE(drain(*keys).empty());
}

// mode, choice made, key -> swallowed at key-down.
TEST_F(KeysTest, AcceptModeMatrix) {
  struct Case {
    const char* mode;
    bool chosen;
    int vk;
    bool taken;
  };
  const Case cases[] = {
      {"selected-enter", false, ENTER, false},
      {"selected-enter", true, ENTER, true},
      {"selected-enter", true, TAB, false},
      {"enter", false, ENTER, true},
      {"enter", false, TAB, false},
      {"tab-enter", false, TAB, true},
      {"tab-enter", false, ENTER, true},
      {"click", true, ENTER, false},
      {"click", true, TAB, false},
      {"click", false, DOWN, true},
      {"click", false, UP, true},
      {"click", false, ESC, true},
      {"enter", false, KEY_A, false},
      {"nonsense", true, ENTER, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + " chosen=" + std::to_string(c.chosen) +
                 " vk=" + std::to_string(c.vk));
    keys->set_accept_mode(c.mode);
    keys->set_choice_made(c.chosen);
    arm(11);
    EXPECT_EQ(down(*keys, c.vk), c.taken);
    EXPECT_FALSE(keys->armed().has_value());  // every decided key-down disarms
    std::vector<KeyEvent> at_down = drain(*keys);
    EXPECT_EQ(up(*keys, c.vk), c.taken);
    std::vector<KeyEvent> at_up = drain(*keys);
    if (!c.taken) {
      EXPECT_EQ(at_down, std::vector<KeyEvent>{CHANGED});
      EXPECT_TRUE(at_up.empty());
    } else if (c.vk == ENTER || c.vk == TAB) {
      EXPECT_TRUE(at_down.empty());
      EXPECT_EQ(at_up, std::vector<KeyEvent>{event(EventKind::accept, 11)});
    } else {
      EventKind kind = c.vk == DOWN ? EventKind::next
                       : c.vk == UP ? EventKind::previous
                                    : EventKind::dismiss;
      EXPECT_EQ(at_down, std::vector<KeyEvent>{event(kind, 11)});
      EXPECT_TRUE(at_up.empty());
    }
  }
}

TEST_F(KeysTest, RepeatsAndReleaseGoWithTheirKeyDown) {
  arm(3);
  EXPECT_TRUE(down(*keys, DOWN));
  arm(4);  // the engine re-armed meanwhile; repeats change nothing
  EXPECT_TRUE(down(*keys, DOWN));
  EXPECT_TRUE(down(*keys, DOWN));
  EXPECT_TRUE(up(*keys, DOWN));
  EXPECT_EQ(drain(*keys), std::vector<KeyEvent>{event(EventKind::next, 3)});
  EXPECT_TRUE(keys->armed().has_value());

  keys->set_choice_made(true);
  arm(5);
  EXPECT_TRUE(down(*keys, ENTER));
  EXPECT_TRUE(down(*keys, ENTER));
  EXPECT_TRUE(drain(*keys).empty());
  EXPECT_TRUE(up(*keys, ENTER));
  EXPECT_EQ(drain(*keys), std::vector<KeyEvent>{event(EventKind::accept, 5)});
  EXPECT_FALSE(up(*keys, ENTER));  // a second release is an ordinary key-up
}

TEST_F(KeysTest, ArmingLastsStrictlyLessThanSevenTenths) {
  // Armed at 0 s and asked at exactly 0.69 s and 0.7 s.
  keys->set_armed(Arming{window, 0.0, 1, true});
  set_manual_clock(0.69);
  EXPECT_TRUE(down(*keys, DOWN));
  up(*keys, DOWN);
  EXPECT_EQ(drain(*keys), std::vector<KeyEvent>{event(EventKind::next, 1)});
  keys->set_armed(Arming{window, 0.0, 1, true});
  set_manual_clock(0.7);
  EXPECT_FALSE(down(*keys, DOWN));
  EXPECT_EQ(drain(*keys), std::vector<KeyEvent>{CHANGED});
}

TEST_F(KeysTest, ArmingWithoutRowsHonoursOnlyEsc) {
  keys->set_accept_mode("tab-enter");
  for (int vk : {DOWN, UP, ENTER, TAB}) {
    arm(2, false);
    EXPECT_FALSE(down(*keys, vk));
    EXPECT_EQ(drain(*keys), std::vector<KeyEvent>{CHANGED});
  }
  arm(2, false);
  EXPECT_TRUE(down(*keys, ESC));
  EXPECT_EQ(drain(*keys), std::vector<KeyEvent>{event(EventKind::dismiss, 2)});
}

TEST_F(KeysTest, HeldModifierOrOtherWindowLetsKeysThrough) {
  keys->set_accept_mode("tab-enter");
  for (int modifier : {16, 17, 18, 91, 92}) {
    sim->set_held(modifier, true);
    arm();
    EXPECT_FALSE(down(*keys, TAB)) << modifier;
    EXPECT_EQ(drain(*keys), std::vector<KeyEvent>{CHANGED});
    sim->set_held(modifier, false);
  }
  win32::HWND other = sim->add_window(sim->add_program(u"C:\\x\\other.exe"), u"Other", {});
  sim->activate(other);
  arm();
  EXPECT_FALSE(down(*keys, DOWN));
  EXPECT_EQ(drain(*keys), std::vector<KeyEvent>{CHANGED});
}

TEST_F(KeysTest, SecondDownBeforeRearmingReachesTheProgram) {
  arm(9);
  EXPECT_TRUE(down(*keys, DOWN));
  EXPECT_TRUE(up(*keys, DOWN));
  EXPECT_FALSE(down(*keys, DOWN));
  EXPECT_EQ(drain(*keys), (std::vector<KeyEvent>{event(EventKind::next, 9), CHANGED}));
}

TEST_F(KeysTest, SwitchedOffBetweenEnterDownAndUpStillPostsAccept) {
  keys->set_accept_mode("enter");
  arm(12);
  EXPECT_TRUE(down(*keys, ENTER));
  keys->set_enabled(false);
  EXPECT_TRUE(up(*keys, ENTER));
  EXPECT_EQ(drain(*keys), std::vector<KeyEvent>{event(EventKind::accept, 12)});
}

TEST_F(KeysTest, TypedKeysAndModifiersPostChanged) {
  arm();
  for (int vk : {KEY_A, 16, 229, 231}) {
    EXPECT_FALSE(down(*keys, vk));
    EXPECT_FALSE(up(*keys, vk));
  }
  EXPECT_EQ(drain(*keys), std::vector<KeyEvent>(4, CHANGED));
  EXPECT_FALSE(keys->armed().has_value());  // the first key-down disarmed
}

// The same decisions through the simulated keyboard and the hook's thread.
TEST_F(KeysTest, HookThreadOnTheSimulatedKeyboard) {
  EXPECT_EQ(sim->hook_count(), 1u);
  sim->type(u"ab");
  EXPECT_EQ(sim->text(field), u"ab");
  EXPECT_EQ(drain(*keys), (std::vector<KeyEvent>{CHANGED, CHANGED}));

  keys->set_accept_mode("enter");
  arm(21);
  EXPECT_FALSE(sim->key_down(ENTER));  // taken by the hook
  EXPECT_FALSE(sim->key_up(ENTER));
  EXPECT_EQ(drain(*keys), std::vector<KeyEvent>{event(EventKind::accept, 21)});

  // The program's own injected keys pass and post nothing, even while armed.
  arm(22);
  EXPECT_TRUE(sim->key_event(KEY_A, false, win32::LLKHF_INJECTED, OWN_INPUT));
  EXPECT_TRUE(sim->key_event(KEY_A, true, win32::LLKHF_INJECTED, OWN_INPUT));
  EXPECT_TRUE(drain(*keys).empty());
  EXPECT_EQ(sim->text(field), u"aba");
}

// Longer than the watchdog's allowance for ticks read at different moments.
constexpr auto LATER = std::chrono::milliseconds(40);

bool reinstalled(Keys& keys, int count) {
  for (int i = 0; i < 2000 && keys.reinstalls() < count; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return keys.reinstalls() == count;
}

TEST_F(KeysTest, ARemovedHookIsInstalledAgainAndSeesTheNextKeys) {
  EXPECT_EQ(sim->mouse_hook_count(), 1u);
  sim->type(u"a");
  EXPECT_FALSE(keys->watch(0));  // the hook saw the latest input
  sim->time_out_hooks();
  std::this_thread::sleep_for(LATER);
  sim->type(u"b");  // typed while no hook is there: the program gets it, the engine not
  EXPECT_TRUE(drain(*keys).size() == 1u);
  EXPECT_TRUE(keys->watch(0));
  ASSERT_TRUE(reinstalled(*keys, 1));
  EXPECT_EQ(sim->hook_count(), 1u);
  EXPECT_EQ(sim->mouse_hook_count(), 1u);
  EXPECT_FALSE(keys->watch(0));  // what came before the reinstallation is settled
  sim->type(u"c");
  EXPECT_EQ(drain(*keys), std::vector<KeyEvent>{CHANGED});
  EXPECT_EQ(sim->text(field), u"abc");
}

// The system's last input counts the mouse too; moving it and pausing is
// no missed key. A hook that really stops receiving keys is still replaced.
TEST_F(KeysTest, MouseInputIsNoMissedKey) {
  sim->type(u"a");
  for (int i = 0; i < 1000; ++i) {
    sim->mouse_event(win32::MOUSEEVENTF_MOVE, 1, i % 2);
    if (i % 100 == 99) {
      sim->mouse_event(i % 200 == 99 ? win32::MOUSEEVENTF_WHEEL : win32::MOUSEEVENTF_LEFTDOWN);
      std::this_thread::sleep_for(LATER);
      EXPECT_FALSE(keys->watch(0)) << i;
    }
  }
  EXPECT_EQ(keys->reinstalls(), 0);

  sim->time_out_hooks();
  sim->mouse_event(win32::MOUSEEVENTF_MOVE, 1, 0);
  std::this_thread::sleep_for(LATER);
  sim->type(u"b");
  EXPECT_TRUE(keys->watch(0));
  ASSERT_TRUE(reinstalled(*keys, 1));
  sim->mouse_event(win32::MOUSEEVENTF_MOVE, 1, 0);
  std::this_thread::sleep_for(LATER);
  EXPECT_FALSE(keys->watch(0));
  sim->type(u"c");
  EXPECT_EQ(drain(*keys), (std::vector<KeyEvent>{CHANGED, CHANGED}));
}

// Another program's newer hook, called first, swallows a key: the engine's
// hook misses it while still installed. A reinstallation that cannot
// install a new hook keeps that one.
TEST_F(KeysTest, AFailedReinstallationKeepsTheHookThatWasThere) {
  std::promise<win32::DWORD> started;
  std::thread other([&] {
    win32::Api& api = win32::api();
    auto swallow = [](int code, win32::WPARAM wp, win32::LPARAM lp) -> win32::LRESULT {
      if (code >= 0 && reinterpret_cast<const win32::KEYINFO*>(lp)->vk == 'X') return 1;
      return win32::api().CallNextHookEx(nullptr, code, wp, lp);
    };
    win32::HHOOK hook = api.SetWindowsHookExW(win32::WH_KEYBOARD_LL, swallow, nullptr, 0);
    win32::MSG msg;
    api.PeekMessageW(&msg, nullptr, 0, 0, 0);
    started.set_value(api.GetCurrentThreadId());
    while (api.GetMessageW(&msg, nullptr, 0, 0) > 0)
      api.DispatchMessageW(&msg);
    api.UnhookWindowsHookEx(hook);
  });
  const win32::DWORD other_thread = started.get_future().get();
  std::this_thread::sleep_for(LATER);
  sim->type(u"x");
  drain(*keys);
  sim->fail_next("SetWindowsHookExW", win32::ERROR_ACCESS_DENIED);
  EXPECT_TRUE(keys->watch(0));
  ASSERT_TRUE(reinstalled(*keys, 1));
  EXPECT_EQ(sim->hook_count(), 2u);

  sim->PostThreadMessageW(other_thread, win32::WM_QUIT, 0, 0);
  other.join();
  EXPECT_EQ(sim->hook_count(), 1u);
  sim->type(u"y");
  EXPECT_EQ(drain(*keys), std::vector<KeyEvent>{CHANGED});
}

TEST_F(KeysTest, KeysTypedWhileTheUiThreadIsBusyAllArrive) {
  // The UI thread's side runs flat out on another thread; the hook never
  // waits for it, so no key times out and the hook stays installed.
  sim->set_hook_timeout(50);
  std::atomic<bool> typing{true};
  std::atomic<int> changed{0};
  std::thread ui([&] {
    while (typing) {
      keys->set_armed(Arming{window, monotonic(), 1, true});
      while (auto event = keys->take_event())
        if (event->kind == EventKind::changed) ++changed;
    }
  });
  const std::u16string text(200, u'x');
  sim->type(text);
  typing = false;
  ui.join();
  while (auto event = keys->take_event())
    if (event->kind == EventKind::changed) ++changed;
  EXPECT_EQ(changed, 200);
  EXPECT_EQ(sim->text(field), text);
  EXPECT_EQ(sim->hook_count(), 1u);
  EXPECT_EQ(keys->dropped_events(), 0u);
}

// A key is swallowed only when its event reaches the engine: with the ring
// full, Enter and Down go on to the program instead of vanishing.
TEST_F(KeysTest, AFullRingLetsTheAcceptAndNavigationKeysThrough) {
  keys->set_accept_mode("enter");
  sim->type(std::u16string(1024, u'x'));  // nobody drains: the ring fills up
  arm(3);
  EXPECT_TRUE(sim->key_down(ENTER));
  EXPECT_TRUE(sim->key_up(ENTER));
  arm(3);
  EXPECT_TRUE(sim->key_down(DOWN));
  EXPECT_TRUE(sim->key_up(DOWN));
  EXPECT_EQ(drain(*keys).size(), 1024u);
  EXPECT_EQ(keys->dropped_events(), 2u);  // the events of the two passed keys

  // With room again they are taken as before.
  arm(4);
  EXPECT_FALSE(sim->key_down(ENTER));
  EXPECT_FALSE(sim->key_up(ENTER));
  EXPECT_EQ(drain(*keys), std::vector<KeyEvent>{event(EventKind::accept, 4)});
}

// An Enter swallowed at its press keeps room for its "accept" until the
// release, however much is typed in between.
TEST_F(KeysTest, ASwallowedEnterKeepsRoomForItsAccept) {
  keys->set_accept_mode("enter");
  for (int i = 0; i < 1023; ++i)
    down(*keys, KEY_A);
  arm(9);
  EXPECT_TRUE(down(*keys, ENTER));  // the last free place is now Enter's
  EXPECT_FALSE(down(*keys, KEY_A));
  EXPECT_TRUE(up(*keys, ENTER));
  std::vector<KeyEvent> events = drain(*keys);
  ASSERT_EQ(events.size(), 1024u);
  EXPECT_EQ(events.back(), event(EventKind::accept, 9));
  EXPECT_EQ(keys->dropped_events(), 1u);

  // An Enter whose release never came gives its room back once forgotten.
  for (int i = 0; i < 1023; ++i)
    down(*keys, KEY_A);
  auto at = [&](win32::UINT message, int vk, win32::DWORD time) {
    win32::KEYINFO info;
    info.vk = static_cast<win32::DWORD>(vk);
    info.time = time;
    return keys->callback(0, message, reinterpret_cast<win32::LPARAM>(&info)) == 1;
  };
  arm(10);
  EXPECT_TRUE(at(256, ENTER, 20000));  // takes the last free place
  arm(11);
  EXPECT_TRUE(at(256, ENTER, 25000));  // a new press, in the place the forgotten one left
  EXPECT_TRUE(at(257, ENTER, 25010));
  events = drain(*keys);
  ASSERT_EQ(events.size(), 1024u);
  EXPECT_EQ(events.back(), event(EventKind::accept, 11));
}

TEST_F(KeysTest, TheArmingHoldsOnlyForTheFieldAndProcessItWasMadeFor) {
  keys->set_armed(arming_for(window, monotonic(), 5, true));
  ASSERT_EQ(keys->armed()->focus, field);
  EXPECT_TRUE(down(*keys, DOWN));
  up(*keys, DOWN);
  // Another field of the same window took the focus: the keys are its own.
  keys->set_armed(arming_for(window, monotonic(), 6, true));
  sim->focus(sim->add_edit(window, u""));
  EXPECT_FALSE(down(*keys, DOWN));
  keys->set_armed(arming_for(window, monotonic(), 7, true));
  EXPECT_TRUE(down(*keys, DOWN));  // armed again for the new field
  EXPECT_EQ(drain(*keys),
            (std::vector<KeyEvent>{event(EventKind::next, 5), CHANGED, event(EventKind::next, 7)}));
}

// A key-up the hook never saw must not leave the key swallowed for good: a
// "repeat" long after the last one is a new press.
TEST_F(KeysTest, ABlockedKeyWhoseReleaseWasMissedIsFreedAgain) {
  auto at = [&](win32::UINT message, int vk, win32::DWORD time) {
    win32::KEYINFO info;
    info.vk = static_cast<win32::DWORD>(vk);
    info.time = time;
    return keys->callback(0, message, reinterpret_cast<win32::LPARAM>(&info)) == 1;
  };
  arm(4);
  EXPECT_TRUE(at(256, DOWN, 10000));   // swallowed, "next"
  EXPECT_TRUE(at(256, DOWN, 10030));   // a repeat
  EXPECT_TRUE(at(256, DOWN, 11500));   // repeats keep it blocked
  EXPECT_FALSE(at(256, DOWN, 13100));  // its release went missing: a new press
  EXPECT_EQ(drain(*keys), (std::vector<KeyEvent>{event(EventKind::next, 4), CHANGED}));
}

TEST_F(KeysTest, CloseEndsTheHookWithinTwoSeconds) {
  auto started = std::chrono::steady_clock::now();
  keys->close();
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
  EXPECT_EQ(sim->hook_count(), 0u);
  EXPECT_FALSE(keys->enabled());
  EXPECT_TRUE(sim->key_down(DOWN));
  EXPECT_TRUE(drain(*keys).empty());
  keys->close();  // a second close is harmless
}

TEST_F(KeysTest, AHookThreadThatDoesNotEndIsLetGoAndCountedAtQuit) {
  using namespace std::chrono_literals;
  const win32::DWORD thread = keys->thread_id();
  sim->fail_next("PostThreadMessageW", 5);  // the quit message never arrives
  workers::begin_quit(300ms);
  keys->close();
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(workers::end_quit(), 1u);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find(
                "velmora-keys: 1 thread still running, let go at quit"),
            std::string::npos);
  // What the lost message would have done.
  EXPECT_TRUE(sim->PostThreadMessageW(thread, win32::WM_QUIT, 0, 0));
}

TEST_F(KeysTest, HookThatCannotBeInstalledFailsConstruction) {
  sim->fail_next("SetWindowsHookExW", 5);
  try {
    Keys failing;
    FAIL() << "expected a RuntimeError";
  } catch (const RuntimeError& error) {
    EXPECT_STREQ(error.what(), "자동완성 확정 키를 등록하지 못했습니다.");
  }
}

}  // namespace
}  // namespace velmora::inline_assist
