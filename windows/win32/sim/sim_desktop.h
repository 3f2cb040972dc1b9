/*
 * Declares one object with two faces: the Api that the program calls, and the SimControl through
 * which a caller arranges the desktop and looks at what happened. Both are overridden on the same
 * SimDesktop, which keeps its data in the State behind state_. The BCrypt calls show how a call
 * travels: lock the State's mutex, report the call's name, check the arguments, then find or add
 * an object under a numeric handle. Such a handle means something only to the desktop that issued
 * it. Their order is open a provider, import a key, verify, then destroy the key.
 */
#pragma once
// The simulated desktop: an in-process Windows written from what the program
// expects of it. Named mutexes and process start are real (lock files in a
// per-user runtime folder, posix_spawn), so two processes see each other;
// data protection uses the foundation's authenticated encryption and
// signature checks go through OpenSSL.
#include <memory>

#include "windows/win32/api.h"
#include "windows/win32/sim/sim_control.h"

namespace win32 {

namespace sim {
// Declared only, so that users of this header do not depend on the layout of State; state.h is
// included by the sources that work on it.
struct State;
}

class SimDesktop final : public Api, public SimControl {
 public:
  SimDesktop();
  ~SimDesktop() override;
  // A copy would share state_ with the original, giving two desktops that change the same State,
  // so copying is ruled out.
  SimDesktop(const SimDesktop&) = delete;
  SimDesktop& operator=(const SimDesktop&) = delete;

  // Returns this same object under its other interface. The reference is good only as long as the
  // desktop lives, so keep the shared_ptr that owns it.
  SimControl& control() { return *this; }

