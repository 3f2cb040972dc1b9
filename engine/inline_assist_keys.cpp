#include "engine/inline_assist_keys.h"

#include <array>
#include <chrono>

#include "engine/clock.h"
#include "engine/inline_assist_hook_state.h"
#include "engine/input_policy/input_policy.h"
#include "foundation/errors.h"
#include "foundation/workers.h"
#include "windows/win32/key_state.h"

namespace velmora::inline_assist {
namespace {

using namespace win32;

constexpr std::array<std::string_view, 5> ACCEPT_MODES = {"", "selected-enter", "enter",
                                                          "tab-enter", "click"};
constexpr auto START_WAIT = std::chrono::seconds(3);
constexpr auto CLOSE_WAIT = std::chrono::seconds(2);
// Posted to a hook thread: install the hook again (Windows removed it).
constexpr UINT REINSTALL_MESSAGE = WM_APP + 0x31;

// The system calls a low-level hook on the thread that installed it, so the
// thread's own hook state is how the plain procedure finds its object.
thread_local Keys::Shared* current_hook = nullptr;

LRESULT hook_procedure(int code, WPARAM wp, LPARAM lp) {
  Keys::Shared* hook = current_hook;
  if (hook == nullptr) return win32::api().CallNextHookEx(nullptr, code, wp, lp);
  try {
    return hook->callback(code, wp, lp);
  } catch (...) {
    // Nothing may escape into the system; an unexpected failure lets the key go on.
    return hook->pass(code, wp, lp);
  }
}

// Notes when the mouse moved or clicked, so the watchdog never takes mouse
// input for a key the keyboard hook missed. Nothing else: no event, no wait.
LRESULT mouse_procedure(int code, WPARAM wp, LPARAM lp) {
  Keys::Shared* hook = current_hook;
  if (hook == nullptr) return win32::api().CallNextHookEx(nullptr, code, wp, lp);
  try {
    return hook->mouse_callback(code, wp, lp);
  } catch (...) {
    return 0;  // nothing may escape into the system; the event goes on
  }
}

// Input before now is settled: only later input counts against the hooks.
void settle(Keys::Shared& hook) {
  LASTINPUTINFO input;
  if (!hook.api->GetLastInputInfo(&input)) return;
  hook.last_seen = input.dwTime;
  hook.last_mouse = input.dwTime;
}

// On the hook thread (a low-level hook belongs to the thread that installs
// it): each hook is installed anew before the old one is removed, so keys
// are never left unobserved, and a failed installation keeps the old one
// (the next watch tries again).
void reinstall(Keys::Shared& hook) {
  Api& api = *hook.api;
  if (HHOOK fresh = api.SetWindowsHookExW(WH_KEYBOARD_LL, hook_procedure, nullptr, 0)) {
    // Fails harmlessly when Windows removed the old one already.
    api.UnhookWindowsHookEx(hook.handle.exchange(fresh));
  }
  if (HHOOK fresh = api.SetWindowsHookExW(WH_MOUSE_LL, mouse_procedure, nullptr, 0)) {
    if (HHOOK old = hook.mouse_handle.exchange(fresh)) api.UnhookWindowsHookEx(old);
  }
  settle(hook);
  hook.reinstalls.fetch_add(1);
  hook.reinstall_pending = false;
}

void run(std::shared_ptr<Keys::Shared> hook) {
  Api& api = *hook->api;
  current_hook = hook.get();
  hook->thread_id = api.GetCurrentThreadId();
  const HHOOK handle = api.SetWindowsHookExW(WH_KEYBOARD_LL, hook_procedure, nullptr, 0);
  hook->handle = handle;
  if (handle != nullptr) {
    hook->mouse_handle = api.SetWindowsHookExW(WH_MOUSE_LL, mouse_procedure, nullptr, 0);
    settle(*hook);
  }
  MSG msg;
  api.PeekMessageW(&msg, nullptr, 0, 0, 0);  // the thread's queue exists from here on
  bool abandoned = false;
  {
    std::lock_guard lock(hook->mutex);
    hook->ready = true;
    abandoned = hook->abandoned;
    hook->signal.notify_all();
  }
  // A hook that came up after its owner stopped waiting is removed again.
  if (handle != nullptr && !abandoned) {
    while (api.GetMessageW(&msg, nullptr, 0, 0) > 0) {
      if (msg.message == REINSTALL_MESSAGE && msg.hwnd == nullptr) {
        reinstall(*hook);
        continue;
      }
      api.TranslateMessage(&msg);
      api.DispatchMessageW(&msg);
    }
  }
  if (HHOOK last = hook->handle.load()) api.UnhookWindowsHookEx(last);
  if (HHOOK last = hook->mouse_handle.load()) api.UnhookWindowsHookEx(last);
  current_hook = nullptr;
  std::lock_guard lock(hook->mutex);
  hook->finished = true;
  hook->signal.notify_all();
}

std::optional<EventKind> action(DWORD vk) {
  switch (static_cast<int>(vk)) {
    case VK_TAB:
    case VK_RETURN:
      return EventKind::accept;
    case VK_ESCAPE:
      return EventKind::dismiss;
    case VK_UP:
      return EventKind::previous;
    case VK_DOWN:
      return EventKind::next;
    default:
      return std::nullopt;
  }
}

// The focused control of hwnd's thread and hwnd's process, as the system
// reports them now; no allocation.
std::pair<HWND, DWORD> focus_of(Api& api, HWND hwnd) {
  DWORD pid = 0;
  const DWORD thread = api.GetWindowThreadProcessId(hwnd, &pid);
  GUIINFO info;
  info.size = sizeof(info);
  if (thread == 0 || !api.GetGUIThreadInfo(thread, &info)) return {nullptr, pid};
  return {info.focus, pid};
}

// Same field of the same process as at arming (when the arming recorded them).
bool same_field(Api& api, const PublishedArming& arming) {
  if (arming.focus == nullptr && arming.pid == 0) return true;
  const auto [focus, pid] = focus_of(api, arming.hwnd);
  return (arming.focus == nullptr || focus == arming.focus) &&
         (arming.pid == 0 || pid == arming.pid);
}

// A repeat arrives every few dozen milliseconds; a "repeat" after this long
// is a new press whose earlier release the hook never saw.
constexpr DWORD STALE_BLOCK_MS = 1500;

// Input later than the hooks' last call by more than this is a missed key:
// two periods of the tick count, which the system's input stamp and the
// hooks read at slightly different moments.
constexpr std::int32_t UNSEEN_SLACK_MS = 32;

}  // namespace

std::string_view kind_name(EventKind kind) {
  switch (kind) {
    case EventKind::changed:
      return "changed";
    case EventKind::next:
      return "next";
    case EventKind::previous:
      return "previous";
    case EventKind::dismiss:
      return "dismiss";
    case EventKind::accept:
      return "accept";
    case EventKind::modifier:
      return "modifier";
    case EventKind::key:
      return "key";
    case EventKind::released:
      return "released";
    case EventKind::mode:
      return "mode";
  }
  return "changed";
}

bool KeyEvent::operator==(const KeyEvent& other) const {
  return kind == other.kind && token == other.token && flags == other.flags && vk == other.vk &&
         all_released == other.all_released && window == other.window && role == other.role;
}

Arming arming_for(HWND hwnd, double armed_at, std::int64_t token, bool has_rows) {
  const auto [focus, pid] = focus_of(win32::api(), hwnd);
  return Arming{hwnd, armed_at, token, has_rows, focus, pid};
}

bool is_key_down(WPARAM wp) {
  return wp == WM_KEYDOWN || wp == WM_SYSKEYDOWN;
}
bool is_key_up(WPARAM wp) {
  return wp == WM_KEYUP || wp == WM_SYSKEYUP;
}

// --- blocked keys --------------------------------------------------------------------

void BlockedKeys::block(DWORD vk, std::optional<KeyEvent> pending, DWORD time) {
  if (vk >= entries_.size()) return;
  entries_[vk] = Entry{true, time, pending};
}

std::optional<KeyEvent> BlockedKeys::release(DWORD vk) {
  if (vk >= entries_.size()) return std::nullopt;
  Entry& entry = entries_[vk];
  entry.present = false;
  auto pending = entry.pending;
  entry.pending.reset();
  return pending;
}

bool BlockedKeys::forget_stale(DWORD vk, DWORD time) {
  if (vk >= entries_.size() || !entries_[vk].present) return false;
  Entry& entry = entries_[vk];
  if (time - entry.since > STALE_BLOCK_MS) {
    const bool held = entry.pending.has_value();
    entry = Entry{};
    return held;
  }
  entry.since = time;
  return false;
}

// --- shared state: the accept-key decision ----------------------------------------

Keys::Shared::Shared() : api(win32::api_ptr()) {
  accept_mode = 1;
}

LRESULT Keys::Shared::pass(int code, WPARAM wp, LPARAM lp) const {
  return api->CallNextHookEx(handle.load(std::memory_order_relaxed), code, wp, lp);
}

bool Keys::Shared::held(int vk) const {
  return key_held(*api, vk);
}

bool Keys::Shared::modifier_held() const {
  return win32::modifier_held(*api);
}

void Keys::Shared::seen(const KEYINFO&) {
  calls.fetch_add(1, std::memory_order_relaxed);
  last_seen.store(api->GetTickCount(), std::memory_order_relaxed);
}

LRESULT Keys::Shared::mouse_callback(int code, WPARAM wp, LPARAM lp) {
  if (code >= 0) last_mouse.store(api->GetTickCount(), std::memory_order_relaxed);
  return api->CallNextHookEx(mouse_handle.load(std::memory_order_relaxed), code, wp, lp);
}

bool Keys::Shared::post(KeyEvent event) {
  event.time = monotonic();
  if (!events.put(event)) return false;
  if (waker) waker->wake();
  return true;
}

void Keys::Shared::post_held(KeyEvent event) {
  event.time = monotonic();
  events.put_held(event);
  if (waker) waker->wake();
}

LRESULT Keys::Shared::callback(int code, WPARAM wp, LPARAM lp) {
  if (code < 0) return pass(code, wp, lp);
  const KEYINFO info = *reinterpret_cast<const KEYINFO*>(lp);
  seen(info);
  const DWORD vk = info.vk;
  if (info.extra == OWN_INPUT) return pass(code, wp, lp);
  if (is_key_up(wp) && blocked.contains(vk)) {
    if (auto pending = blocked.release(vk)) post_held(*pending);
    return 1;
  }
  if (!enabled.load(std::memory_order_acquire) || !is_key_down(wp)) return pass(code, wp, lp);
  PublishedArming snapshot;
  if (!armed.load(snapshot) || snapshot.generation == disarmed.load(std::memory_order_acquire))
    snapshot.present = false;
  if (blocked.forget_stale(vk, info.time)) events.release_held();
  if (blocked.contains(vk)) return 1;  // auto-repeat of a swallowed key
  const int key = static_cast<int>(vk);
  const bool navigation = key == VK_ESCAPE || key == VK_UP || key == VK_DOWN;
  const bool candidate = navigation || input_policy::accepts(ACCEPT_MODES[accept_mode.load()], key,
                                                             choice_made.load());
  const bool valid = candidate && snapshot.present && (key == VK_ESCAPE || snapshot.has_rows) &&
                     snapshot.hwnd == api->GetForegroundWindow() && same_field(*api, snapshot) &&
                     monotonic() - snapshot.armed_at < ARMING_LIFETIME && !modifier_held();
  // Every key-down that gets here disarms exactly the arming it read.
  if (snapshot.present) disarmed.store(snapshot.generation, std::memory_order_release);
  if (valid) {
    // A key is swallowed only when its event is sure to reach the engine (an
    // accept's room is held until its release); otherwise the program gets it.
    KeyEvent event{*action(vk), snapshot.token};
    if (event.kind == EventKind::accept ? events.hold() : post(event)) {
      blocked.block(vk, event.kind == EventKind::accept ? std::optional(event) : std::nullopt,
                    info.time);
      return 1;
    }
    return pass(code, wp, lp);
  }
  post(KeyEvent{});  // "changed"
  return pass(code, wp, lp);
}

// --- Keys ----------------------------------------------------------------------------

Keys::Keys() : Keys(std::make_shared<Shared>()) {
  start();
}

Keys::Keys(std::shared_ptr<Waker> waker) : Keys(std::make_shared<Shared>()) {
  shared_->waker = std::move(waker);
  start();
}

Keys::Keys(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}

void Keys::start() {
  // A group of its own: a hook thread let go at close() is still seen by the
  // program's quit, which then ends without running static destructors.
  thread_ = std::make_unique<workers::Group>("velmora-keys", CLOSE_WAIT);
  thread_->start([shared = shared_] { run(shared); });
  std::unique_lock lock(shared_->mutex);
  bool signalled = shared_->signal.wait_for(lock, START_WAIT, [&] { return shared_->ready; });
  if (signalled && shared_->handle.load() != nullptr) return;
  shared_->abandoned = true;
  lock.unlock();
  // A failed installation ends its thread by itself; a late one ends as soon
  // as it sees that nobody waits for it any more.
  thread_.reset();
  throw RuntimeError("자동완성 확정 키를 등록하지 못했습니다.");
}

Keys::~Keys() {
  close();
}

void Keys::close() {
  Shared& hook = *shared_;
  hook.enabled = false;
  set_armed(std::nullopt);
  if (!thread_) return;
  hook.api->PostThreadMessageW(hook.thread_id.load(), WM_QUIT, 0, 0);
  // A thread that does not end in time is left to end on its own; it holds
  // its state by itself and keeps nothing else alive.
  thread_->join();
  thread_.reset();
}

LRESULT Keys::callback(int code, WPARAM wp, LPARAM lp) {
  return shared_->callback(code, wp, lp);
}

LRESULT Keys::mouse_callback(int code, WPARAM wp, LPARAM lp) {
  return shared_->mouse_callback(code, wp, lp);
}

void Keys::set_enabled(bool enabled) {
  shared_->enabled.store(enabled);
}
bool Keys::enabled() const {
  return shared_->enabled.load();
}

void Keys::set_accept_mode(std::string_view mode) {
  int index = 0;
  for (std::size_t i = 1; i < ACCEPT_MODES.size(); ++i) {
    if (ACCEPT_MODES[i] == mode) index = static_cast<int>(i);
  }
  shared_->accept_mode.store(index);
}

std::string_view Keys::accept_mode() const {
  return ACCEPT_MODES[shared_->accept_mode.load()];
}

void Keys::set_armed(std::optional<Arming> arming) {
  PublishedArming record;
  record.generation = ++shared_->generation;
  if (arming) {
    record.hwnd = arming->hwnd;
    record.armed_at = arming->armed_at;
    record.token = arming->token;
    record.has_rows = arming->has_rows;
    record.focus = arming->focus;
    record.pid = arming->pid;
    record.present = true;
  }
  shared_->armed.store(record);
}

std::optional<Arming> Keys::armed() const {
  PublishedArming record;
  if (!shared_->armed.load(record) || !record.present ||
      record.generation == shared_->disarmed.load(std::memory_order_acquire))
    return std::nullopt;
  return Arming{record.hwnd,     record.armed_at, record.token,
                record.has_rows, record.focus,    record.pid};
}

void Keys::set_choice_made(bool made) {
  shared_->choice_made.store(made);
}
bool Keys::choice_made() const {
  return shared_->choice_made.load();
}

std::optional<KeyEvent> Keys::take_event() {
  return shared_->events.take();
}
bool Keys::has_events() const {
  return !shared_->events.empty();
}

DWORD Keys::thread_id() const {
  return shared_->thread_id.load();
}

bool Keys::watch(DWORD grace_ms) {
  Shared& hook = *shared_;
  if (!thread_ || hook.handle.load() == nullptr) return false;
  // The system's last input counts the mouse too: without the mouse hook a
  // pause after moving the mouse cannot be told from a missed key.
  if (hook.mouse_handle.load() == nullptr) return false;
  Api& api = *hook.api;
  LASTINPUTINFO input;
  if (!api.GetLastInputInfo(&input)) return false;
  // Tick counts wrap; differences read as signed stay right across the wrap.
  const DWORD key = hook.last_seen.load();
  const DWORD mouse = hook.last_mouse.load();
  const DWORD seen = static_cast<std::int32_t>(mouse - key) > 0 ? mouse : key;
  const auto unseen = static_cast<std::int32_t>(input.dwTime - seen);
  const auto quiet = static_cast<std::int32_t>(api.GetTickCount() - input.dwTime);
  if (unseen <= UNSEEN_SLACK_MS || quiet < static_cast<std::int32_t>(grace_ms)) return false;
  if (hook.reinstall_pending.exchange(true)) return false;
  if (!api.PostThreadMessageW(hook.thread_id.load(), REINSTALL_MESSAGE, 0, 0)) {
    hook.reinstall_pending = false;
    return false;
  }
  return true;
}

int Keys::reinstalls() const {
  return shared_->reinstalls.load();
}

std::uint64_t Keys::dropped_events() const {
  return shared_->events.dropped();
}

}  // namespace velmora::inline_assist
