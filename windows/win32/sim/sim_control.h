#pragma once
// The test side of the simulated desktop: what a user and the rest of the
// desktop do (other programs and their fields, the keyboard, the shell, the
// monitors), and what tests read back. Production code only sees win32::Api.
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "windows/win32/constants.h"
#include "windows/win32/types.h"
#include "windows/win32/uia.h"

namespace win32 {

// A text field of another program. Classic edit controls answer the edit
// messages; a field with text_pattern answers UI Automation text ranges.
struct FieldOptions {
  std::u16string text;
  DWORD style = 0;  // ES_MULTILINE, ES_PASSWORD, ES_READONLY, WS_DISABLED
  std::u16string class_name = u"Edit";
  int control_type = UIA_EditControlTypeId;
  std::u16string automation_id;
  bool value_pattern = true;
  bool text_pattern = false;
  // What the text pattern reports for the read-only attribute (40015) when
  // the field is writable; a read-only field always reports true.
  AttributeValue read_only_attribute{AttributeValue::Type::boolean, false};
  bool input_context = true;  // has an input-method context
  // Drawn by its host window rather than a window of its own (a browser's
  // or a modern toolkit's field): its element reports no native handle.
  bool windowless = false;
  // A control whose program ignores EM_SETSEL (it still answers 1, as the
  // message always does).
  bool ignores_set_selection = false;
  // Screen rectangle; by default a box inside the parent's client area.
  std::optional<RECT> rect;
};

struct TrayCall {
  DWORD message = 0;
  ICON data;
  BOOL result = 0;
};

struct MessageBoxCall {
  HWND owner = nullptr;
  std::u16string text;
  std::u16string caption;
  UINT type = 0;
};

struct HotkeyRegistration {
  HWND hwnd = nullptr;
  int id = 0;
  UINT modifiers = 0;
  UINT vk = 0;
};

struct WindowState {
  bool exists = false;
  bool visible = false;
  bool topmost = false;
  RECT rect;
  LONG_PTR style = 0;
  LONG_PTR ex_style = 0;
};

class SimControl {
 public:
  virtual ~SimControl() = default;

  // --- other programs and their windows -------------------------------------
  // A program with one simulated UI thread; pid 0 picks a new process id
  // (pass GetCurrentProcessId() to simulate a window of this program).
  virtual DWORD add_program(const std::u16string& image_path, DWORD pid = 0) = 0;
  virtual DWORD program_thread(DWORD pid) = 0;
  // A top-level window of the program; its client area starts at rect's
  // top-left corner.
  virtual HWND add_window(DWORD pid, const std::u16string& class_name, RECT rect) = 0;
  virtual HWND add_field(HWND parent, const FieldOptions& options) = 0;
  // Shorthands: a classic edit control, and a text-pattern field.
  virtual HWND add_edit(HWND parent, const std::u16string& text, DWORD style = 0) = 0;
  virtual HWND add_text_field(HWND parent, const std::u16string& text) = 0;
  virtual void remove_window(HWND hwnd) = 0;
  // Brings the field's top-level window to the front and gives it the focus.
  virtual void focus(HWND field) = 0;
  virtual void activate(HWND top_level) = 0;
  virtual WindowState window_state(HWND hwnd) = 0;

  // --- field contents ---------------------------------------------------------
  virtual std::u16string text(HWND field) = 0;
  virtual void set_text(HWND field, const std::u16string& text) = 0;
  // The (first) selection, in UTF-16 units; start == end is a plain caret.
  virtual std::pair<int, int> selection(HWND field) = 0;
  virtual void set_selection(HWND field, int start, int end) = 0;
  // Several selections at once (text-pattern fields).
  virtual void set_selections(HWND field, const std::vector<std::pair<int, int>>& ranges) = 0;
  virtual void set_style(HWND field, DWORD style) = 0;
  virtual void set_enabled(HWND field, bool enabled) = 0;
  virtual void set_read_only_attribute(HWND field, AttributeValue value) = 0;
  // Layout of a text-pattern field's characters: the first at origin, each
  // char_width wide and line_height high; a line feed starts a new line.
  virtual void set_text_layout(HWND field, double origin_x, double origin_y, double char_width,
                               double line_height) = 0;
  // Whether an empty range reports a zero-width rectangle (else none).
  virtual void set_empty_range_rectangle(HWND field, bool reported) = 0;
  // The system caret of the field's thread, in the field's client
  // coordinates; nullopt hides it.
  virtual void set_caret(HWND field, std::optional<RECT> rect) = 0;
  // A hung window: messages to it time out.
  virtual void set_hung(HWND hwnd, bool hung) = 0;
  // A composition string held apart from the text (an input method with a
  // window of its own); see set_ime for one that composes inside the text.
  virtual void set_composition(HWND hwnd, const std::u16string& composition) = 0;
  // The field's Korean input method: open or closed, Hangul or Latin mode.
  // Open in Hangul mode, typed jamo compose inside the text.
  virtual void set_ime(HWND field, bool open, bool hangul) = 0;
  virtual std::u16string composition(HWND hwnd) = 0;
  // Whether the input method writes its open composition into the field
  // when the field loses the focus (by default it just ends it).
  virtual void set_composition_commits(HWND hwnd, bool commits) = 0;