  // Api
  DWORD GetLastError() override;
  // Callers need this to clear the code before functions whose return value alone cannot tell
  // failure from a valid zero, such as SetWindowLongPtrW.
  void SetLastError(DWORD code) override;
  DWORD GetCurrentThreadId() override;
  DWORD GetCurrentProcessId() override;
  HANDLE OpenProcess(DWORD access, BOOL inherit, DWORD pid) override;
  // In Win32 the size goes both ways and counts characters, not bytes: capacity on entry, length
  // without the terminator on return.
  BOOL QueryFullProcessImageNameW(HANDLE process, DWORD flags, LPWSTR buffer, DWORD* size) override;
  BOOL CloseHandle(HANDLE handle) override;
  UINT GetSystemDirectoryW(LPWSTR buffer, UINT size) override;
  // Returns the text directly, where Win32 fills a buffer and takes further arguments, so callers
  // have nothing to free.
  std::u16string FormatMessageW(DWORD code) override;
  HANDLE CreateMutexW(void* security, BOOL initial_owner, LPCWSTR name) override;
  HANDLE OpenMutexW(DWORD access, BOOL inherit, LPCWSTR name) override;
  // A shortened form of the Win32 call: there are no security attributes, inheritance flag,
  // environment or startup information to pass.
  BOOL CreateProcessW(LPCWSTR application, LPCWSTR command_line, DWORD creation_flags,
                      LPCWSTR current_directory, PROCESS_INFORMATION* information) override;
  DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) override;
  BOOL GetExitCodeProcess(HANDLE process, DWORD* code) override;
  LONG RegOpenKeyExW(HKEY key, LPCWSTR subkey, DWORD options, DWORD access, HKEY* result) override;
  // The registry calls return their error code directly as a LONG, so test the result itself
  // rather than GetLastError. In Win32 the size is in bytes, also for strings.
  LONG RegQueryValueExW(HKEY key, LPCWSTR name, DWORD* type, BYTE* data, DWORD* size) override;
  LONG RegCloseKey(HKEY key) override;
  // Data and result are string types instead of Win32's DATA_BLOB, so there is no buffer to
  // release with LocalFree. The definition ignores description and flags.
  BOOL CryptProtectData(std::string_view data, LPCWSTR description, std::string_view entropy,
                        DWORD flags, std::string* out) override;
  BOOL CryptUnprotectData(std::string_view data, std::string_view entropy, DWORD flags,
                          std::string* out) override;
  // The definition accepts only the identifier "RSA" and ignores implementation and flags. This
  // group reports through the returned NTSTATUS.
  NTSTATUS BCryptOpenAlgorithmProvider(BCRYPT_ALG_HANDLE* algorithm, LPCWSTR id,
                                       LPCWSTR implementation, ULONG flags) override;
  NTSTATUS BCryptImportKeyPair(BCRYPT_ALG_HANDLE algorithm, BCRYPT_KEY_HANDLE import_key,
                               LPCWSTR blob_type, BCRYPT_KEY_HANDLE* key, const BYTE* blob,
                               ULONG blob_size, ULONG flags) override;
  NTSTATUS BCryptVerifySignature(BCRYPT_KEY_HANDLE key, const void* padding_info, const BYTE* hash,
                                 ULONG hash_size, const BYTE* signature, ULONG signature_size,
                                 ULONG flags) override;
  NTSTATUS BCryptDestroyKey(BCRYPT_KEY_HANDLE key) override;
  NTSTATUS BCryptCloseAlgorithmProvider(BCRYPT_ALG_HANDLE algorithm, ULONG flags) override;
  HWND GetParent(HWND hwnd) override;
  HWND GetForegroundWindow() override;
  BOOL SetForegroundWindow(HWND hwnd) override;
  BOOL IsWindow(HWND hwnd) override;
  // Win32 returns the previous value, which may itself be zero. To detect failure, set the last
  // error to 0 first and read it afterwards.
  LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) override;
  LONG_PTR GetWindowLongPtrW(HWND hwnd, int index) override;
  LONG GetWindowLongW(HWND hwnd, int index) override;
  BOOL SetWindowPos(HWND hwnd, HWND insert_after, int x, int y, int width, int height,
                    UINT flags) override;
  BOOL ShowWindow(HWND hwnd, int command) override;
  DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* pid) override;
  UINT RegisterWindowMessageW(LPCWSTR name) override;
  ATOM RegisterClassW(const WINDOWCLASS* window_class) override;
  BOOL UnregisterClassW(LPCWSTR name, HINSTANCE instance) override;
  HWND CreateWindowExW(DWORD ex_style, LPCWSTR class_name, LPCWSTR window_name, DWORD style, int x,
                       int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                       void* param) override;
  LRESULT DefWindowProcW(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) override;
  BOOL DestroyWindow(HWND hwnd) override;
  HICON LoadIconW(HINSTANCE instance, ULONG_PTR name) override;
  HANDLE LoadImageW(HINSTANCE instance, LPCWSTR name, UINT type, int width, int height,
                    UINT flags) override;
  BOOL DestroyIcon(HICON icon) override;
  int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) override;
  // In Win32 the return value tells only whether the window answered in time; the window
  // procedure's own answer arrives through result.
  LRESULT SendMessageTimeoutW(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT flags, UINT timeout,
                              ULONG_PTR* result) override;
  BOOL PostMessageW(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) override;
  BOOL PostThreadMessageW(DWORD thread, UINT msg, WPARAM wp, LPARAM lp) override;
  // In Win32 this BOOL has three outcomes: positive for a message, 0 for WM_QUIT and -1 for an
  // error. A loop should therefore test for greater than 0.
  BOOL GetMessageW(MSG* msg, HWND hwnd, UINT first, UINT last) override;
  BOOL PeekMessageW(MSG* msg, HWND hwnd, UINT first, UINT last, UINT remove) override;
  BOOL TranslateMessage(const MSG* msg) override;
  LRESULT DispatchMessageW(const MSG* msg) override;
  // Not a Win32 function. The callback is taken by value, so the implementation can keep it after
  // the call returns.
  BOOL NotifyQueuePosted(DWORD thread, std::function<void()> posted) override;
  // In Win32 the top bit means the key is down now, so a held key reads as a negative SHORT.
  SHORT GetAsyncKeyState(int vk) override;
  // A 32-bit millisecond count wraps after about 49.7 days. Subtract as unsigned: from 0xFFFFFFF0
  // to 0x10 is still 32 ms.
  DWORD GetTickCount() override;
  BOOL GetLastInputInfo(LASTINPUTINFO* info) override;
  // The result is the number of events accepted and may be below count, so compare the two instead
  // of testing for nonzero.
  UINT SendInput(UINT count, const INPUT* inputs, int size) override;
  HHOOK SetWindowsHookExW(int type, HOOKPROC proc, HINSTANCE module, DWORD thread) override;
  LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wp, LPARAM lp) override;
  BOOL UnhookWindowsHookEx(HHOOK hook) override;
  BOOL RegisterHotKey(HWND hwnd, int id, UINT modifiers, UINT vk) override;
  BOOL UnregisterHotKey(HWND hwnd, int id) override;
  BOOL GetGUIThreadInfo(DWORD thread, GUIINFO* info) override;
  // Attaching and detaching are the same call with a different attach_flag, so each successful
  // attach needs a matching detach.
  BOOL AttachThreadInput(DWORD attach, DWORD attach_to, BOOL attach_flag) override;
  HWND SetFocus(HWND hwnd) override;
  BOOL GetCursorPos(POINT* point) override;
  BOOL ClientToScreen(HWND hwnd, POINT* point) override;
  HMONITOR MonitorFromPoint(POINT point, DWORD flags) override;
  BOOL GetMonitorInfoW(HMONITOR monitor, MONITORINFO* info) override;
  HRESULT GetDpiForMonitor(HMONITOR monitor, int type, UINT* dpi_x, UINT* dpi_y) override;
  HIMC ImmGetContext(HWND hwnd) override;
  // Win32 measures this buffer and the result in bytes: three UTF-16 units are 6, so divide by
  // sizeof(WCHAR) for a length.
  LONG ImmGetCompositionStringW(HIMC context, DWORD index, void* buffer,
                                DWORD buffer_size) override;
  // Pairs with ImmGetContext and needs the same window as well as the context.
  BOOL ImmReleaseContext(HWND hwnd, HIMC context) override;
  BOOL ImmSetCompositionFontW(HIMC context, LOGFONTW* font) override;
  HWND ImmGetDefaultIMEWnd(HWND hwnd) override;
  BOOL Shell_NotifyIconW(DWORD message, ICON* data) override;
  HRESULT SetCurrentProcessExplicitAppUserModelID(LPCWSTR id) override;
  // The Win32 result is not a real instance handle: read as an integer, a value above 32 means
  // success.
  HINSTANCE ShellExecuteW(HWND hwnd, LPCWSTR operation, LPCWSTR file, LPCWSTR parameters,
                          LPCWSTR directory, int show) override;
  HRESULT CoInitializeEx(void* reserved, DWORD flags) override;
  void CoUninitialize() override;
  std::u16string BindUIAutomationTypeLibrary(LPCWSTR path) override;
  std::shared_ptr<IUIAutomation> CreateUIAutomation(AutomationClass which) override;

  // SimControl
  DWORD add_program(const std::u16string& image_path, DWORD pid = 0) override;
  DWORD program_thread(DWORD pid) override;
  HWND add_window(DWORD pid, const std::u16string& class_name, RECT rect) override;
  HWND add_field(HWND parent, const FieldOptions& options) override;
  HWND add_edit(HWND parent, const std::u16string& text, DWORD style = 0) override;
  HWND add_text_field(HWND parent, const std::u16string& text) override;
  void remove_window(HWND hwnd) override;
  void focus(HWND field) override;
  void activate(HWND top_level) override;
  WindowState window_state(HWND hwnd) override;
  std::u16string text(HWND field) override;
  void set_text(HWND field, const std::u16string& text) override;
  std::pair<int, int> selection(HWND field) override;
  void set_selection(HWND field, int start, int end) override;
  // A field can hold several ranges, but the edit messages in sim_field.cpp read only the first,
  // and an edit there reduces the list to a single caret.
  void set_selections(HWND field, const std::vector<std::pair<int, int>>& ranges) override;
  // The style matters to reading as well: edit_message withholds the text from other processes
  // when ES_PASSWORD is set.
  void set_style(HWND field, DWORD style) override;
  void set_enabled(HWND field, bool enabled) override;
  void set_read_only_attribute(HWND field, AttributeValue value) override;
  void set_text_layout(HWND field, double origin_x, double origin_y, double char_width,
                       double line_height) override;
  void set_empty_range_rectangle(HWND field, bool reported) override;
  void set_caret(HWND field, std::optional<RECT> rect) override;
  void set_hung(HWND hwnd, bool hung) override;
  void set_composition(HWND hwnd, const std::u16string& composition) override;
  void set_ime(HWND field, bool open, bool hangul) override;
  std::u16string composition(HWND hwnd) override;
  void set_composition_commits(HWND hwnd, bool commits) override;
  bool key_event(int vk, bool up, DWORD flags = 0, ULONG_PTR extra = 0) override;
  bool key_down(int vk) override;
  bool key_up(int vk) override;
  void press(int vk) override;
  void type(const std::u16string& text) override;
  void set_held(int vk, bool held) override;
  void flush_input() override;
  int menu_activations(HWND top_level) override;
  std::vector<INPUT> sent_inputs() override;
  // An empty optional is distinct from a limit of 0, so the two cases must not be merged.
  void limit_send_input(std::optional<UINT> limit) override;
  void set_hook_timeout(DWORD milliseconds) override;
  void time_out_hooks() override;
  std::size_t hook_count() override;
  bool mouse_event(DWORD flags, LONG dx = 0, LONG dy = 0, DWORD data = 0) override;
  std::size_t mouse_hook_count() override;
  void take_hotkey(UINT modifiers, UINT vk) override;
  void release_taken_hotkey(UINT modifiers, UINT vk) override;
  std::vector<HotkeyRegistration> hotkeys() override;
  void clear_monitors() override;
  HMONITOR add_monitor(RECT monitor, RECT work, UINT dpi, const std::u16string& device,
                       bool primary = false) override;
  void set_dpi_failure(std::optional<HRESULT> failure) override;
  void set_cursor_pos(POINT point) override;
  std::vector<TrayCall> tray_calls() override;
  std::vector<ICON> tray_icons() override;
  void set_shell_running(bool running) override;
  void restart_shell() override;
  void click_tray(HWND hwnd, UINT id, UINT code) override;
  std::vector<MessageBoxCall> message_boxes() override;
  std::vector<std::u16string> shell_opened() override;
  std::optional<LOGFONTW> composition_font(HWND hwnd) override;
  void set_message_box_answer(std::function<int(const MessageBoxCall&)> answer) override;
  void answer_next_message_box(int answer) override;
  bool icon_destroyed(HICON icon) override;
  int pump() override;
  // Functions are named by string here and in calls, so the compiler does not catch a misspelt
  // name.
  void fail_next(const std::string& function, DWORD error) override;
  int calls(const std::string& function) override;
  std::size_t open_kernel_handles() override;
  void set_attach_fails(bool fails) override;
  void set_uia_available(bool available) override;
  void set_uia8_available(bool available) override;
  void set_registry_value(HKEY root, const std::u16string& key, const std::u16string& name,
                          const std::u16string& value) override;
  void set_registry_dword(HKEY root, const std::u16string& key, const std::u16string& name,
                          DWORD value) override;
  void remove_registry_key(HKEY root, const std::u16string& key) override;

 private:
  // A shared_ptr can be declared and destroyed while State is incomplete, because its deleter is
  // fixed at creation. The BCrypt methods touch crypto_objects only with the State's mutex held;
  // new code must do the same.
  std::shared_ptr<sim::State> state_;
};

}  // namespace win32
