#pragma once
// Internal state of the simulated desktop, shared by its modules. One mutex
// guards it; it is never held while a window procedure, a hook procedure or
// a cross-thread task runs, so those may call back into the facade.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "windows/win32/sim/sim_control.h"
#include "windows/win32/types.h"

namespace win32::sim {

// A registry value as RegQueryValueExW hands it out: its type and its bytes
// (a REG_SZ with its terminating zero).
struct RegistryValue {
  DWORD type = 0;
  std::string bytes;
};

// A call that must run on another thread (a hook procedure, a message sent
// to a window of that thread); the caller waits for it with a time-out.
struct Task {
  std::function<LRESULT()> run;
  std::mutex mutex;
  std::condition_variable done_signal;
  bool done = false;
  LRESULT result = 0;
};

struct ThreadQueue {
  DWORD thread = 0;
  std::deque<MSG> posted;
  std::deque<std::shared_ptr<Task>> tasks;
  std::condition_variable wake;
};

// One key event waiting on the input thread (SendInput delivers later), or
// a mouse event when `mouse` is set.
struct PendingKey {
  int vk = 0;
  WORD scan = 0;
  bool up = false;
  DWORD flags = 0;
  ULONG_PTR extra = 0;
  char16_t ch = 0;
  bool unicode = false;
  std::optional<MOUSE> mouse;
};

struct EditSnapshot {
  std::u16string text;
  int start = 0;
  int end = 0;
};

struct Field {
  FieldOptions options;
  std::u16string text;
  std::vector<std::pair<int, int>> selections{{0, 0}};
  std::optional<EditSnapshot> undo;
  bool typing = false;  // consecutive typing shares one undo step
  bool enabled = true;
  double origin_x = 0;
  double origin_y = 0;
  double char_width = 8;
  double line_height = 16;
  bool empty_range_rectangle = true;
  std::optional<RECT> caret;
  std::u16string composition;
  bool composition_commits = false;
  // A Korean input method: open, and in Hangul mode. While it composes, the
  // open syllable stands in the text at composing_at (selected in a classic
  // edit control, before the caret in a text-pattern field).
  bool ime_open = false;
  bool ime_hangul = false;
  std::optional<int> composing_at;
  int lead = -1;  // jamo indices of the open syllable
  int vowel = -1;
  int tail = 0;
  char16_t pending_high = 0;  // first half of a typed surrogate pair
};

struct Window {
  HWND handle = nullptr;
  DWORD thread = 0;
  DWORD pid = 0;
  std::u16string class_name;
  HWND parent = nullptr;
  LONG_PTR style = 0;
  LONG_PTR ex_style = 0;
  bool visible = false;
  bool topmost = false;
  bool hung = false;
  RECT rect;
  PROC proc = nullptr;  // windows of this process (registered classes)
  std::shared_ptr<Field> field;
  bool ime_window = false;    // a thread's default IME window
  bool message_only = false;  // created with HWND_MESSAGE: no broadcast reaches it
};

struct Program {
  DWORD pid = 0;
  DWORD thread = 0;
  std::u16string image;
};

struct Hook {
  HHOOK handle = nullptr;
  int type = 0;  // WH_KEYBOARD_LL or WH_MOUSE_LL
  HOOKPROC proc = nullptr;
  DWORD thread = 0;
  std::atomic<bool> alive{true};
};

struct Monitor {
  HMONITOR handle = nullptr;
  RECT monitor;
  RECT work;
  UINT dpi = 96;
  std::u16string device;
  bool primary = false;
};

struct WindowClass {
  ATOM atom = 0;
  std::u16string name;
  PROC proc = nullptr;
};

struct Registration {
  HWND hwnd = nullptr;
  DWORD thread = 0;
  int id = 0;
  UINT modifiers = 0;
  UINT vk = 0;
};

class MutexFile;
class ChildProcess;

// What a kernel handle stands for.
struct KernelObject {
  std::shared_ptr<MutexFile> mutex;
  std::shared_ptr<ChildProcess> process;
  DWORD query_pid = 0;  // a process opened for queries only
};

struct State : std::enable_shared_from_this<State> {
  std::mutex mutex;
  std::uintptr_t next_handle = 0x1000;

  std::map<HWND, Window> windows;
  std::vector<HWND> z_order;  // top-level windows, front first
  HWND foreground = nullptr;
  std::map<DWORD, HWND> thread_focus;
  std::map<DWORD, HWND> thread_active;
  std::set<std::pair<DWORD, DWORD>> attached;
  bool attach_fails = false;

  std::map<DWORD, Program> programs;
  DWORD next_pid = 60000000;
  std::map<std::u16string, WindowClass> classes;  // by folded name
  std::map<std::u16string, UINT> window_messages;
  UINT next_window_message = 0xC000;

  std::map<DWORD, std::shared_ptr<ThreadQueue>> queues;
  // Told (under the mutex) whenever something is queued for their thread.
  std::map<DWORD, std::function<void()>> queue_watchers;
  std::map<DWORD, HWND> ime_windows;  // by thread

