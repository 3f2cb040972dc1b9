// Message queues, sent and posted messages, and the hotkey table.
#include <algorithm>
#include <chrono>

#include "windows/win32/constants.h"
#include "windows/win32/sim/sim_desktop.h"
#include "windows/win32/sim/state.h"

namespace win32 {

using sim::failed;
using sim::last_error;

namespace {

// WM_QUIT passes every filter, so a loop that asks for one window or range can still end. A null
// hwnd accepts messages for any window, and first and last both 0 mean no range.
bool matches(const MSG& m, HWND hwnd, UINT first, UINT last) {
  if (m.message == WM_QUIT) return true;
  if (hwnd != nullptr && m.hwnd != hwnd) return false;
  if ((first != 0 || last != 0) && (m.message < first || m.message > last)) return false;
  return true;
}

DWORD tick() {
  using namespace std::chrono;
  return static_cast<DWORD>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace

// The return value says whether the message was answered; the answer itself goes to *result. A
// window that answers 0 therefore still gives 1, and 0 is left for failures.
LRESULT SimDesktop::SendMessageTimeoutW(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT,
                                        UINT timeout, ULONG_PTR* result) {
  PROC proc = nullptr;
  DWORD thread = 0;
  {
    std::lock_guard lock(state_->mutex);
    if (auto error = state_->enter("SendMessageTimeoutW")) return failed<LRESULT>(*error);
    sim::Window* w = state_->window(hwnd);
    if (w == nullptr) return failed<LRESULT>(ERROR_INVALID_WINDOW_HANDLE);
    // A hung window never answers; with or without SMTO_ABORTIFHUNG the
    // caller sees a time-out.
    if (w->hung) return failed<LRESULT>(ERROR_TIMEOUT);
    // A window without a procedure is answered on the spot, under the mutex, by the input method
    // or edit field code; anything else answers 0.
    if (w->proc == nullptr) {
      LRESULT answer = w->ime_window ? sim::ime_message(*state_, *w, msg, wp, lp)
                       : w->field    ? sim::edit_message(*state_, *w, msg, wp, lp)
                                     : 0;
      if (result != nullptr) *result = static_cast<ULONG_PTR>(answer);
      return 1;
    }
    // Copied out because w may not be used once the mutex is released.
    proc = w->proc;
    thread = w->thread;
  }
  // Runs without the mutex, so the procedure can call back into the desktop. No answer within the
  // timeout becomes ERROR_TIMEOUT.
  auto answer = sim::run_on_thread(
      *state_, thread, [=] { return proc(hwnd, msg, wp, lp); }, timeout);
  if (!answer) return failed<LRESULT>(ERROR_TIMEOUT);
  if (result != nullptr) *result = static_cast<ULONG_PTR>(*answer);
  return 1;
}

BOOL SimDesktop::PostMessageW(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  std::lock_guard lock(state_->mutex);
  state_->enter("PostMessageW");
  MSG m;
  m.message = msg;
  m.wParam = wp;
  m.lParam = lp;
  m.time = tick();
  if (hwnd == HWND_BROADCAST) {
    // Broadcasts reach top-level windows only, not message-only ones.
    for (auto& [handle, w] : state_->windows)
      if (w.proc != nullptr && (w.style & WS_CHILD) == 0 && !w.message_only) {
        // Each window gets its own copy of the message, with its own handle, on its own thread's
        // queue.
        m.hwnd = handle;
        state_->post(w.thread, m);
      }
    return 1;
  }
  // Without a window the message goes to the calling thread's own queue, where GetMessageW finds
  // it but DispatchMessageW passes it to no procedure.
  if (hwnd == nullptr) {
    state_->post(sim::current_thread(), m);
    return 1;
  }
  sim::Window* w = state_->window(hwnd);
  if (w == nullptr) return failed<BOOL>(ERROR_INVALID_WINDOW_HANDLE);
  if (w->proc == nullptr) return 1;  // other programs drain their own queues
  m.hwnd = hwnd;
  state_->post(w->thread, m);
  return 1;
}

BOOL SimDesktop::PostThreadMessageW(DWORD thread, UINT msg, WPARAM wp, LPARAM lp) {
  std::lock_guard lock(state_->mutex);
  if (auto error = state_->enter("PostThreadMessageW")) return failed<BOOL>(*error);
  // Unlike a post to a window, this needs a thread that already has a queue; posting doesn't
  // create one.
  if (state_->queues.count(thread) == 0) return failed<BOOL>(ERROR_INVALID_THREAD_ID);
  MSG m;
  m.message = msg;
  m.wParam = wp;
  m.lParam = lp;
  m.time = tick();
  state_->post(thread, m);
  return 1;
}

BOOL SimDesktop::GetMessageW(MSG* msg, HWND hwnd, UINT first, UINT last) {
  if (msg == nullptr) return failed<BOOL>(ERROR_INVALID_PARAMETER, -1);
  DWORD thread = sim::current_thread();
  while (true) {
    // Work other threads have handed to this one runs here, before the mutex is taken, since it
    // may lock the mutex itself. Hooks and window procedures thus depend on their thread coming
    // back to this loop.
    sim::run_tasks(*state_, thread);
    std::unique_lock lock(state_->mutex);
    sim::ThreadQueue& q = state_->queue(thread);
    // A task may have arrived between run_tasks and the lock. Without this second look the thread
    // could go to sleep with it waiting; continue releases the lock and runs it.
    if (!q.tasks.empty()) continue;
    auto found = std::find_if(q.posted.begin(), q.posted.end(),
                              [&](const MSG& m) { return matches(m, hwnd, first, last); });
    if (found != q.posted.end()) {
      *msg = *found;
      q.posted.erase(found);
      // 0 for WM_QUIT ends the usual message loop, while a null msg gives -1, so callers should
      // not treat every nonzero result as a message.
      return msg->message == WM_QUIT ? 0 : 1;
    }
    // Releases the mutex while asleep. Any wake-up, even a spurious one, just repeats the checks
    // from the top.
    q.wake.wait(lock);
  }
}

// Doesn't wait, but still runs waiting tasks even if no message matches. Without PM_REMOVE the
// message stays queued and is found again next time. WM_QUIT returns 1 here, unlike in
// GetMessageW.
BOOL SimDesktop::PeekMessageW(MSG* msg, HWND hwnd, UINT first, UINT last, UINT remove) {
  DWORD thread = sim::current_thread();
  sim::run_tasks(*state_, thread);
  std::lock_guard lock(state_->mutex);
  sim::ThreadQueue& q = state_->queue(thread);
  auto found = std::find_if(q.posted.begin(), q.posted.end(),
                            [&](const MSG& m) { return matches(m, hwnd, first, last); });
  if (found == q.posted.end()) return 0;
  if (msg != nullptr) *msg = *found;
  if ((remove & PM_REMOVE) != 0) q.posted.erase(found);
  return 1;
}

BOOL SimDesktop::TranslateMessage(const MSG*) {
  return 0;
}

LRESULT SimDesktop::DispatchMessageW(const MSG* msg) {
  if (msg == nullptr || msg->hwnd == nullptr) return 0;
  PROC proc = nullptr;
  {
    std::lock_guard lock(state_->mutex);
    sim::Window* w = state_->window(msg->hwnd);
    if (w == nullptr) return failed<LRESULT>(ERROR_INVALID_WINDOW_HANDLE);
    proc = w->proc;
  }
  // Called with the mutex released, as the procedure may post or send messages of its own.
  return proc == nullptr ? 0 : proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

// A thread has one watcher: a new function replaces the old one, and an empty one removes it.
BOOL SimDesktop::NotifyQueuePosted(DWORD thread, std::function<void()> posted) {
  std::lock_guard lock(state_->mutex);
  if (posted) {
    state_->queue_watchers[thread] = std::move(posted);
  } else {
    state_->queue_watchers.erase(thread);
  }
  return 1;
}

// Handles what is queued and returns without waiting. WM_QUIT is removed and counted like any
// other message and doesn't stop the loop.
int SimDesktop::pump() {
  int count = 0;
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE) != 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
    ++count;
  }
  return count;
}

BOOL SimDesktop::RegisterHotKey(HWND hwnd, int id, UINT modifiers, UINT vk) {
  std::lock_guard lock(state_->mutex);
  if (auto error = state_->enter("RegisterHotKey")) return failed<BOOL>(*error);
  DWORD thread = sim::current_thread();
  if (hwnd != nullptr) {
    sim::Window* w = state_->window(hwnd);
    if (w == nullptr) return failed<BOOL>(ERROR_INVALID_WINDOW_HANDLE);
    if (w->thread != thread) return failed<BOOL>(ERROR_WINDOW_OF_OTHER_THREAD);
  }
  // Drops MOD_NOREPEAT, so the same keys with and without it count as one combination.
  UINT keys = modifiers & 0x0F;
  for (const auto& r : state_->registrations) {
    // An id belongs to its window or, without a window, to the registering thread, so two threads
    // can both use id 1 with a null hwnd. The key combination below must be unique across all
    // threads.
    if (r.hwnd == hwnd && r.id == id && (hwnd != nullptr || r.thread == thread))
      return failed<BOOL>(ERROR_HOTKEY_ALREADY_REGISTERED);
    if ((r.modifiers & 0x0F) == keys && r.vk == vk)
      return failed<BOOL>(ERROR_HOTKEY_ALREADY_REGISTERED);
  }
  if (state_->taken.count({keys, vk}) != 0) return failed<BOOL>(ERROR_HOTKEY_ALREADY_REGISTERED);
  // Keeps the modifiers unmasked, because apply_key needs MOD_NOREPEAT when the key repeats.
  state_->registrations.push_back(sim::Registration{hwnd, thread, id, modifiers, vk});
  return 1;
}

BOOL SimDesktop::UnregisterHotKey(HWND hwnd, int id) {
  std::lock_guard lock(state_->mutex);
  if (auto error = state_->enter("UnregisterHotKey")) return failed<BOOL>(*error);
  DWORD thread = sim::current_thread();
  auto& regs = state_->registrations;
  auto found = std::find_if(regs.begin(), regs.end(), [&](const sim::Registration& r) {
    // The same identity rule as in RegisterHotKey: a thread can't remove another thread's
    // windowless hotkey.
    return r.hwnd == hwnd && r.id == id && (hwnd != nullptr || r.thread == thread);
  });
  if (found == regs.end()) return failed<BOOL>(ERROR_HOTKEY_NOT_REGISTERED);
  regs.erase(found);
  return 1;
}

// Makes RegisterHotKey refuse the combination and apply_key swallow it. A registration that
// already exists stays and keeps getting its messages.
void SimDesktop::take_hotkey(UINT modifiers, UINT vk) {
  std::lock_guard lock(state_->mutex);
  state_->taken.insert({modifiers & 0x0F, vk});
}

void SimDesktop::release_taken_hotkey(UINT modifiers, UINT vk) {
  std::lock_guard lock(state_->mutex);
  state_->taken.erase({modifiers & 0x0F, vk});
}

std::vector<HotkeyRegistration> SimDesktop::hotkeys() {
  std::lock_guard lock(state_->mutex);
  std::vector<HotkeyRegistration> out;
  for (const auto& r : state_->registrations)
    out.push_back(HotkeyRegistration{r.hwnd, r.id, r.modifiers, r.vk});
  return out;
}

}  // namespace win32
