/*
 * Turns key presses into recorder events while the capture window is in front, and returns 1 so
 * they go no further. Two tables drive this: held_keys gives the current combination and
 * recognises repeats, while consumed remembers which presses were swallowed so that their releases
 * are swallowed as well. Everything else is passed on.
 */
#include "engine/inline_assist_capture.h"

#include <bitset>

#include "engine/inline_assist_hook_state.h"

namespace velmora::inline_assist {

using namespace win32;

const std::array<std::pair<int, int>, 11> ShortcutCapture::MODIFIERS = {{
    {16, 4},
    {160, 4},
    {161, 4},
    {17, 2},
    {162, 2},
    {163, 2},
    {18, 1},
    {164, 1},
    {165, 1},
    {91, 8},
    {92, 8},
}};

namespace {

int modifier_flag(DWORD vk) {
  for (auto [key, flag] : ShortcutCapture::MODIFIERS) {
    if (static_cast<DWORD>(key) == vk) return flag;
  }
  return 0;
}

bool is_modifier(DWORD vk) {
  for (auto [key, flag] : ShortcutCapture::MODIFIERS) {
    if (static_cast<DWORD>(key) == vk) return true;
  }
  return false;
}

constexpr std::array<std::pair<int, int>, 5> HELD_FLAGS = {
    {{16, 4}, {17, 2}, {18, 1}, {91, 8}, {92, 8}}};

}  // namespace

struct ShortcutCapture::State : Keys::Shared {
  explicit State(HWND hwnd) : capture_hwnd(hwnd) {}

  LRESULT callback(int code, WPARAM wp, LPARAM lp) override {
    // The hook contract requires negative codes to be passed on unprocessed.
    if (code < 0 || !(is_key_down(wp) || is_key_up(wp))) return pass(code, wp, lp);
    const KEYINFO info = *reinterpret_cast<const KEYINFO*>(lp);
    seen(info);
    const DWORD vk = info.vk;
    if (info.extra == OWN_INPUT) return pass(code, wp, lp);
    const bool down = is_key_down(wp);
    const bool active = enabled.load() && api->GetForegroundWindow() == capture_hwnd;
    const bool known = vk < 256;
    // Tested without regard to active: if the window lost the foreground in between, the release
    // is still swallowed, only without an event, and no program gets a key-up without its
    // key-down.
    if (!down && known && consumed.test(vk)) {
      consumed.reset(vk);
      held_keys.reset(vk);
      if (active) {
        KeyEvent event;
        event.kind = EventKind::released;
        event.all_released = held_keys.none();
        events.put(event);
      }
      return 1;
    }
    if (down && active && known) {
      bool repeat = held_keys.test(vk);
      held_keys.set(vk);
      consumed.set(vk);
      // Auto-repeat is swallowed but reported only once.
      if (repeat) return 1;
      int flags = 0;
      for (std::size_t key = 0; key < held_keys.size(); ++key) {
        if (held_keys.test(key)) flags |= modifier_flag(static_cast<DWORD>(key));
      }
      // Also asks for the key state, since a modifier pressed before capture began is not in
      // held_keys. Left Ctrl (162) with left Shift (160) gives 2 | 4 = 6.
      for (auto [key, flag] : HELD_FLAGS) {
        if (held(key)) flags |= flag;
      }
      KeyEvent event;
      event.kind = is_modifier(vk) ? EventKind::modifier : EventKind::key;
      event.flags = flags;
      event.vk = static_cast<int>(vk);
      events.put(event);
      return 1;
    }
    // consumed is kept, because those releases are still to come.
    if (!active) held_keys.reset();
    return pass(code, wp, lp);
  }

  HWND capture_hwnd;
  std::bitset<256> held_keys;  // hook thread only
  std::bitset<256> consumed;   // hook thread only
};

ShortcutCapture::ShortcutCapture(HWND hwnd) : Keys(std::make_shared<State>(hwnd)) {
  start();
  // Enabled only after start returns; until then callback finds active false and swallows no
  // key-down.
  shared_->enabled = true;
}

}  // namespace velmora::inline_assist