  std::vector<std::shared_ptr<Hook>> hooks;  // keyboard and mouse, newest first
  DWORD hook_timeout = 1000;
  std::set<int> held;
  std::mutex keyboard;  // one input event at a time, as from one input thread
  std::vector<INPUT> sent;
  std::optional<UINT> send_limit;
  DWORD last_input = 0;  // tick of the last key or mouse event, hooked or not
  std::deque<PendingKey> pending_input;
  bool input_thread = false;
  std::condition_variable input_wake;
  // Alt went down and nothing else reached the system since: its release
  // activates the foreground window's menu bar.
  bool alt_alone = false;
  std::map<HWND, int> menu_activations;

  std::vector<Registration> registrations;
  std::set<std::pair<UINT, UINT>> taken;

  std::vector<Monitor> monitors;
  std::optional<HRESULT> dpi_failure;
  POINT cursor;

  std::vector<TrayCall> tray_calls;
  std::map<std::pair<HWND, UINT>, ICON> tray_icons;
  bool shell_running = true;
  std::vector<MessageBoxCall> message_boxes;
  std::vector<std::u16string> shell_opened;
  std::map<HWND, LOGFONTW> composition_fonts;
  std::function<int(const MessageBoxCall&)> message_box_answer;
  std::deque<int> message_box_answers;
  std::set<HICON> icons;
  std::set<HICON> destroyed_icons;
  HICON stock_icon = nullptr;

  std::map<HANDLE, KernelObject> kernel_objects;
  std::map<std::u16string, std::map<std::u16string, RegistryValue>> registry;  // folded key
  std::map<HKEY, std::u16string> open_keys;
  std::map<std::uintptr_t, std::shared_ptr<void>> crypto_objects;

  // Keyed without allocating once a name was seen (std::less<>).
  std::map<std::string, DWORD, std::less<>> failures;
  std::map<std::string, int, std::less<>> call_counts;
  bool uia_available = true;
  bool uia8_available = true;                          // CUIAutomation8, with IUIAutomation2
  std::map<DWORD, std::pair<DWORD, int>> com_threads;  // thread -> (flags, count)

  // --- helpers; the caller holds mutex unless noted ---------------------------
  std::uintptr_t new_handle();
  // Counts the call and consumes an injected failure for it.
  std::optional<DWORD> enter(std::string_view function);
  Window* window(HWND hwnd);
  HWND top_level(HWND hwnd);
  HWND focused_window();  // focus of the foreground thread
  ThreadQueue& queue(DWORD thread);
  void post(DWORD thread, const MSG& msg);
  // Tells the thread's queue watcher that something arrived.
  void queued(DWORD thread);
  void set_focus(DWORD thread, HWND hwnd);
  // What Windows does when a thread ends: its hooks, hotkeys, windows and
  // message queue go with it.
  void thread_ended(DWORD thread);
};

// The calling thread's last error, and its Windows-style thread id.
DWORD& last_error();

// Sets the calling thread's last error and returns the failure value.
template <typename T>
T failed(DWORD code, T result = T{}) {
  last_error() = code;
  return result;
}
DWORD current_thread();
// Case-insensitive key for window classes, messages and registry paths.
std::u16string fold(std::u16string_view text);

// Runs fn on the given real thread through its message queue and waits up
// to timeout ms; runs it at once when that is the calling thread. Returns
// nullopt on time-out. The caller must not hold state.mutex.
std::optional<LRESULT> run_on_thread(State& state, DWORD thread, std::function<LRESULT()> fn,
                                     DWORD timeout);
// Runs the tasks waiting for the calling thread; the caller holds no lock.
void run_tasks(State& state, DWORD thread);

// The keyboard (sim_keyboard.cpp, sim_input.cpp). key_input is one event
// from the keyboard driver: it takes the keyboard, runs the hooks, applies
// the key, then delivers what SendInput queued meanwhile. queue_input hands
// injected events to the input thread (the caller holds state.mutex);
// flush_input delivers them now on the calling thread.
bool key_input(const std::shared_ptr<State>& state, int vk, WORD scan, bool up, DWORD flags,
               ULONG_PTR extra, char16_t ch, bool unicode);
bool deliver_key(const std::shared_ptr<State>& state, const PendingKey& key);
// One mouse event through the low-level mouse hooks and on to the cursor;
// flags are the hook's (LLMHF_INJECTED). The caller holds state->keyboard.
bool deliver_mouse(const std::shared_ptr<State>& state, const MOUSE& input, DWORD flags);
void queue_input(const std::shared_ptr<State>& state, const PendingKey& key);
void deliver_pending(const std::shared_ptr<State>& state);
void flush_input(const std::shared_ptr<State>& state);

// The Korean input method (sim_ime.cpp); the caller holds state.mutex.
HWND default_ime_window(State& state, HWND hwnd);
LRESULT ime_message(State& state, Window& ime, UINT msg, WPARAM wp, LPARAM lp);
// Takes a typed unit into the open composition; false when it is no jamo
// or the input method does not compose.
bool compose(Field& field, bool classic, char16_t unit);
// Finishes the open composition: the syllable stays in the text.
void finish_composition(Field& field);

// Field editing (sim_field.cpp); the caller holds state.mutex.
void replace_selection(Field& field, std::u16string_view text, bool undoable);
void type_unit(Field& field, char16_t unit);
void edit_key(Field& field, int vk);
LRESULT edit_message(State& state, Window& window, UINT msg, WPARAM wp, LPARAM lp);

}  // namespace win32::sim
