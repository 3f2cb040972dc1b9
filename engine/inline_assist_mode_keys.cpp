/*
 * Watches the keyboard for configured key combinations, swallows a matching press and reports it
 * with its role and the foreground window. configure() publishes a table that the hook thread
 * reads on each fresh key-down; a match goes into the event queue, and poll() later calls the
 * hotkey callback on its own caller's thread. The table carries role indexes instead of names, so
 * the hook thread handles no strings.
 */
#include "engine/inline_assist_mode_keys.h"

#include "engine/inline_assist_hook_state.h"
#include "foundation/errors.h"
#include "windows/win32/key_state.h"

namespace velmora::inline_assist {

using namespace win32;

namespace {

constexpr std::size_t MAX_BINDINGS = 8;
constexpr std::size_t MAX_ROLES = 8;

// The bindings as the hook reads them: a fixed table, published whole.
struct BindingTable {
  struct Entry {
    int flags = 0;
    int vk = 0;
    int role = -1;
  };
  std::array<Entry, MAX_BINDINGS> entries{};
  int count = 0;
};

// Adds up Alt 1, Ctrl 2, Shift 4 and either Windows key 8, so Ctrl+Shift gives 6. Bindings must
// use the same bits.
int held_flags(Api& api) {
  int flags = (key_held(api, VK_CONTROL) ? 2 : 0) + (key_held(api, VK_MENU) ? 1 : 0) +
              (key_held(api, VK_SHIFT) ? 4 : 0);
  if (key_held(api, VK_LWIN) || key_held(api, VK_RWIN)) flags |= 8;
  return flags;
}

// The unassigned key, down and up, marked as the program's own input.
void mask_alt(Api& api) {
  INPUT inputs[2];
  for (int i = 0; i < 2; ++i) {
    inputs[i].type = INPUT_KEYBOARD;
    inputs[i].payload.key.vk = static_cast<WORD>(VK_UNASSIGNED);
    inputs[i].payload.key.flags = i == 0 ? 0 : KEYEVENTF_KEYUP;
    inputs[i].payload.key.extra = OWN_INPUT;
  }
  api.SendInput(2, inputs, sizeof(INPUT));
}

}  // namespace

struct ModeKeys::State : Keys::Shared {
  explicit State(OnHotkey callback) : on_hotkey(std::move(callback)) {}

  LRESULT callback(int code, WPARAM wp, LPARAM lp) override {
    if (code < 0) return pass(code, wp, lp);
    const KEYINFO info = *reinterpret_cast<const KEYINFO*>(lp);
    seen(info);
    const DWORD vk = info.vk;
    // Comes after seen(), so injected keys still count as observed by the hook; they just never
    // trigger a binding.
    if ((info.flags & LLKHF_INJECTED) != 0 || info.extra == OWN_INPUT) return pass(code, wp, lp);
    // A block not refreshed for more than 1500 ms is dropped, so this key-down is matched as a new
    // press instead of being swallowed as a repeat.
    if (is_key_down(wp)) blocked.forget_stale(vk, info.time);  // holds no events
    if (blocked.contains(vk)) {
      if (is_key_up(wp)) blocked.release(vk);
      return 1;
    }
    if (!is_key_down(wp)) return pass(code, wp, lp);
    const int flags = held_flags(*api);
    BindingTable table;
    if (!bindings.load(table)) return pass(code, wp, lp);
    for (int i = 0; i < table.count; ++i) {
      const BindingTable::Entry& entry = table.entries[i];
      // The modifiers must match exactly: a binding for Ctrl (2) does not fire while Ctrl+Shift
      // (6) is held.
      if (entry.flags != flags || entry.vk != static_cast<int>(vk)) continue;
      KeyEvent event;
      event.kind = EventKind::mode;
      event.window = api->GetForegroundWindow();
      event.role = entry.role;
      event.flags = flags;
      event.vk = static_cast<int>(vk);
      // Swallowed only when the press is queued; a full ring lets it through.
      if (!events.put(event)) return pass(code, wp, lp);
      blocked.block(vk, std::nullopt, info.time);
      // The program saw Alt go down but not the swallowed key; without another key in between,
      // releasing Alt would look like a lone Alt press and open its menu.
      if ((flags & 1) != 0) mask_alt(*api);
      return 1;
    }
    return pass(code, wp, lp);
  }

  OnHotkey on_hotkey;
  Published<BindingTable> bindings;
  // Role names by index; appended on the UI thread before a table that
  // refers to them is published, never changed afterwards.
  std::array<std::string, MAX_ROLES> roles;
  std::size_t role_count = 0;  // UI thread only
};

// The state is complete before start(), because the hook thread may call its callback at once.
ModeKeys::ModeKeys(OnHotkey on_hotkey) : Keys(std::make_shared<State>(std::move(on_hotkey))) {
  start();
}

ModeKeys::State& ModeKeys::state() {
  return static_cast<State&>(*shared_);
}

// The new table replaces the old one only at the end, so a throw leaves the previous bindings
// active. Roles are kept across calls and reused by name, which keeps the indexes in queued events
// valid; the limit of 8 therefore counts every distinct role ever configured.
void ModeKeys::configure(const Bindings& bindings) {
  State& hook = state();
  if (bindings.size() > MAX_BINDINGS) throw ValueError("too many mode-key bindings");
  BindingTable table;
  for (const auto& [combination, role] : bindings) {
    std::size_t index = 0;
    while (index < hook.role_count && hook.roles[index] != role)
      ++index;
    if (index == hook.role_count) {
      if (hook.role_count == MAX_ROLES) throw ValueError("too many mode-key roles");
      hook.roles[hook.role_count++] = role;
    }
    table.entries[table.count++] = {combination.first, combination.second, static_cast<int>(index)};
  }
  hook.bindings.store(table);
}

// Drains the queue and returns the number of mode events, counting them even when no callback is
// set.
int ModeKeys::poll() {
  State& hook = state();
  int count = 0;
  while (auto event = hook.events.take()) {
    if (event->kind != EventKind::mode || event->role < 0) continue;
    ++count;
    if (hook.on_hotkey) hook.on_hotkey(event->window, hook.roles[event->role]);
  }
  return count;
}

// Empties the queue without calling the callback, so presses made so far have no effect.
void ModeKeys::discard() {
  while (state().events.take()) {
  }
}

}  // namespace velmora::inline_assist
