/*
 * Keeps the state that the threads of one simulated desktop share, such as windows, focus, message
 * queues and injected failures, and the basic SimDesktop calls on it. State's methods expect the
 * caller to hold State::mutex, except thread_ended, which takes it itself. Work for another thread
 * travels as a Task: run_on_thread puts it in that thread's queue and waits, and run_tasks on the
 * target thread runs it and signals the result. A thread that creates its own queue is also
 * watched, so that its windows, hooks and registrations go when it ends.
 */
#include <chrono>

#include "foundation/platform/process.h"
#include "windows/win32/constants.h"
#include "windows/win32/sim/sim_desktop.h"
#include "windows/win32/sim/state.h"

namespace win32::sim {

// Each thread has its own value, as on Windows, but all desktops used on that thread share it.
DWORD& last_error() {
  thread_local DWORD value = 0;
  return value;
}

DWORD current_thread() {
  return static_cast<DWORD>(::gettid());
}

// Only ASCII letters change. Registry paths and value names pass through here both when stored and
// when looked up, which makes them match regardless of case.
std::u16string fold(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return out;
}

std::uintptr_t State::new_handle() {
  next_handle += 4;
  return next_handle;
}

// Counting comes first, so a call that is made to fail is counted too. The error is erased as it
// is returned: fail_next affects one call, and the next one succeeds.
std::optional<DWORD> State::enter(std::string_view function) {
  auto counted = call_counts.find(function);
  if (counted == call_counts.end()) counted = call_counts.emplace(function, 0).first;
  ++counted->second;
  auto found = failures.find(function);
  if (found == failures.end()) return std::nullopt;
  DWORD code = found->second;
  failures.erase(found);
  return code;
}

Window* State::window(HWND hwnd) {
  auto found = windows.find(hwnd);
  return found == windows.end() ? nullptr : &found->second;
}

// Climbs only through windows with WS_CHILD, so a popup that has a parent is its own top level. A
// child whose parent is no longer known ends the climb.
HWND State::top_level(HWND hwnd) {
  Window* w = window(hwnd);
  while (w != nullptr && (w->style & WS_CHILD) != 0 && w->parent != nullptr) {
    Window* parent = window(w->parent);
    if (parent == nullptr) break;
    w = parent;
  }
  return w == nullptr ? nullptr : w->handle;
}

HWND State::focused_window() {
  Window* front = window(foreground);
  if (front == nullptr) return nullptr;
  auto found = thread_focus.find(front->thread);
  return found == thread_focus.end() ? nullptr : found->second;
}

namespace {

// Runs when a thread that had a message queue ends.
struct ThreadExit {
  // Weak pointers let a desktop be destroyed before the thread ends; such a desktop is skipped.
  std::vector<std::weak_ptr<State>> states;
  ~ThreadExit() {
    DWORD thread = current_thread();
    for (auto& weak : states)
      if (auto state = weak.lock()) state->thread_ended(thread);
  }
};

void watch_thread_end(const std::shared_ptr<State>& state) {
  thread_local ThreadExit exit;
  exit.states.push_back(state);
}

}  // namespace

ThreadQueue& State::queue(DWORD thread) {
  auto& slot = queues[thread];
  if (!slot) {
    slot = std::make_shared<ThreadQueue>();
    slot->thread = thread;
    // A thread-local object belongs to the thread that touches it, so only the queue's own thread
    // can set up the watch.
    if (thread == current_thread()) watch_thread_end(shared_from_this());
  }
  return *slot;
}

void State::thread_ended(DWORD thread) {
  std::lock_guard lock(mutex);
  for (auto it = hooks.begin(); it != hooks.end();) {
    if ((*it)->thread == thread) {
      (*it)->alive = false;
      it = hooks.erase(it);
    } else {
      ++it;
    }
  }
  std::erase_if(registrations, [&](const Registration& r) { return r.thread == thread; });
  // The handles are collected first because erasing inside the loop over windows would invalidate
  // its iterator. Windows without a proc stay.
  std::vector<HWND> doomed;
  for (auto& [handle, w] : windows)
    if (w.proc != nullptr && w.thread == thread) doomed.push_back(handle);
  for (HWND h : doomed) {
    std::erase_if(windows, [&](const auto& entry) { return entry.first == h; });
    std::erase(z_order, h);
    if (foreground == h) foreground = nullptr;
  }
  thread_focus.erase(thread);
  thread_active.erase(thread);
  queues.erase(thread);
}

void State::post(DWORD thread, const MSG& msg) {
  ThreadQueue& q = queue(thread);
  q.posted.push_back(msg);
  q.wake.notify_all();
  queued(thread);
}

void State::queued(DWORD thread) {
  auto watcher = queue_watchers.find(thread);
  if (watcher != queue_watchers.end()) watcher->second();
}

// The old field's composition is settled before thread_focus changes. Setting the focus to the
// window that already has it leaves the composition alone.
void State::set_focus(DWORD thread, HWND hwnd) {
  auto previous = thread_focus.find(thread);
  if (previous != thread_focus.end() && previous->second != hwnd) {
    // Losing the focus makes the input method finish its composition.
    if (Window* old = window(previous->second); old != nullptr && old->field) {
      Field& field = *old->field;
      finish_composition(field);
      if (field.composition_commits && !field.composition.empty())
        replace_selection(field, field.composition, true);
      field.composition.clear();
    }
  }
  thread_focus[thread] = hwnd;
}

std::optional<LRESULT> run_on_thread(State& state, DWORD thread, std::function<LRESULT()> fn,
                                     DWORD timeout) {
  // A thread that queued work for itself would wait for a task only it can run.
  if (thread == current_thread()) return fn();
  auto task = std::make_shared<Task>();
  task->run = std::move(fn);
  {
    std::lock_guard lock(state.mutex);
    ThreadQueue& q = state.queue(thread);
    q.tasks.push_back(task);
    q.wake.notify_all();
    state.queued(thread);
  }
  std::unique_lock lock(task->mutex);
  // On a timeout the task stays queued and may still run later, so fn must not refer to locals of
  // a caller that has moved on.
  if (!task->done_signal.wait_for(lock, std::chrono::milliseconds(timeout),
                                  [&] { return task->done; }))
    return std::nullopt;
  return task->result;
}

void run_tasks(State& state, DWORD thread) {
  while (true) {
    std::shared_ptr<Task> task;
    {
      std::lock_guard lock(state.mutex);
      ThreadQueue& q = state.queue(thread);
      if (q.tasks.empty()) return;
      task = q.tasks.front();
      q.tasks.pop_front();
    }
    // The task runs with no lock held, so it may use the state itself.
    LRESULT result = task->run();
    std::lock_guard lock(task->mutex);
    task->result = result;
    task->done = true;
    task->done_signal.notify_all();
  }
}

}  // namespace win32::sim

