// Low-level keyboard hooks and SendInput: Unicode keys carrying the
// program's own marker reach the hook, which lets them pass, and then the
// focused edit control of another process; mouse input reaches a low-level
// mouse hook.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "tests/conformance/fixture.h"

namespace conformance {
namespace {

using namespace win32;

constexpr ULONG_PTR OWN_INPUT = 52533;

std::mutex seen_mutex;
struct Seen {
  WPARAM message;
  KEYINFO key;
};
std::vector<Seen> seen;

// The hook runs on its own thread: the peer's edit can show a key before the
// hook has recorded that key's release.
std::size_t seen_count() {
  std::lock_guard lock(seen_mutex);
  return seen.size();
}

LRESULT recording_hook(int code, WPARAM wp, LPARAM lp) {
  if (code == HC_ACTION) {
    std::lock_guard lock(seen_mutex);
    seen.push_back(Seen{wp, *reinterpret_cast<const KEYINFO*>(lp)});
  }
  return win32::api().CallNextHookEx(nullptr, code, wp, lp);
}

// Swallows every key but the program's own, as the program's hooks may.
LRESULT guarding_hook(int code, WPARAM wp, LPARAM lp) {
  if (code == HC_ACTION) {
    const auto* key = reinterpret_cast<const KEYINFO*>(lp);
    {
      std::lock_guard lock(seen_mutex);
      seen.push_back(Seen{wp, *key});
    }
    if (key->extra != OWN_INPUT) return 1;
  }
  return win32::api().CallNextHookEx(nullptr, code, wp, lp);
}

// A hook on a thread of its own with a message loop, as the program runs
// its hooks.
class HookThread {
 public:
  explicit HookThread(HOOKPROC proc, int type = WH_KEYBOARD_LL) {
    std::promise<void> ready;
    auto started = ready.get_future();
    thread_ = std::thread([this, proc, type, &ready] {
      Api& api = win32::api();
      thread_id_ = api.GetCurrentThreadId();
      hook_ = api.SetWindowsHookExW(type, proc, nullptr, 0);
      MSG msg;
      api.PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
      ready.set_value();
      while (api.GetMessageW(&msg, nullptr, 0, 0) > 0) {
        api.TranslateMessage(&msg);
        api.DispatchMessageW(&msg);
      }
      if (hook_ != nullptr) api.UnhookWindowsHookEx(hook_);
    });
    started.wait();
  }
  ~HookThread() {
    win32::api().PostThreadMessageW(thread_id_, WM_QUIT, 0, 0);
    thread_.join();
  }
  HHOOK hook() const { return hook_; }