  // --- the keyboard -------------------------------------------------------------
  // One key event as the keyboard driver produces it: through the low-level
  // hooks (each on its own thread), then to hotkeys or the focused field.
  // Returns false when a hook or a hotkey took it.
  virtual bool key_event(int vk, bool up, DWORD flags = 0, ULONG_PTR extra = 0) = 0;
  virtual bool key_down(int vk) = 0;
  virtual bool key_up(int vk) = 0;
  // Down and up.
  virtual void press(int vk) = 0;
  // Types text as a user would: one key per character (VK_PACKET for
  // characters without a key), through the hooks, into the focused field.
  virtual void type(const std::u16string& text) = 0;
  // Marks a key as held without any event (a key held since before).
  virtual void set_held(int vk, bool held) = 0;
  // Delivers now what SendInput queued for the input thread (tests that
  // read a field after SendInput; text() and selection() do it themselves).
  virtual void flush_input() = 0;
  // How often a bare Alt release activated the window's menu bar.
  virtual int menu_activations(HWND top_level) = 0;
  // Everything SendInput put into the input stream, in order.
  virtual std::vector<INPUT> sent_inputs() = 0;
  // The next SendInput calls insert at most this many events (blocked input).
  virtual void limit_send_input(std::optional<UINT> limit) = 0;
  // How long a low-level hook may take before the system skips it.
  virtual void set_hook_timeout(DWORD milliseconds) = 0;
  // Windows removes every low-level hook as if each had timed out; their
  // threads are not told.
  virtual void time_out_hooks() = 0;
  // Low-level keyboard hooks installed now.
  virtual std::size_t hook_count() = 0;

  // --- the mouse ----------------------------------------------------------------
  // One mouse event as the mouse driver produces it, with MOUSEINPUT's flags
  // (MOUSEEVENTF_MOVE by dx and dy, or to them as 0 to 65535 across the
  // primary monitor with MOUSEEVENTF_ABSOLUTE; the buttons; MOUSEEVENTF_WHEEL
  // by data): through the low-level mouse hooks, then to the cursor. It is
  // input like a key (GetLastInputInfo). False when a hook swallowed it.
  virtual bool mouse_event(DWORD flags, LONG dx = 0, LONG dy = 0, DWORD data = 0) = 0;
  // Low-level mouse hooks installed now.
  virtual std::size_t mouse_hook_count() = 0;

  // --- hotkeys --------------------------------------------------------------------
  // Another program holds the combination (modifiers without MOD_NOREPEAT).
  virtual void take_hotkey(UINT modifiers, UINT vk) = 0;
  virtual void release_taken_hotkey(UINT modifiers, UINT vk) = 0;
  virtual std::vector<HotkeyRegistration> hotkeys() = 0;

  // --- monitors and the mouse ------------------------------------------------------
  virtual void clear_monitors() = 0;
  virtual HMONITOR add_monitor(RECT monitor, RECT work, UINT dpi, const std::u16string& device,
                               bool primary = false) = 0;
  // GetDpiForMonitor answers with this result instead of S_OK (nullopt: S_OK).
  virtual void set_dpi_failure(std::optional<HRESULT> failure) = 0;
  virtual void set_cursor_pos(POINT point) = 0;

  // --- the shell ---------------------------------------------------------------------
  virtual std::vector<TrayCall> tray_calls() = 0;
  // The icons in the notification area now, by (window, uID).
  virtual std::vector<ICON> tray_icons() = 0;
  // Without a running shell NIM_ADD fails.
  virtual void set_shell_running(bool running) = 0;
  // The shell starts again: icons gone, "TaskbarCreated" broadcast.
  virtual void restart_shell() = 0;
  // A mouse message or balloon code on the icon: posts its callback message.
  virtual void click_tray(HWND hwnd, UINT id, UINT code) = 0;
  virtual std::vector<MessageBoxCall> message_boxes() = 0;
  // What ShellExecuteW started, in order (fail_next makes it refuse).
  virtual std::vector<std::u16string> shell_opened() = 0;
  // The composition font last set on the window's input context.
  virtual std::optional<LOGFONTW> composition_font(HWND hwnd) = 0;
  // Answers the next message boxes (default IDOK); called once per box.
  virtual void set_message_box_answer(std::function<int(const MessageBoxCall&)> answer) = 0;
  // Queues the answer of the next message box (used before the hook above).
  virtual void answer_next_message_box(int answer) = 0;
  virtual bool icon_destroyed(HICON icon) = 0;

  // --- the calling thread's messages ----------------------------------------------------
  // Dispatches every message waiting for the calling thread; returns how many.
  virtual int pump() = 0;

  // --- faults and bookkeeping --------------------------------------------------------------
  // The next call of the named facade function fails with this error code
  // (as Windows would report it: null/zero result and the last error).
  virtual void fail_next(const std::string& function, DWORD error) = 0;
  // How many times the named facade function was called.
  virtual int calls(const std::string& function) = 0;
  // Process, thread and mutex handles handed out and not yet closed.
  virtual std::size_t open_kernel_handles() = 0;
  virtual void set_attach_fails(bool fails) = 0;
  virtual void set_uia_available(bool available) = 0;
  // Whether CUIAutomation8, and with it IUIAutomation2, is registered (false:
  // a system that has CUIAutomation only, such as Windows 7).
  virtual void set_uia8_available(bool available) = 0;

  // --- registry and processes ----------------------------------------------------------------
  virtual void set_registry_value(HKEY root, const std::u16string& key, const std::u16string& name,
                                  const std::u16string& value) = 0;
  virtual void set_registry_dword(HKEY root, const std::u16string& key, const std::u16string& name,
                                  DWORD value) = 0;
  virtual void remove_registry_key(HKEY root, const std::u16string& key) = 0;
};

}  // namespace win32
