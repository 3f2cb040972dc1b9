// The keyboard: low-level hooks on their own threads see every key first,
// can swallow it, and pass it on with CallNextHookEx; SendInput's Unicode
// events carry their extra information to the hooks and reach the field.
#include <atomic>

#include "tests/windows/win32/sim_fixture.h"

namespace velmora::testing {
namespace {

using namespace win32;

// Sends typed and injected keys through low-level hooks and checks what the hooks see and what is
// left for the focused field. Hook procedures are plain functions, so they record into globals and
// take their orders from atomic switches that the tests set and the fixture resets. The newest
// hook gets a key first and decides whether older ones see it; a nonzero verdict swallows the key.
// This value marks the tests' own injected events, so a hook can recognise them.
constexpr ULONG_PTR OWN_INPUT = 52533;

struct Seen {
  DWORD vk;
  WPARAM msg;
  DWORD flags;
  ULONG_PTR extra;
  DWORD thread;
  WORD scan;
};

Recorder<Seen> older_seen, newer_seen;
// Atomic because the test thread sets them while the hooks read them on their own threads. 0
// stands for swallowing nothing, as no key used here has that code.
std::atomic<int> older_swallows{0}, newer_swallows{0};
std::atomic<bool> newer_passes_on{true};

// Records before deciding, so a swallowed key is still in the list. Returning 1 swallows it;
// otherwise the verdict of the next hook is handed back.
LRESULT older_hook(int code, WPARAM wp, LPARAM lp) {
  auto* key = reinterpret_cast<KEYINFO*>(lp);
  older_seen.add({key->vk, wp, key->flags, key->extra, win32::api().GetCurrentThreadId(),
                  static_cast<WORD>(key->scan)});
  if (code >= 0 && static_cast<int>(key->vk) == older_swallows) return 1;
  return win32::api().CallNextHookEx(nullptr, code, wp, lp);
}

// Has three ways out: 1 swallows the key, 0 lets it through without telling older hooks, and
// calling on gives the older hooks their say.
LRESULT newer_hook(int code, WPARAM wp, LPARAM lp) {
  auto* key = reinterpret_cast<KEYINFO*>(lp);
  newer_seen.add({key->vk, wp, key->flags, key->extra, win32::api().GetCurrentThreadId(),
                  static_cast<WORD>(key->scan)});
  if (code >= 0 && static_cast<int>(key->vk) == newer_swallows) return 1;
  if (!newer_passes_on) return 0;
  return win32::api().CallNextHookEx(nullptr, code, wp, lp);
}

INPUT unicode_event(char16_t unit, bool up);

// Types "a" through SendInput when B goes down.
LRESULT injecting_hook(int code, WPARAM wp, LPARAM lp) {
  auto* key = reinterpret_cast<KEYINFO*>(lp);
  if (code >= 0 && key->vk == 'B' && wp == WM_KEYDOWN) {
    INPUT events[] = {unicode_event(u'a', false), unicode_event(u'a', true)};
    win32::api().SendInput(2, events, sizeof(INPUT));
  }
  return win32::api().CallNextHookEx(nullptr, code, wp, lp);
}

// With KEYEVENTF_UNICODE the scan field carries one UTF-16 unit instead of a key position, so a
// character outside the basic plane takes two units, each with its own down and up event.
INPUT unicode_event(char16_t unit, bool up) {
  INPUT input;
  input.type = INPUT_KEYBOARD;
  input.payload.key.scan = unit;
  input.payload.key.flags = KEYEVENTF_UNICODE | (up ? KEYEVENTF_KEYUP : 0);
  input.payload.key.extra = OWN_INPUT;
  return input;
}

class KeyboardTest : public SimTest {
 protected:
  KeyboardTest() {
    // The globals outlive each test, so leftovers from the one before would spoil counts and
    // swallow keys.
    older_seen.clear();
    newer_seen.clear();
    older_swallows = 0;
    newer_swallows = 0;
    newer_passes_on = true;
    top = program_window();
    field = sim.add_edit(top, u"");
    sim.focus(field);
  }
  HWND top;
  HWND field;
};

TEST_F(KeyboardTest, HookRunsOnItsOwnThreadBeforeTheField) {
  HookThread hook(&older_hook);
  sim.type(u"ab");
  auto seen = older_seen.items();
  // Two letters, each with a down and an up event.
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0].vk, static_cast<DWORD>('A'));
  EXPECT_EQ(seen[0].msg, WM_KEYDOWN);
  EXPECT_EQ(seen[1].msg, WM_KEYUP);
  EXPECT_NE(seen[1].flags & LLKHF_UP, 0u);
  EXPECT_EQ(seen[0].flags & LLKHF_INJECTED, 0u);  // typed, not injected
  // The hook runs on the thread that installed it, not on the one that typed.
  EXPECT_NE(seen[0].thread, api.GetCurrentThreadId());
  EXPECT_EQ(sim.text(field), u"ab");
}

