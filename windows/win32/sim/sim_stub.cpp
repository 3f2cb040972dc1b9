// Placeholder bodies; replaced module by module.
#include "windows/win32/sim/sim_desktop.h"

namespace win32 {

namespace sim {
// make_shared in the constructor below needs a complete type, and an empty one is enough. It is a
// definition of its own, so this source can't include state.h or be linked with sources that
// define the same SimDesktop methods.
struct State {};
}  // namespace sim

SimDesktop::SimDesktop() : state_(std::make_shared<sim::State>()) {}
SimDesktop::~SimDesktop() = default;
// Empty braces give zero for numbers and null for handles. Here that reads as ERROR_SUCCESS,
// whatever was passed to SetLastError.
DWORD SimDesktop::GetLastError() {
  return {};
}
void SimDesktop::SetLastError(DWORD) {}
DWORD SimDesktop::GetCurrentThreadId() {
  return {};
}
DWORD SimDesktop::GetCurrentProcessId() {
  return {};
}
// A null handle is how OpenProcess reports failure, so callers take their error path.
HANDLE SimDesktop::OpenProcess(DWORD, BOOL, DWORD) {
  return {};
}
// Zero is FALSE, and neither the buffer nor the size is written; a caller must test the result
// before it reads them.
BOOL SimDesktop::QueryFullProcessImageNameW(HANDLE, DWORD, LPWSTR, DWORD*) {
  return {};
}
BOOL SimDesktop::CloseHandle(HANDLE) {
  return {};
}
// Zero is the failure value here; it is neither a copied length nor a needed size.
UINT SimDesktop::GetSystemDirectoryW(LPWSTR, UINT) {
  return {};
}
std::u16string SimDesktop::FormatMessageW(DWORD) {
  return {};
}
HANDLE SimDesktop::CreateMutexW(void*, BOOL, LPCWSTR) {
  return {};
}
HANDLE SimDesktop::OpenMutexW(DWORD, BOOL, LPCWSTR) {
  return {};
}
BOOL SimDesktop::CreateProcessW(LPCWSTR, LPCWSTR, DWORD, LPCWSTR, PROCESS_INFORMATION*) {
  return {};
}
// Zero equals WAIT_OBJECT_0, so a wait ends at once as if the object were signalled, for any
// handle and any timeout.
DWORD SimDesktop::WaitForSingleObject(HANDLE, DWORD) {
  return {};
}
BOOL SimDesktop::GetExitCodeProcess(HANDLE, DWORD*) {
  return {};
}
// Registry calls return an error code instead of a BOOL, so the same empty braces mean
// ERROR_SUCCESS here. The result handle isn't written and keeps the value the caller gave it.
LONG SimDesktop::RegOpenKeyExW(HKEY, LPCWSTR, DWORD, DWORD, HKEY*) {
  return {};
}
// This too reads as success, with type, data and size left as the caller set them.
LONG SimDesktop::RegQueryValueExW(HKEY, LPCWSTR, DWORD*, BYTE*, DWORD*) {
  return {};
}
LONG SimDesktop::RegCloseKey(HKEY) {
  return {};
}
// Back to a BOOL: zero means failure, and the output string stays as it was.
BOOL SimDesktop::CryptProtectData(std::string_view, LPCWSTR, std::string_view, DWORD,
                                  std::string*) {
  return {};
}
BOOL SimDesktop::CryptUnprotectData(std::string_view, std::string_view, DWORD, std::string*) {
  return {};
}
// An NTSTATUS of zero is a success status, the opposite of a zero BOOL. The algorithm handle is
// not written.
NTSTATUS SimDesktop::BCryptOpenAlgorithmProvider(BCRYPT_ALG_HANDLE*, LPCWSTR, LPCWSTR, ULONG) {
  return {};
}
NTSTATUS SimDesktop::BCryptImportKeyPair(BCRYPT_ALG_HANDLE, BCRYPT_KEY_HANDLE, LPCWSTR,
                                         BCRYPT_KEY_HANDLE*, const BYTE*, ULONG, ULONG) {
  return {};
}
NTSTATUS SimDesktop::BCryptVerifySignature(BCRYPT_KEY_HANDLE, const void*, const BYTE*, ULONG,
                                           const BYTE*, ULONG, ULONG) {
  return {};
}
NTSTATUS SimDesktop::BCryptDestroyKey(BCRYPT_KEY_HANDLE) {
  return {};
}
NTSTATUS SimDesktop::BCryptCloseAlgorithmProvider(BCRYPT_ALG_HANDLE, ULONG) {
  return {};
}
HWND SimDesktop::GetParent(HWND) {
  return {};
}
HWND SimDesktop::GetForegroundWindow() {
  return {};
}
BOOL SimDesktop::SetForegroundWindow(HWND) {
  return {};
}
BOOL SimDesktop::IsWindow(HWND) {
  return {};
}
LONG_PTR SimDesktop::SetWindowLongPtrW(HWND, int, LONG_PTR) {
  return {};
}
LONG_PTR SimDesktop::GetWindowLongPtrW(HWND, int) {
  return {};
}
LONG SimDesktop::GetWindowLongW(HWND, int) {
  return {};
}
BOOL SimDesktop::SetWindowPos(HWND, HWND, int, int, int, int, UINT) {
  return {};
}
BOOL SimDesktop::ShowWindow(HWND, int) {
  return {};
}
DWORD SimDesktop::GetWindowThreadProcessId(HWND, DWORD*) {
  return {};
}
UINT SimDesktop::RegisterWindowMessageW(LPCWSTR) {
  return {};
}
// A zero atom means that the class was not registered.
ATOM SimDesktop::RegisterClassW(const WINDOWCLASS*) {
  return {};
}
BOOL SimDesktop::UnregisterClassW(LPCWSTR, HINSTANCE) {
  return {};
}
// A null window tells the caller that creation failed. No window procedure is called on the way,
// so no creation message arrives.
HWND SimDesktop::CreateWindowExW(DWORD, LPCWSTR, LPCWSTR, DWORD, int, int, int, int, HWND, HMENU,
                                 HINSTANCE, void*) {
  return {};
}
LRESULT SimDesktop::DefWindowProcW(HWND, UINT, WPARAM, LPARAM) {
  return {};
}
BOOL SimDesktop::DestroyWindow(HWND) {
  return {};
}
HICON SimDesktop::LoadIconW(HINSTANCE, ULONG_PTR) {
  return {};
}
HANDLE SimDesktop::LoadImageW(HINSTANCE, LPCWSTR, UINT, int, int, UINT) {
  return {};
}
BOOL SimDesktop::DestroyIcon(HICON) {
  return {};
}
// Zero matches no button, since IDOK is 1 and the other ids are higher; Win32 uses it for a box
// that could not be shown.
int SimDesktop::MessageBoxW(HWND, LPCWSTR, LPCWSTR, UINT) {
  return {};
}
// Zero stands for a failed or timed-out send, and the result pointer is not written.
LRESULT SimDesktop::SendMessageTimeoutW(HWND, UINT, WPARAM, LPARAM, UINT, UINT, ULONG_PTR*) {
  return {};
}
BOOL SimDesktop::PostMessageW(HWND, UINT, WPARAM, LPARAM) {
  return {};
}
BOOL SimDesktop::PostThreadMessageW(DWORD, UINT, WPARAM, LPARAM) {
  return {};
}
// GetMessageW returns zero for WM_QUIT, so the usual message loop ends on its first turn without
// looking at the message.
BOOL SimDesktop::GetMessageW(MSG*, HWND, UINT, UINT) {
  return {};
}
// Zero means that no message was waiting, so a loop that drains the queue stops at once.
BOOL SimDesktop::PeekMessageW(MSG*, HWND, UINT, UINT, UINT) {
  return {};
}
BOOL SimDesktop::TranslateMessage(const MSG*) {
  return {};
}
LRESULT SimDesktop::DispatchMessageW(const MSG*) {
  return {};
}
// With all bits clear, the key reads as neither down now nor pressed since the last call.
SHORT SimDesktop::GetAsyncKeyState(int) {
  return {};
}
// The result is the number of events inserted, so a caller that compares it with its own count
// sees that none went in.
UINT SimDesktop::SendInput(UINT, const INPUT*, int) {
  return {};
}
HHOOK SimDesktop::SetWindowsHookExW(int, HOOKPROC, HINSTANCE, DWORD) {
  return {};
}
// For a low-level keyboard hook, zero lets the event pass on, while a nonzero value would swallow
// it.
LRESULT SimDesktop::CallNextHookEx(HHOOK, int, WPARAM, LPARAM) {
  return {};
}
BOOL SimDesktop::UnhookWindowsHookEx(HHOOK) {
  return {};
}
BOOL SimDesktop::RegisterHotKey(HWND, int, UINT, UINT) {
  return {};
}
BOOL SimDesktop::UnregisterHotKey(HWND, int) {
  return {};
}
BOOL SimDesktop::GetGUIThreadInfo(DWORD, GUIINFO*) {
  return {};
}
BOOL SimDesktop::AttachThreadInput(DWORD, DWORD, BOOL) {
  return {};
}
HWND SimDesktop::SetFocus(HWND) {
  return {};
}
BOOL SimDesktop::GetCursorPos(POINT*) {
  return {};
}
BOOL SimDesktop::ClientToScreen(HWND, POINT*) {
  return {};
}
HMONITOR SimDesktop::MonitorFromPoint(POINT, DWORD) {
  return {};
}
BOOL SimDesktop::GetMonitorInfoW(HMONITOR, MONITORINFO*) {
  return {};
}
// Zero is S_OK for an HRESULT. Both DPI values keep what the caller put there, so they need a
// usable start value.
HRESULT SimDesktop::GetDpiForMonitor(HMONITOR, int, UINT*, UINT*) {
  return {};
}
HIMC SimDesktop::ImmGetContext(HWND) {
  return {};
}
// Zero bytes reads as an empty composition; errors would be negative.
LONG SimDesktop::ImmGetCompositionStringW(HIMC, DWORD, void*, DWORD) {
  return {};
}
BOOL SimDesktop::ImmReleaseContext(HWND, HIMC) {
  return {};
}
BOOL SimDesktop::Shell_NotifyIconW(DWORD, ICON*) {
  return {};
}
HRESULT SimDesktop::SetCurrentProcessExplicitAppUserModelID(LPCWSTR) {
  return {};
}
std::u16string SimDesktop::BindUIAutomationTypeLibrary(LPCWSTR) {
  return {};
}
// The pointer is empty and must be tested before use.
std::shared_ptr<IUIAutomation> SimDesktop::CreateUIAutomation() {
  return {};
}
DWORD SimDesktop::add_program(const std::u16string&, DWORD) {
  return {};
}
DWORD SimDesktop::program_thread(DWORD) {
  return {};
}
HWND SimDesktop::add_window(DWORD, const std::u16string&, RECT) {
  return {};
}
HWND SimDesktop::add_field(HWND, const FieldOptions&) {
  return {};
}
HWND SimDesktop::add_edit(HWND, const std::u16string&, DWORD) {
  return {};
}
HWND SimDesktop::add_text_field(HWND, const std::u16string&) {
  return {};
}
void SimDesktop::remove_window(HWND) {}
void SimDesktop::focus(HWND) {}
void SimDesktop::activate(HWND) {}
WindowState SimDesktop::window_state(HWND) {
  return {};
}
std::u16string SimDesktop::text(HWND) {
  return {};
}
void SimDesktop::set_text(HWND, const std::u16string&) {}
// Both ends are zero, which is an empty selection at the start of the text.
std::pair<int, int> SimDesktop::selection(HWND) {
  return {};
}
void SimDesktop::set_selection(HWND, int, int) {}
void SimDesktop::set_selections(HWND, const std::vector<std::pair<int, int>>&) {}
void SimDesktop::set_style(HWND, DWORD) {}
void SimDesktop::set_enabled(HWND, bool) {}
void SimDesktop::set_read_only_attribute(HWND, AttributeValue) {}
void SimDesktop::set_text_layout(HWND, double, double, double, double) {}
void SimDesktop::set_empty_range_rectangle(HWND, bool) {}
void SimDesktop::set_caret(HWND, std::optional<RECT>) {}
void SimDesktop::set_hung(HWND, bool) {}
void SimDesktop::set_composition(HWND, const std::u16string&) {}
std::u16string SimDesktop::composition(HWND) {
  return {};
}
bool SimDesktop::key_event(int, bool, DWORD, ULONG_PTR) {
  return {};
}
bool SimDesktop::key_down(int) {
  return {};
}
bool SimDesktop::key_up(int) {
  return {};
}
void SimDesktop::press(int) {}
void SimDesktop::type(const std::u16string&) {}
void SimDesktop::set_held(int, bool) {}
std::vector<INPUT> SimDesktop::sent_inputs() {
  return {};
}
void SimDesktop::limit_send_input(std::optional<UINT>) {}
void SimDesktop::set_hook_timeout(DWORD) {}
std::size_t SimDesktop::hook_count() {
  return {};
}
void SimDesktop::take_hotkey(UINT, UINT) {}
void SimDesktop::release_taken_hotkey(UINT, UINT) {}
std::vector<HotkeyRegistration> SimDesktop::hotkeys() {
  return {};
}
void SimDesktop::clear_monitors() {}
HMONITOR SimDesktop::add_monitor(RECT, RECT, UINT, const std::u16string&, bool) {
  return {};
}
void SimDesktop::set_dpi_failure(std::optional<HRESULT>) {}
void SimDesktop::set_cursor_pos(POINT) {}
std::vector<TrayCall> SimDesktop::tray_calls() {
  return {};
}
std::vector<ICON> SimDesktop::tray_icons() {
  return {};
}
void SimDesktop::set_shell_running(bool) {}
void SimDesktop::restart_shell() {}
void SimDesktop::click_tray(HWND, UINT, UINT) {}
std::vector<MessageBoxCall> SimDesktop::message_boxes() {
  return {};
}
void SimDesktop::set_message_box_answer(std::function<int(const MessageBoxCall&)>) {}
bool SimDesktop::icon_destroyed(HICON) {
  return {};
}
int SimDesktop::pump() {
  return {};
}
void SimDesktop::fail_next(const std::string&, DWORD) {}
// No method here counts its calls, so the result is zero for every name.
int SimDesktop::calls(const std::string&) {
  return {};
}
void SimDesktop::set_attach_fails(bool) {}
void SimDesktop::set_uia_available(bool) {}
// The value is dropped, so a later RegQueryValueExW shows no trace of it.
void SimDesktop::set_registry_value(HKEY, const std::u16string&, const std::u16string&,
                                    const std::u16string&) {}
void SimDesktop::remove_registry_key(HKEY, const std::u16string&) {}

}  // namespace win32
