// The keyboard and the mouse: low-level hooks (each run on the thread that
// installed it, through that thread's message loop), key state, hotkeys and
// delivery to the focused field or the cursor; SendInput feeds the same path.
#include <algorithm>
#include <chrono>
#include <cstdint>

#include "windows/win32/constants.h"
#include "windows/win32/sim/sim_desktop.h"
#include "windows/win32/sim/state.h"

namespace win32 {

using sim::last_error;

namespace sim {
namespace {

// The hooks of one type that one input event runs through.
struct Chain {
  // Also tells CallNextHookEx which record lp points to, MOUSEINFO or KEYINFO.
  int type = WH_KEYBOARD_LL;
  // Shared ownership keeps a hook's memory valid if it is unhooked while an event is still passing
  // through this list; its alive flag then tells call_chain to skip it.
  std::vector<std::shared_ptr<Hook>> hooks;
};

// Takes a snapshot in the order of state.hooks, newest first, so hooks installed or removed during
// the event don't shift the indexes CallNextHookEx relies on. The caller holds state.mutex.
std::shared_ptr<Chain> chain_of(const State& state, int type) {
  auto chain = std::make_shared<Chain>();
  chain->type = type;
  for (const auto& hook : state.hooks)
    if (hook->type == type) chain->hooks.push_back(hook);
  return chain;
}

// Which hook of which chain the calling thread is running, for CallNextHookEx.
struct ChainContext {
  std::shared_ptr<const Chain> chain;
  std::size_t index = 0;
};

// One stack per thread, because a hook procedure can lead to another one running on the same
// thread before it returns. The innermost call is at the back.
std::vector<ChainContext>& contexts() {
  thread_local std::vector<ChainContext> stack;
  return stack;
}

bool is_modifier(int vk) {
  return vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU || vk == VK_LWIN || vk == VK_RWIN ||
         (vk >= VK_LSHIFT && vk <= VK_RMENU);
}

// Keys are held under the exact code they arrived with: a press sent as VK_LCONTROL doesn't add
// VK_CONTROL. The helpers below therefore ask for the generic and the sided codes together.
bool held_any(const State& state, std::initializer_list<int> keys) {
  return std::any_of(keys.begin(), keys.end(), [&](int k) { return state.held.count(k) != 0; });
}

bool alt_held(const State& state) {
  return held_any(state, {VK_MENU, VK_LMENU, VK_RMENU});
}
bool ctrl_held(const State& state) {
  return held_any(state, {VK_CONTROL, VK_LCONTROL, VK_RCONTROL});
}
bool shift_held(const State& state) {
  return held_any(state, {VK_SHIFT, VK_LSHIFT, VK_RSHIFT});
}
bool win_held(const State& state) {
  return held_any(state, {VK_LWIN, VK_RWIN});
}

UINT modifier_bits(const State& state) {
  return (alt_held(state) ? MOD_ALT : 0) | (ctrl_held(state) ? MOD_CONTROL : 0) |
         (shift_held(state) ? MOD_SHIFT : 0) | (win_held(state) ? MOD_WIN : 0);
}

DWORD tick() {
  using namespace std::chrono;
  // The cast keeps the low 32 bits, so the value wraps after about 49.7 days; compare ticks by
  // unsigned subtraction.
  return static_cast<DWORD>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Info is the record the hooks of the chain's type receive (KEYINFO, MOUSEINFO).
template <typename Info>
LRESULT call_chain(const std::shared_ptr<State>& state, const std::shared_ptr<const Chain>& chain,
                   std::size_t from, WPARAM msg, const Info& info) {
  // A new event starts at 0, CallNextHookEx at the index after its own. The loop goes on only past
  // dead or timed-out hooks: the first one that answers decides the result, and later hooks see
  // the event only if that one calls CallNextHookEx.
  for (std::size_t i = from; i < chain->hooks.size(); ++i) {
    std::shared_ptr<Hook> hook = chain->hooks[i];
    // The hook may have been removed since the snapshot, for example by an earlier hook of this
    // same event.
    if (!hook->alive) continue;
    DWORD timeout = 0;
    {
      std::lock_guard lock(state->mutex);
      timeout = state->hook_timeout;
    }
    // Everything is captured by value, so the closure doesn't lean on this stack frame. The hook
    // gets its own copy of the record: what it changes there can travel on through CallNextHookEx,
    // but it doesn't alter the event that is finally delivered.
    auto run = [chain, i, hook, msg, info]() -> LRESULT {
      Info copy = info;
      // CallNextHookEx finds its place in the chain through this entry, so it must be on the stack
      // exactly while the procedure runs.
      contexts().push_back(ChainContext{chain, i});
      LRESULT result = hook->proc(HC_ACTION, msg, reinterpret_cast<LPARAM>(&copy));
      contexts().pop_back();
      return result;
    };
    // Runs with state->mutex released, as the procedure may call desktop functions that lock it.
    // An empty result means there was no answer within the timeout.
    auto result = run_on_thread(*state, hook->thread, run, timeout);
    if (result) return *result;
    // A hook that does not answer in time is skipped and silently removed,
    // as Windows does; its thread learns nothing of it.
    std::lock_guard lock(state->mutex);
    // Both steps are needed: the flag stops chains already under way, the erase keeps the hook out
    // of later snapshots.
    hook->alive = false;
    std::erase(state->hooks, hook);
  }
  return 0;
}

// Applies a key the hooks let through; the caller holds state.mutex.
// Returns false when a hotkey took it.
bool apply_key(State& state, int vk, bool up, char16_t ch, bool unicode) {
  // Read before held is updated below, otherwise every press would look like a repeat.
  bool repeat = state.held.count(vk) != 0;
  const bool alt_key = vk == VK_MENU || vk == VK_LMENU || vk == VK_RMENU;
  // Tracks whether Alt was pressed and released with no other press between. Repeats of Alt don't
  // set the flag again, so Alt down, Tab down, Alt repeat, Alt up doesn't count as a bare Alt.
  if (!up && !alt_key) state.alt_alone = false;
  if (!up && alt_key && !repeat) state.alt_alone = true;
  if (up && alt_key && state.alt_alone) {
    // A bare Alt press and release: Windows activates the menu bar.
    state.alt_alone = false;
    if (state.foreground != nullptr) ++state.menu_activations[state.foreground];
  }
  // VK_PACKET carries a character rather than a key, so it has no held state.
  if (vk != VK_PACKET) {
    if (up)
      state.held.erase(vk);
    else
      state.held.insert(vk);
  }
  // Releases end here: hotkeys and fields react to presses only, and a release is not reported as
  // taken even if its press was.
  if (up) return true;
  if (!unicode && !is_modifier(vk)) {
    UINT mods = modifier_bits(state);
    for (const auto& r : state.registrations) {
      // The modifiers must match exactly: with Ctrl and Shift held, mods is 2 | 4 = 6, and a
      // registration for Ctrl alone (2) is passed over. The mask drops MOD_NOREPEAT from the
      // comparison.
      if ((r.modifiers & 0x0F) != mods || r.vk != static_cast<UINT>(vk)) continue;
      // The repeat posts no message but is still swallowed, so holding the hotkey down doesn't
      // type into the field.
      if ((r.modifiers & MOD_NOREPEAT) != 0 && repeat) return false;
      MSG m;
      m.hwnd = r.hwnd;
      m.message = WM_HOTKEY;
      m.wParam = static_cast<WPARAM>(r.id);
      // The key goes in the high word and the modifiers in the low word: Ctrl+K gives 0x004B0002.
      m.lParam = static_cast<LPARAM>((static_cast<DWORD>(vk) << 16) | mods);
      m.time = tick();
      Window* w = state.window(r.hwnd);
      // A hotkey registered without a window goes to the thread that registered it.
      state.post(w != nullptr ? w->thread : r.thread, m);
      return false;
    }
    // A combination marked through take_hotkey disappears here without a message to anyone.
    // Registrations are checked first and win.
    if (state.taken.count({mods, static_cast<UINT>(vk)}) != 0) return false;
  }
  Window* target = state.window(state.focused_window());
  if (target == nullptr || !target->field) return true;
  Field& field = *target->field;
  if (!field.enabled || (target->style & WS_DISABLED) != 0) return true;
  bool writable = (target->style & ES_READONLY) == 0;
  const bool classic = !field.options.text_pattern;
  // Only Unicode units can build a syllable. For an ordinary key compose gets 0, which is no jamo,
  // so it returns false and the key goes on to the steps below.
  if (writable && (unicode || ch != 0) && compose(field, classic, unicode ? ch : 0)) return true;
  // Any other key finishes the open syllable first.
  finish_composition(field);
  if (unicode) {
    if (writable) type_unit(field, ch);
    return true;
  }
  // A line break is two units, CR and LF. A single-line field ignores Enter, yet the key still
  // counts as delivered.
  if (vk == VK_RETURN) {
    if (writable && (target->style & ES_MULTILINE) != 0) {
      type_unit(field, u'\r');
      type_unit(field, u'\n');
    }
    return true;
  }
  // With Ctrl or Alt held the character is not typed; the key falls through to edit_key by its
  // code, so Ctrl+A doesn't insert a letter.
  if (ch != 0 && !ctrl_held(state) && !alt_held(state)) {
    if (writable) type_unit(field, ch);
    return true;
  }
  // A read-only field still gets keys such as the arrows; Backspace and Delete are held back
  // because they would change the text.
  if (writable || (vk != VK_BACK && vk != VK_DELETE)) edit_key(field, vk);
  return true;
}

}  // namespace

// One key event through the hooks and on to hotkeys or the focused field;
// the caller holds state->keyboard.
bool deliver_key(const std::shared_ptr<State>& state, const PendingKey& key) {
  const int vk = key.vk;
  const bool up = key.up;
  KEYINFO info;
  WPARAM msg = 0;
  std::shared_ptr<Chain> chain;
  {
    std::lock_guard lock(state->mutex);
    // held still shows the state before this event, so a press of Alt itself has to be tested by
    // its code. Alt without Ctrl makes the event a system key: Alt down is WM_SYSKEYDOWN, while a
    // letter with Ctrl and Alt held is WM_KEYDOWN.
    bool alt = alt_held(*state) || vk == VK_MENU || vk == VK_LMENU || vk == VK_RMENU;
    bool system = alt && !ctrl_held(*state);
    msg = up ? (system ? WM_SYSKEYUP : WM_KEYUP) : (system ? WM_SYSKEYDOWN : WM_KEYDOWN);
    info.vk = static_cast<DWORD>(vk);
    info.scan = key.scan;
    info.flags = key.flags | (up ? LLKHF_UP : 0) | (alt ? LLKHF_ALTDOWN : 0);
    info.time = tick();
    info.extra = key.extra;
    // Set before the hooks run, so an event they swallow still counts as user input.
    state->last_input = info.time;
    chain = chain_of(*state, WH_KEYBOARD_LL);
  }
  // A swallowed event doesn't reach apply_key, so held stays as it was: a blocked press doesn't
  // become held, and a blocked release leaves its key down.
  if (call_chain(state, chain, 0, msg, info) != 0) return false;
  std::lock_guard lock(state->mutex);
  return apply_key(*state, vk, up, key.ch, key.unicode);
}

// The caller holds state->keyboard. The hooks are shown the new position while state->cursor still
// has the old one; the cursor moves only once they let the event through. Buttons and the wheel
// have no effect here beyond the hooks.
bool deliver_mouse(const std::shared_ptr<State>& state, const MOUSE& input, DWORD flags) {
  MOUSEINFO info;
  WPARAM msg = WM_MOUSEMOVE;
  std::shared_ptr<Chain> chain;
  {
    std::lock_guard lock(state->mutex);
    info.pt = state->cursor;
    if ((input.flags & MOUSEEVENTF_MOVE) != 0) {
      if ((input.flags & MOUSEEVENTF_ABSOLUTE) != 0) {
        // 0 to 65535 across the primary monitor.
        RECT screen{0, 0, 1920, 1080};
        // The 1920 by 1080 rectangle stands when no monitor is marked primary.
        for (const Monitor& m : state->monitors)
          if (m.primary) screen = m.monitor;
        // On a 1920 pixel wide screen starting at 0, 32768 gives 32768 * 1920 / 65536 = 960, and
        // 65535 gives 1919, the last column. The product is taken in 64 bits so that it can't
        // overflow.
        info.pt.x = screen.left + static_cast<LONG>(static_cast<long long>(input.dx) *
                                                    (screen.right - screen.left) / 65536);
        info.pt.y = screen.top + static_cast<LONG>(static_cast<long long>(input.dy) *
                                                   (screen.bottom - screen.top) / 65536);
      } else {
        // Clamped to the range of LONG to avoid overflow, not to the monitors.
        info.pt.x = static_cast<LONG>(std::clamp<long long>(
            static_cast<long long>(info.pt.x) + input.dx, INT32_MIN, INT32_MAX));
        info.pt.y = static_cast<LONG>(std::clamp<long long>(
            static_cast<long long>(info.pt.y) + input.dy, INT32_MIN, INT32_MAX));
      }
    }
    // One event yields one message, and a later test overrides an earlier one: a move combined
    // with a left press is reported as WM_LBUTTONDOWN at the new position.
    if ((input.flags & MOUSEEVENTF_LEFTDOWN) != 0) msg = WM_LBUTTONDOWN;
    if ((input.flags & MOUSEEVENTF_LEFTUP) != 0) msg = WM_LBUTTONUP;
    if ((input.flags & MOUSEEVENTF_RIGHTDOWN) != 0) msg = WM_RBUTTONDOWN;
    if ((input.flags & MOUSEEVENTF_RIGHTUP) != 0) msg = WM_RBUTTONUP;
    if ((input.flags & MOUSEEVENTF_WHEEL) != 0) {
      msg = WM_MOUSEWHEEL;
      info.data = input.data << 16;  // the wheel delta in the high word
    }
    info.flags = flags;
    info.time = tick();
    info.extra = input.extra;
    state->last_input = info.time;
    chain = chain_of(*state, WH_MOUSE_LL);
  }
  if (call_chain(state, chain, 0, msg, info) != 0) return false;
  std::lock_guard lock(state->mutex);
  state->cursor = info.pt;
  return true;
}

// Delivers on the calling thread, without the queue SendInput uses. state->keyboard stays locked
// through the hooks, which keeps events from overlapping. The result speaks for this key alone,
// not for input injected meanwhile.
bool key_input(const std::shared_ptr<State>& state, int vk, WORD scan, bool up, DWORD flags,
               ULONG_PTR extra, char16_t ch, bool unicode) {
  std::lock_guard keyboard(state->keyboard);
  bool passed =
      deliver_key(state, PendingKey{vk, scan, up, flags, extra, ch, unicode, std::nullopt});
  // Input that a hook injected while this key was handled follows it at once.
  deliver_pending(state);
  return passed;
}

}  // namespace sim

HHOOK SimDesktop::SetWindowsHookExW(int type, HOOKPROC proc, HINSTANCE, DWORD thread) {
  std::lock_guard lock(state_->mutex);
  DWORD refusal = 0;
  if (auto error = state_->enter("SetWindowsHookExW"))
    refusal = *error;
  else if (type != WH_KEYBOARD_LL && type != WH_MOUSE_LL)
    refusal = ERROR_NOT_SUPPORTED;
  else if (proc == nullptr || thread != 0)  // low-level hooks are global
    refusal = ERROR_INVALID_PARAMETER;
  if (refusal != 0) {
    last_error() = refusal;
    return nullptr;
  }
  auto hook = std::make_shared<sim::Hook>();
  hook->handle = reinterpret_cast<HHOOK>(state_->new_handle());
  hook->type = type;
  hook->proc = proc;
  hook->thread = sim::current_thread();
  state_->queue(hook->thread);
  // Inserted at the front so that the newest hook runs first.
  state_->hooks.insert(state_->hooks.begin(), hook);
  return hook->handle;
}

// The handle is ignored; the position comes from the hook call this thread is running. Outside of
// one, or for a negative code, the answer is 0.
LRESULT SimDesktop::CallNextHookEx(HHOOK, int code, WPARAM wp, LPARAM lp) {
  auto& stack = sim::contexts();
  if (code < 0 || stack.empty() || lp == 0) return 0;
  // A copy, not a reference: the next hook may run on this same thread and push onto the stack,
  // which can move its elements.
  sim::ChainContext context = stack.back();
  if (context.chain->type == WH_MOUSE_LL) {
    MOUSEINFO info = *reinterpret_cast<const MOUSEINFO*>(lp);
    return sim::call_chain(state_, context.chain, context.index + 1, wp, info);
  }
  KEYINFO info = *reinterpret_cast<const KEYINFO*>(lp);
  return sim::call_chain(state_, context.chain, context.index + 1, wp, info);
}

// Clearing alive as well as erasing makes an event already on its way skip this hook.
BOOL SimDesktop::UnhookWindowsHookEx(HHOOK hook) {
  std::lock_guard lock(state_->mutex);
  state_->enter("UnhookWindowsHookEx");
  auto& hooks = state_->hooks;
  auto found = std::find_if(hooks.begin(), hooks.end(),
                            [&](const std::shared_ptr<sim::Hook>& h) { return h->handle == hook; });
  if (found == hooks.end()) {
    last_error() = ERROR_INVALID_HOOK_HANDLE;
    return 0;
  }
  (*found)->alive = false;
  hooks.erase(found);
  return 1;
}

SHORT SimDesktop::GetAsyncKeyState(int vk) {
  std::lock_guard lock(state_->mutex);
  bool down = state_->held.count(vk) != 0;
  if (vk == VK_SHIFT) down = sim::shift_held(*state_);
  if (vk == VK_CONTROL) down = sim::ctrl_held(*state_);
  if (vk == VK_MENU) down = sim::alt_held(*state_);
  // Sets just the high bit, 0x8000, which makes the SHORT negative; the low bit stays clear.
  return down ? static_cast<SHORT>(-32768) : static_cast<SHORT>(0);
}

DWORD SimDesktop::GetTickCount() {
  return sim::tick();
}

BOOL SimDesktop::GetLastInputInfo(LASTINPUTINFO* info) {
  std::lock_guard lock(state_->mutex);
  if (info == nullptr || info->cbSize != sizeof(LASTINPUTINFO))
    return sim::failed<BOOL>(ERROR_INVALID_PARAMETER);
  // Comes from the same clock as GetTickCount, so subtracting the two gives the idle time.
  info->dwTime = state_->last_input;
  return 1;
}

UINT SimDesktop::SendInput(UINT count, const INPUT* inputs, int size) {
  UINT allowed = count;
  {
    std::lock_guard lock(state_->mutex);
    std::optional<DWORD> refusal = state_->enter("SendInput");
    if (!refusal && (inputs == nullptr || size != static_cast<int>(sizeof(INPUT))))
      refusal = ERROR_INVALID_PARAMETER;
    if (refusal) {
      last_error() = *refusal;
      return 0;
    }
    // With count 5 and a limit of 2, two events are queued, 2 is returned and the last error is
    // ERROR_ACCESS_DENIED. The limit applies to each call, not to a running total.
    if (state_->send_limit) allowed = std::min(count, *state_->send_limit);
  }
  {
    std::lock_guard lock(state_->mutex);
    // The mutex is held for the whole batch, so events of another SendInput can't land between
    // these, and queue_input needs it held.
    for (UINT i = 0; i < allowed; ++i) {
      const INPUT& input = inputs[i];
      // Recorded when queued, so sent_inputs also lists events that a hook swallows later.
      state_->sent.push_back(input);
      if (input.type == INPUT_MOUSE) {
        sim::PendingKey event;
        event.flags = LLMHF_INJECTED;
        event.extra = input.payload.mouse.extra;
        event.mouse = input.payload.mouse;
        sim::queue_input(state_, event);
      }
      if (input.type != INPUT_KEYBOARD) continue;
      const KEY& key = input.payload.key;
      bool unicode = (key.flags & KEYEVENTF_UNICODE) != 0;
      bool up = (key.flags & KEYEVENTF_KEYUP) != 0;
      // A Unicode event brings its character in the scan field. Other keys are queued with ch 0,
      // so a field handles them by key code instead of typing a character.
      sim::queue_input(
          state_,
          sim::PendingKey{unicode ? VK_PACKET : key.vk, key.scan, up, LLKHF_INJECTED, key.extra,
                          static_cast<char16_t>(unicode ? key.scan : 0), unicode, std::nullopt});
    }
  }
  // Input blocked part-way (another desktop, a higher-integrity window).
  if (allowed < count) last_error() = ERROR_ACCESS_DENIED;
  return allowed;
}

bool SimDesktop::key_event(int vk, bool up, DWORD flags, ULONG_PTR extra) {
  char16_t ch = 0;
  bool shift = GetAsyncKeyState(VK_SHIFT) != 0;
  // 'A' is 65, so without Shift it becomes 97, 'a'. Digits ignore Shift.
  if (vk >= 'A' && vk <= 'Z') ch = static_cast<char16_t>(shift ? vk : vk + 32);
  if ((vk >= '0' && vk <= '9') || vk == VK_SPACE) ch = static_cast<char16_t>(vk);
  return sim::key_input(state_, vk, 0, up, flags, extra, ch, false);
}

bool SimDesktop::key_down(int vk) {
  return key_event(vk, false);
}

bool SimDesktop::key_up(int vk) {
  return key_event(vk, true);
}

void SimDesktop::press(int vk) {
  key_down(vk);
  key_up(vk);
}

// Each character is pressed and released before the next one starts. Capitals are given by ch
// alone, without a Shift press; characters with no key code here go as VK_PACKET, which is how
// jamo reach the input method.
void SimDesktop::type(const std::u16string& text) {
  for (char16_t c : text) {
    int vk = VK_PACKET;
    char16_t ch = c;
    if (c >= u'a' && c <= u'z') vk = c - 32;
    if ((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u' ') vk = c;
    // ch stays 0 because apply_key writes the line break itself on VK_RETURN.
    if (c == u'\n') vk = VK_RETURN, ch = 0;
    if (c == u'\t') vk = VK_TAB;
    sim::key_input(state_, vk, vk == VK_PACKET ? c : 0, false, 0, 0, ch, vk == VK_PACKET);
    sim::key_input(state_, vk, vk == VK_PACKET ? c : 0, true, 0, 0, 0, vk == VK_PACKET);
  }
}

// Changes the key state directly: no hook runs, and neither the last input time nor the bare Alt
// tracking is touched.
void SimDesktop::set_held(int vk, bool held) {
  std::lock_guard lock(state_->mutex);
  if (held)
    state_->held.insert(vk);
  else
    state_->held.erase(vk);
}

// Waits for state->keyboard, so a batch the input thread is delivering is finished before the rest
// of the queue is drained here.
void SimDesktop::flush_input() {
  sim::flush_input(state_);
}

int SimDesktop::menu_activations(HWND top_level) {
  std::lock_guard lock(state_->mutex);
  auto found = state_->menu_activations.find(top_level);
  return found == state_->menu_activations.end() ? 0 : found->second;
}

std::vector<INPUT> SimDesktop::sent_inputs() {
  std::lock_guard lock(state_->mutex);
  return state_->sent;
}

void SimDesktop::limit_send_input(std::optional<UINT> limit) {
  std::lock_guard lock(state_->mutex);
  state_->send_limit = limit;
}

// call_chain reads the value again before each hook, so it applies even within an event under way.
void SimDesktop::set_hook_timeout(DWORD milliseconds) {
  std::lock_guard lock(state_->mutex);
  state_->hook_timeout = milliseconds;
}

// Leaves the hooks as a real time-out does, dead and off the list, without having to wait for one.
void SimDesktop::time_out_hooks() {
  std::lock_guard lock(state_->mutex);
  for (auto& hook : state_->hooks)
    hook->alive = false;
  state_->hooks.clear();
}

std::size_t SimDesktop::hook_count() {
  std::lock_guard lock(state_->mutex);
  return std::count_if(state_->hooks.begin(), state_->hooks.end(),
                       [](const auto& hook) { return hook->type == WH_KEYBOARD_LL; });
}

std::size_t SimDesktop::mouse_hook_count() {
  std::lock_guard lock(state_->mutex);
  return std::count_if(state_->hooks.begin(), state_->hooks.end(),
                       [](const auto& hook) { return hook->type == WH_MOUSE_LL; });
}

// Handled on the calling thread and, with flags 0, not marked LLMHF_INJECTED, unlike mouse input
// from SendInput. Input that hooks queue meanwhile follows before this returns.
bool SimDesktop::mouse_event(DWORD flags, LONG dx, LONG dy, DWORD data) {
  MOUSE input;
  input.dx = dx;
  input.dy = dy;
  input.data = data;
  input.flags = flags;
  std::lock_guard keyboard(state_->keyboard);
  const bool passed = sim::deliver_mouse(state_, input, 0);
  sim::deliver_pending(state_);
  return passed;
}

}  // namespace win32