TEST_F(KeyboardTest, SwallowedKeyNeverReachesTheField) {
  HookThread hook(&older_hook);
  older_swallows = 'B';
  sim.type(u"abc");
  EXPECT_EQ(sim.text(field), u"ac");
}

TEST_F(KeyboardTest, NewestHookRunsFirstAndPassesOnThroughCallNextHookEx) {
  HookThread older(&older_hook);
  // The order of these two lines matters: the hook installed last is asked first.
  HookThread newer(&newer_hook);
  EXPECT_EQ(sim.hook_count(), 2u);

  older_swallows = 'A';  // the later hook's verdict comes back through CallNextHookEx
  // The newer hook calls on, the older one answers 1, and the newer one returns that 1, so both
  // have seen the key and the field gets nothing.
  EXPECT_FALSE(sim.key_down('A'));
  EXPECT_EQ(newer_seen.items().size(), 1u);
  EXPECT_EQ(older_seen.items().size(), 1u);

  newer_swallows = 'C';  // swallowed first: the older hook never sees it
  EXPECT_FALSE(sim.key_down('C'));
  EXPECT_EQ(older_seen.items().size(), 1u);

  newer_passes_on = false;  // returning 0 without calling on still lets it through
  EXPECT_TRUE(sim.key_down('D'));
  EXPECT_EQ(older_seen.items().size(), 1u);
  // A and C were swallowed, so the text shows D alone.
  EXPECT_EQ(sim.text(field), u"d");
}

TEST_F(KeyboardTest, SendInputDeliversUnicodeWithItsExtraInformation) {
  HookThread hook(&older_hook);
  // The syllable is one UTF-16 unit and the emoji two, so three units with down and up make six
  // events.
  std::u16string text = u"가\U0001F600";
  std::vector<INPUT> events;
  for (char16_t unit : text) {
    events.push_back(unicode_event(unit, false));
    events.push_back(unicode_event(unit, true));
  }
  UINT sent = api.SendInput(static_cast<UINT>(events.size()), events.data(), sizeof(INPUT));
  EXPECT_EQ(sent, events.size());
  EXPECT_EQ(sim.text(field), text);
  auto seen = older_seen.items();
  ASSERT_EQ(seen.size(), 6u);
  for (const auto& s : seen) {
    // Unicode events carry no real key, so hooks see VK_PACKET and find the character in the scan
    // code.
    EXPECT_EQ(s.vk, static_cast<DWORD>(VK_PACKET));
    EXPECT_NE(s.flags & LLKHF_INJECTED, 0u);
    EXPECT_EQ(s.extra, OWN_INPUT);
  }
  // 44032 is 0xAC00, the code of the first syllable in the text.
  EXPECT_EQ(seen[0].scan, 44032);
  EXPECT_EQ(sim.sent_inputs().size(), 6u);
}