 private:
  std::thread thread_;
  std::atomic<DWORD> thread_id_{0};
  HHOOK hook_ = nullptr;
};

std::vector<INPUT> unicode_keys(const std::u16string& text, ULONG_PTR extra = OWN_INPUT) {
  std::vector<INPUT> events;
  for (char16_t unit : text) {
    for (DWORD flags : {KEYEVENTF_UNICODE, KEYEVENTF_UNICODE | KEYEVENTF_KEYUP}) {
      INPUT input;
      input.type = INPUT_KEYBOARD;
      input.payload.key.scan = unit;
      input.payload.key.flags = flags;
      input.payload.key.extra = extra;
      events.push_back(input);
    }
  }
  return events;
}

// What a low-level mouse hook saw of the program's own mouse input.
std::atomic<int> own_mouse_events{0};
std::atomic<DWORD> own_mouse_flags{0};

LRESULT mouse_hook(int code, WPARAM wp, LPARAM lp) {
  if (code == HC_ACTION) {
    const auto* mouse = reinterpret_cast<const MOUSEINFO*>(lp);
    if (mouse->extra == OWN_INPUT) {
      own_mouse_flags = mouse->flags;
      ++own_mouse_events;
    }
  }
  return win32::api().CallNextHookEx(nullptr, code, wp, lp);
}

TEST_F(ConformanceTest, HooksInstallAndRemoveOnce) {
  HHOOK hook = api->SetWindowsHookExW(WH_KEYBOARD_LL, recording_hook, nullptr, 0);
  ASSERT_NE(hook, nullptr);
  EXPECT_TRUE(api->UnhookWindowsHookEx(hook));
  EXPECT_FALSE(api->UnhookWindowsHookEx(hook));
  EXPECT_EQ(api->GetLastError(), ERROR_INVALID_HOOK_HANDLE);
}

TEST_F(ConformanceTest, SendInputRefusesAWrongRecordSize) {
  std::vector<INPUT> events = unicode_keys(u"a");
  EXPECT_EQ(api->SendInput(2, events.data(), sizeof(INPUT) - 4), 0u);
  EXPECT_EQ(api->GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(ConformanceTest, NoKeyIsHeldAndTheTickAdvances) {
  for (int vk : {VK_SHIFT, VK_CONTROL, VK_MENU, VK_LWIN, VK_RWIN, VK_RETURN})
    EXPECT_EQ(api->GetAsyncKeyState(vk) & 0x8000, 0) << vk;
  DWORD before = api->GetTickCount();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_GE(api->GetTickCount() - before, 15u);
  LASTINPUTINFO info;
  EXPECT_TRUE(api->GetLastInputInfo(&info));
}

// Mouse input runs the low-level mouse hooks and counts as the session's
// input, like a key (the hook watchdog tells the two apart by this).
TEST_F(ConformanceTest, AMouseMoveReachesTheMouseHookAndCountsAsInput) {
  own_mouse_events = 0;
  HookThread hook(mouse_hook, WH_MOUSE_LL);
  ASSERT_NE(hook.hook(), nullptr);
  LASTINPUTINFO before;
  ASSERT_TRUE(api->GetLastInputInfo(&before));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // a later tick
  INPUT move;
  move.type = INPUT_MOUSE;
  move.payload.mouse.dx = 1;
  move.payload.mouse.flags = MOUSEEVENTF_MOVE;
  move.payload.mouse.extra = OWN_INPUT;
  ASSERT_EQ(api->SendInput(1, &move, sizeof(INPUT)), 1u);
  EXPECT_TRUE(pump_until([] { return own_mouse_events > 0; }));
  EXPECT_NE(own_mouse_flags & LLMHF_INJECTED, 0u);
  LASTINPUTINFO after;
  ASSERT_TRUE(api->GetLastInputInfo(&after));
  EXPECT_GT(static_cast<std::int32_t>(after.dwTime - before.dwTime), 0);
}

TEST_F(PeerTest, MarkedUnicodeKeysPassTheHookAndReachTheOtherProcess) {
  {
    std::lock_guard lock(seen_mutex);
    seen.clear();
  }
  HookThread hook(recording_hook);
  ASSERT_NE(hook.hook(), nullptr);
  ASSERT_TRUE(api->SetForegroundWindow(peer.top));

  std::u16string text = u"가나";
  std::vector<INPUT> events = unicode_keys(text);
  ASSERT_EQ(api->SendInput(static_cast<UINT>(events.size()), events.data(), sizeof(INPUT)),
            events.size());
  EXPECT_TRUE(pump_until([&] {
    return edit_text(peer.edit) == text && seen_count() == events.size();
  })) << "the edit control holds "
      << edit_text(peer.edit).size() << " units";

  std::lock_guard lock(seen_mutex);
  ASSERT_EQ(seen.size(), events.size());
  for (std::size_t i = 0; i < seen.size(); ++i) {
    const KEYINFO& key = seen[i].key;
    bool up = i % 2 == 1;
    EXPECT_EQ(seen[i].message, up ? WM_KEYUP : WM_KEYDOWN);
    EXPECT_EQ(key.vk, VK_PACKET);
    EXPECT_EQ(key.scan, text[i / 2]);
    EXPECT_EQ(key.extra, OWN_INPUT);
    EXPECT_NE(key.flags & LLKHF_INJECTED, 0u);
    // Windows also marks a release with LLKHF_UP; Wine 8 leaves it out for
    // injected Unicode keys, so only the simulated desktop is held to it
    // (the program tells releases apart by the message, as both do).
    if (on_sim()) {
      EXPECT_EQ((key.flags & LLKHF_UP) != 0, up) << i;
    }
  }
}

TEST_F(PeerTest, AKeyAHookSwallowsNeverReachesTheOtherProcess) {
  {
    std::lock_guard lock(seen_mutex);
    seen.clear();
  }
  HookThread hook(guarding_hook);
  ASSERT_NE(hook.hook(), nullptr);
  ASSERT_TRUE(api->SetForegroundWindow(peer.top));

  std::vector<INPUT> events = unicode_keys(u"x", 0);
  std::vector<INPUT> marked = unicode_keys(u"가");
  events.insert(events.end(), marked.begin(), marked.end());
  ASSERT_EQ(api->SendInput(static_cast<UINT>(events.size()), events.data(), sizeof(INPUT)),
            events.size());
  EXPECT_TRUE(
      pump_until([&] { return !edit_text(peer.edit).empty() && seen_count() == events.size(); }));
  EXPECT_EQ(edit_text(peer.edit), u"가");
  std::lock_guard lock(seen_mutex);
  EXPECT_EQ(seen.size(), events.size());
}

}  // namespace
}  // namespace conformance