namespace win32 {

SimDesktop::SimDesktop() : state_(std::make_shared<sim::State>()) {
  std::lock_guard lock(state_->mutex);
  state_->stock_icon = reinterpret_cast<HICON>(state_->new_handle());
  sim::Monitor primary;
  primary.handle = reinterpret_cast<HMONITOR>(state_->new_handle());
  // The default work area is 40 pixels shorter than the monitor, 1040 against 1080.
  primary.monitor = RECT{0, 0, 1920, 1080};
  primary.work = RECT{0, 0, 1920, 1040};
  primary.device = u"\\\\.\\DISPLAY1";
  primary.primary = true;
  state_->monitors.push_back(primary);
  // The session's last input is never before the desktop existed.
  state_->last_input = GetTickCount();
}

SimDesktop::~SimDesktop() = default;

DWORD SimDesktop::GetLastError() {
  return sim::last_error();
}

void SimDesktop::SetLastError(DWORD code) {
  sim::last_error() = code;
}

DWORD SimDesktop::GetCurrentThreadId() {
  return sim::current_thread();
}

DWORD SimDesktop::GetCurrentProcessId() {
  return static_cast<DWORD>(velmora::platform::current_process_id());
}

void SimDesktop::fail_next(const std::string& function, DWORD error) {
  std::lock_guard lock(state_->mutex);
  state_->failures[function] = error;
}

int SimDesktop::calls(const std::string& function) {
  std::lock_guard lock(state_->mutex);
  auto found = state_->call_counts.find(function);
  return found == state_->call_counts.end() ? 0 : found->second;
}

std::size_t SimDesktop::open_kernel_handles() {
  std::lock_guard lock(state_->mutex);
  return state_->kernel_objects.size();
}

}  // namespace win32