TEST_F(KeyboardTest, SendInputRefusals) {
  INPUT events[] = {unicode_event(u'a', false), unicode_event(u'a', true),
                    unicode_event(u'b', false), unicode_event(u'b', true)};
  // A structure size that doesn't match refuses the whole batch; the empty field shows that not
  // even the first event got in.
  EXPECT_EQ(api.SendInput(4, events, sizeof(INPUT) - 8), 0u);
  EXPECT_EQ(api.GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(sim.text(field), u"");

  sim.limit_send_input(2);  // blocked part-way
  // The return value counts the events accepted. Two of four are the down and up of "a", so "b" is
  // missing, and a caller must compare the count with what it asked for.
  EXPECT_EQ(api.SendInput(4, events, sizeof(INPUT)), 2u);
  EXPECT_EQ(api.GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(sim.text(field), u"a");
}

TEST_F(KeyboardTest, HookThatDoesNotAnswerIsSkippedAndRemoved) {
  // Without a message loop the hook's thread can't be called, so the short timeout below runs out
  // at the first key.
  HookThread stalled(&older_hook, /*pump=*/false);
  sim.set_hook_timeout(50);
  sim.type(u"x");
  EXPECT_EQ(sim.text(field), u"x");
  EXPECT_EQ(sim.hook_count(), 0u);  // silently, as Windows does
  // Shows that the hook left the list without anyone unhooking it.
  EXPECT_EQ(sim.calls("UnhookWindowsHookEx"), 0);
}

TEST_F(KeyboardTest, SendInputFromAHookFollowsTheKeyBeingHandled) {
  // Delivered at once, this would wait for the keyboard that the hook's own
  // key holds: the hook would time out and be removed.
  HookThread hook(&injecting_hook);
  // The injected "a" is sent while "b" is still being handled. It lands behind "b" and before the
  // "c" typed next: "bac".
  sim.type(u"bc");
  EXPECT_EQ(sim.text(field), u"bac");
  EXPECT_EQ(sim.hook_count(), 1u);
}

TEST_F(KeyboardTest, BareAltActivatesTheMenuBar) {
  sim.press(VK_MENU);
  EXPECT_EQ(sim.menu_activations(top), 1);
  sim.key_down(VK_MENU);
  sim.press('A');  // Alt+A reached the program: no menu
  sim.key_up(VK_MENU);
  EXPECT_EQ(sim.menu_activations(top), 1);
  // A hook that swallows the other key leaves the Alt bare.
  HookThread hook(&older_hook);
  older_swallows = VK_SPACE;
  sim.key_down(VK_MENU);
  // The program sees Alt go down and up with nothing between, just as in the first press, so the
  // menu opens and the count rises from 1 to 2.
  sim.press(VK_SPACE);
  sim.key_up(VK_MENU);
  EXPECT_EQ(sim.menu_activations(top), 2);
}

TEST_F(KeyboardTest, KeyStateFollowsTheKeys) {
  EXPECT_EQ(api.GetAsyncKeyState(VK_MENU), 0);
  // Pressing the left Alt also sets the state of the general VK_MENU.
  sim.key_down(VK_LMENU);
  EXPECT_NE(api.GetAsyncKeyState(VK_MENU) & 0x8000, 0);
  // The held state is the top bit of a signed 16-bit value, so testing for a negative number is
  // the same as testing 0x8000.
  EXPECT_LT(api.GetAsyncKeyState(VK_LMENU), 0);
  sim.key_up(VK_LMENU);
  EXPECT_EQ(api.GetAsyncKeyState(VK_MENU), 0);
  sim.set_held(VK_SHIFT, true);
  EXPECT_LT(api.GetAsyncKeyState(VK_SHIFT), 0);
}

TEST_F(KeyboardTest, AltMakesSystemKeys) {
  HookThread hook(&older_hook);
  sim.key_down(VK_MENU);
  sim.key_down(VK_SPACE);
  auto seen = older_seen.items();
  ASSERT_EQ(seen.size(), 2u);
  // Entry 0 is Alt itself; entry 1 is the Space pressed while it is held. A hook that checks for
  // WM_KEYDOWN alone would miss it.
  EXPECT_EQ(seen[1].msg, WM_SYSKEYDOWN);
  EXPECT_NE(seen[1].flags & LLKHF_ALTDOWN, 0u);
  EXPECT_EQ(sim.text(field), u"");  // Alt+Space types nothing
}

TEST_F(KeyboardTest, ThreadMessagesNeedAQueue) {
  EXPECT_EQ(api.PostThreadMessageW(424242, WM_QUIT, 0, 0), 0);
  EXPECT_EQ(api.GetLastError(), ERROR_INVALID_THREAD_ID);
  MSG msg;
  // A thread gets its queue when it first asks for messages. PM_NOREMOVE makes the call useful for
  // that alone, as it takes nothing out.
  api.PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);  // makes this thread's queue
  EXPECT_NE(api.PostThreadMessageW(api.GetCurrentThreadId(), WM_USER, 7, 0), 0);
  ASSERT_EQ(api.GetMessageW(&msg, nullptr, 0, 0), 1);
  EXPECT_EQ(msg.message, WM_USER);
  EXPECT_EQ(msg.wParam, 7u);
  api.PostThreadMessageW(api.GetCurrentThreadId(), WM_QUIT, 0, 0);
  // GetMessageW returns 0 for WM_QUIT, which is what ends an ordinary message loop.
  EXPECT_EQ(api.GetMessageW(&msg, nullptr, 0, 0), 0);
}

TEST_F(KeyboardTest, HookEndsWithItsThread) {
  // The thread installs a hook and ends without unhooking. The join makes sure it is gone before
  // the hooks are counted.
  std::thread([] {
    win32::api().SetWindowsHookExW(WH_KEYBOARD_LL, &older_hook, nullptr, 0);
  }).join();
  EXPECT_EQ(sim.hook_count(), 0u);
  sim.type(u"a");
  EXPECT_TRUE(older_seen.items().empty());
  EXPECT_EQ(sim.text(field), u"a");
}

TEST_F(KeyboardTest, UnhookStopsTheHook) {
  HookThread hook(&older_hook);
  EXPECT_NE(api.UnhookWindowsHookEx(hook.hook()), 0);
  sim.type(u"a");
  EXPECT_TRUE(older_seen.items().empty());
  // The handle is spent after the first call, so a second unhook fails and reports it.
  EXPECT_EQ(api.UnhookWindowsHookEx(hook.hook()), 0);
  EXPECT_EQ(api.GetLastError(), ERROR_INVALID_HOOK_HANDLE);
}

}  // namespace
}  // namespace velmora::testing
