#include "engine/inline_assist_keys.h"

#include <array>
#include <chrono>

#include "engine/clock.h"
#include "engine/inline_assist_hook_state.h"
#include "engine/input_policy/input_policy.h"
#include "foundation/errors.h"

namespace velmora::inline_assist {
namespace {

using namespace win32;

constexpr std::array<std::string_view, 5> ACCEPT_MODES = {"", "selected-enter", "enter",
                                                          "tab-enter", "click"};
constexpr std::array<int, 5> MODIFIER_KEYS = {16, 17, 18, 91, 92};
constexpr auto START_WAIT = std::chrono::seconds(3);
constexpr auto CLOSE_WAIT = std::chrono::seconds(2);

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

void run(std::shared_ptr<Keys::Shared> hook) {
  Api& api = *hook->api;
  current_hook = hook.get();
  hook->thread_id = api.GetCurrentThreadId();
  HHOOK handle = api.SetWindowsHookExW(WH_KEYBOARD_LL, hook_procedure, nullptr, 0);
  hook->handle = handle;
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
      api.TranslateMessage(&msg);
      api.DispatchMessageW(&msg);
    }
  }
  if (handle != nullptr) api.UnhookWindowsHookEx(handle);
  current_hook = nullptr;
  std::lock_guard lock(hook->mutex);
  hook->finished = true;
  hook->signal.notify_all();
}

std::optional<EventKind> action(DWORD vk) {
  switch (vk) {
    case 9:
    case 13:
      return EventKind::accept;
    case 27:
      return EventKind::dismiss;
    case 38:
      return EventKind::previous;
    case 40:
      return EventKind::next;
    default:
      return std::nullopt;
  }
}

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
  }
  return "changed";
}

bool is_key_down(WPARAM wp) {
  return wp == WM_KEYDOWN || wp == WM_SYSKEYDOWN;
}
bool is_key_up(WPARAM wp) {
  return wp == WM_KEYUP || wp == WM_SYSKEYUP;
}

// --- queue and blocked keys ----------------------------------------------------

void EventQueue::put(const KeyEvent& event) {
  std::lock_guard lock(mutex_);
  items_.push_back(event);
}

std::optional<KeyEvent> EventQueue::take() {
  std::lock_guard lock(mutex_);
  if (items_.empty()) return std::nullopt;
  KeyEvent event = items_.front();
  items_.pop_front();
  return event;
}

bool EventQueue::empty() const {
  std::lock_guard lock(mutex_);
  return items_.empty();
}

void BlockedKeys::block(DWORD vk, std::optional<KeyEvent> pending) {
  if (vk >= entries_.size()) return;
  entries_[vk].present = true;
  entries_[vk].pending = pending;
}

std::optional<KeyEvent> BlockedKeys::release(DWORD vk) {
  if (vk >= entries_.size()) return std::nullopt;
  Entry& entry = entries_[vk];
  entry.present = false;
  auto pending = entry.pending;
  entry.pending.reset();
  return pending;
}

// --- shared state: the accept-key decision ----------------------------------------

Keys::Shared::Shared() : api(win32::api_ptr()) {
  accept_mode = 1;
}

LRESULT Keys::Shared::pass(int code, WPARAM wp, LPARAM lp) const {
  return api->CallNextHookEx(handle.load(std::memory_order_relaxed), code, wp, lp);
}

bool Keys::Shared::held(int vk) const {
  return (static_cast<std::uint16_t>(api->GetAsyncKeyState(vk)) & 0x8000) != 0;
}

LRESULT Keys::Shared::callback(int code, WPARAM wp, LPARAM lp) {
  if (code < 0) return pass(code, wp, lp);
  const KEYINFO info = *reinterpret_cast<const KEYINFO*>(lp);
  const DWORD vk = info.vk;
  if (info.extra == OWN_INPUT) return pass(code, wp, lp);
  if (is_key_up(wp) && blocked.contains(vk)) {
    if (auto pending = blocked.release(vk)) events.put(*pending);
    return 1;
  }
  if (!enabled.load(std::memory_order_acquire) || !is_key_down(wp)) return pass(code, wp, lp);
  std::shared_ptr<const Arming> snapshot = armed.load(std::memory_order_acquire);
  if (blocked.contains(vk)) return 1;  // auto-repeat of a swallowed key
  bool candidate = vk == 27 || vk == 38 || vk == 40 ||
                   input_policy::accepts(ACCEPT_MODES[accept_mode.load()], static_cast<int>(vk),
                                         choice_made.load());
  bool valid = candidate && snapshot && (vk == 27 || snapshot->has_rows) &&
               snapshot->hwnd == api->GetForegroundWindow() &&
               monotonic() - snapshot->armed_at < ARMING_LIFETIME;
  if (valid) {
    for (int key : MODIFIER_KEYS) {
      if (held(key)) {
        valid = false;
        break;
      }
    }
  }
  armed.store(nullptr, std::memory_order_release);
  if (valid) {
    KeyEvent event{*action(vk), snapshot->token};
    if (event.kind == EventKind::accept) {
      blocked.block(vk, event);
    } else {
      blocked.block(vk, std::nullopt);
      events.put(event);
    }
    return 1;
  }
  events.put(KeyEvent{});  // "changed"
  return pass(code, wp, lp);
}

// --- Keys ----------------------------------------------------------------------------

Keys::Keys() : Keys(std::make_shared<Shared>()) {
  start();
}

Keys::Keys(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}

void Keys::start() {
  shared_->thread = std::thread(run, shared_);
  std::unique_lock lock(shared_->mutex);
  bool signalled = shared_->signal.wait_for(lock, START_WAIT, [&] { return shared_->ready; });
  if (signalled && shared_->handle.load() != nullptr) return;
  shared_->abandoned = true;
  lock.unlock();
  // A failed installation ends its thread by itself; a late one ends as soon
  // as it sees that nobody waits for it any more.
  shared_->thread.detach();
  throw RuntimeError("자동완성 확정 키를 등록하지 못했습니다.");
}

Keys::~Keys() {
  close();
}

void Keys::close() {
  Shared& hook = *shared_;
  hook.enabled = false;
  hook.armed.store(nullptr);
  if (!hook.thread.joinable()) return;
  hook.api->PostThreadMessageW(hook.thread_id.load(), WM_QUIT, 0, 0);
  bool ended = false;
  {
    std::unique_lock lock(hook.mutex);
    ended = hook.signal.wait_for(lock, CLOSE_WAIT, [&] { return hook.finished; });
  }
  // A thread that does not end in time is left to end on its own; it holds
  // its state by itself and keeps nothing else alive.
  if (ended) {
    hook.thread.join();
  } else {
    hook.thread.detach();
  }
}

LRESULT Keys::callback(int code, WPARAM wp, LPARAM lp) {
  return shared_->callback(code, wp, lp);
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
  if (arming) {
    shared_->armed.store(std::make_shared<const Arming>(*arming));
  } else {
    shared_->armed.store(nullptr);
  }
}

std::optional<Arming> Keys::armed() const {
  auto snapshot = shared_->armed.load();
  if (!snapshot) return std::nullopt;
  return *snapshot;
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

}  // namespace velmora::inline_assist
