// user32 input, focus and monitors; shcore; imm32; shell32; COM start-up.
#include "windows/win32/native/native_api.h"
// The facade's headers come first: the Windows headers define their
// constants as macros of the same names.
#include <windows.h>
// after windows.h, whose types they use
#include <imm.h>
#include <objbase.h>
#include <shellapi.h>

#include <cstddef>

#include "windows/win32/native/native_cast.h"

namespace win32 {

using native::cast;
using native::wide;

// The facade's records are the system's, member for member.
static_assert(sizeof(INPUT) == sizeof(::INPUT));
// The system gives low-level hook procedures a pointer to its own struct, so KEYINFO must match it
// to be read in place.
static_assert(sizeof(KEYINFO) == sizeof(::KBDLLHOOKSTRUCT));
static_assert(sizeof(MOUSEINFO) == sizeof(::MSLLHOOKSTRUCT));
// With 64-bit layouts, the point, data, flags and time take 20 bytes and are padded to 24, where
// the pointer-sized extra value starts.
static_assert(offsetof(MOUSEINFO, extra) == offsetof(::MSLLHOOKSTRUCT, dwExtraInfo));
static_assert(sizeof(MOUSE) == sizeof(::MOUSEINPUT));
static_assert(sizeof(GUIINFO) == sizeof(::GUITHREADINFO));
static_assert(sizeof(LOGFONTW) == sizeof(::LOGFONTW));
// Two 4-byte members and six 8-byte window handles put the caret rectangle at offset 56.
static_assert(offsetof(GUIINFO, rect) == offsetof(::GUITHREADINFO, rcCaret));
static_assert(sizeof(MONITORINFOEX) == sizeof(::MONITORINFOEXW));
static_assert(sizeof(LASTINPUTINFO) == sizeof(::LASTINPUTINFO));
static_assert(sizeof(ICON) == sizeof(::NOTIFYICONDATAW));
// These two members close the struct, so their offsets also confirm the combined size of
// everything before them.
static_assert(offsetof(ICON, guidItem) == offsetof(::NOTIFYICONDATAW, guidItem));
static_assert(offsetof(ICON, hBalloonIcon) == offsetof(::NOTIFYICONDATAW, hBalloonIcon));

// The high bit means the key is down and makes the SHORT negative: 0x8000 reads as -32768.
SHORT NativeApi::GetAsyncKeyState(int vk) {
  return ::GetAsyncKeyState(vk);
}

// The 32-bit millisecond count wraps after about 49.7 days, so take differences unsigned: 0x10 -
// 0xFFFFFFF0 gives 32.
DWORD NativeApi::GetTickCount() {
  return ::GetTickCount();
}

// The caller must set the record's size member first, because nothing here fills it in. The time
// returned is on the GetTickCount clock.
BOOL NativeApi::GetLastInputInfo(LASTINPUTINFO* info) {
  return ::GetLastInputInfo(reinterpret_cast<::LASTINPUTINFO*>(info));
}

// The size is that of one record, not of the array: 40 bytes with 64-bit layouts. The result
// counts the events inserted and can be below count.
UINT NativeApi::SendInput(UINT count, const INPUT* inputs, int size) {
  return ::SendInput(count, const_cast<::INPUT*>(reinterpret_cast<const ::INPUT*>(inputs)), size);
}

// Thread 0 asks for a hook on every thread of the desktop. A non-null result must go to
// UnhookWindowsHookEx in the end.
HHOOK NativeApi::SetWindowsHookExW(int type, HOOKPROC proc, HINSTANCE module, DWORD thread) {
  return cast<HHOOK>(::SetWindowsHookExW(type, reinterpret_cast<::HOOKPROC>(proc),
                                         cast<::HINSTANCE>(module), thread));
}

LRESULT NativeApi::CallNextHookEx(HHOOK hook, int code, WPARAM wp, LPARAM lp) {
  return ::CallNextHookEx(cast<::HHOOK>(hook), code, wp, lp);
}

BOOL NativeApi::UnhookWindowsHookEx(HHOOK hook) {
  return ::UnhookWindowsHookEx(cast<::HHOOK>(hook));
}

BOOL NativeApi::RegisterHotKey(HWND hwnd, int id, UINT modifiers, UINT vk) {
  return ::RegisterHotKey(cast<::HWND>(hwnd), id, modifiers, vk);
}

BOOL NativeApi::UnregisterHotKey(HWND hwnd, int id) {
  return ::UnregisterHotKey(cast<::HWND>(hwnd), id);
}

BOOL NativeApi::GetGUIThreadInfo(DWORD thread, GUIINFO* info) {
  return ::GetGUIThreadInfo(thread, reinterpret_cast<::GUITHREADINFO*>(info));
}

// An attachment made with a nonzero flag lasts until the same pair is passed again with FALSE.
BOOL NativeApi::AttachThreadInput(DWORD attach, DWORD attach_to, BOOL attach_flag) {
  return ::AttachThreadInput(attach, attach_to, attach_flag);
}

HWND NativeApi::SetFocus(HWND hwnd) {
  return cast<HWND>(::SetFocus(cast<::HWND>(hwnd)));
}

// The position goes through a local system POINT, so the caller's point changes only on success.
BOOL NativeApi::GetCursorPos(POINT* point) {
  ::POINT native{};
  BOOL ok = ::GetCursorPos(&native);
  if (ok && point != nullptr) *point = POINT{native.x, native.y};
  return ok;
}

BOOL NativeApi::ClientToScreen(HWND hwnd, POINT* point) {
  // A null point is passed on, so the system decides the result and the last error; the code below
  // would dereference it.
  if (point == nullptr) return ::ClientToScreen(cast<::HWND>(hwnd), nullptr);
  ::POINT native{point->x, point->y};
  BOOL ok = ::ClientToScreen(cast<::HWND>(hwnd), &native);
  if (ok) *point = POINT{native.x, native.y};
  return ok;
}

HMONITOR NativeApi::MonitorFromPoint(POINT point, DWORD flags) {
  return cast<HMONITOR>(::MonitorFromPoint(::POINT{point.x, point.y}, flags));
}

// The record's size member tells the system whether there is room for the device name, so a caller
// with a MONITORINFOEX must set the larger size.
BOOL NativeApi::GetMonitorInfoW(HMONITOR monitor, MONITORINFO* info) {
  return ::GetMonitorInfoW(cast<::HMONITOR>(monitor), reinterpret_cast<::MONITORINFO*>(info));
}

HRESULT NativeApi::GetDpiForMonitor(HMONITOR monitor, int type, UINT* dpi_x, UINT* dpi_y) {
  // shcore is loaded by name on each call: older systems do not have it.
  using Function = HRESULT(WINAPI*)(::HMONITOR, int, ::UINT*, ::UINT*);
  ::HMODULE library = ::LoadLibraryW(L"shcore.dll");
  // The Win32 code is turned into a failing HRESULT: 126, module not found, becomes 0x8007007E.
  if (library == nullptr) return HRESULT_FROM_WIN32(::GetLastError());
  auto function = reinterpret_cast<Function>(
      reinterpret_cast<void*>(::GetProcAddress(library, "GetDpiForMonitor")));
  // The result is settled before FreeLibrary, which could change the last error. If the function
  // is missing, both DPI outputs stay untouched.
  HRESULT result = function != nullptr ? function(cast<::HMONITOR>(monitor), type, dpi_x, dpi_y)
                                       : HRESULT_FROM_WIN32(::GetLastError());
  ::FreeLibrary(library);
  return result;
}

// Each context obtained here must be given back through ImmReleaseContext with the same window.
HIMC NativeApi::ImmGetContext(HWND hwnd) {
  return cast<HIMC>(::ImmGetContext(cast<::HWND>(hwnd)));
}

// Lengths are in bytes, not characters: three UTF-16 units need 6. A buffer size of 0 asks for the
// length needed, and a negative result is an error.
LONG NativeApi::ImmGetCompositionStringW(HIMC context, DWORD index, void* buffer,
                                         DWORD buffer_size) {
  return ::ImmGetCompositionStringW(cast<::HIMC>(context), index, buffer, buffer_size);
}

BOOL NativeApi::ImmReleaseContext(HWND hwnd, HIMC context) {
  return ::ImmReleaseContext(cast<::HWND>(hwnd), cast<::HIMC>(context));
}

BOOL NativeApi::ImmSetCompositionFontW(HIMC context, LOGFONTW* font) {
  return ::ImmSetCompositionFontW(cast<::HIMC>(context), reinterpret_cast<::LOGFONTW*>(font));
}

HWND NativeApi::ImmGetDefaultIMEWnd(HWND hwnd) {
  return cast<HWND>(::ImmGetDefaultIMEWnd(cast<::HWND>(hwnd)));
}

BOOL NativeApi::Shell_NotifyIconW(DWORD message, ICON* data) {
  return ::Shell_NotifyIconW(message, reinterpret_cast<::NOTIFYICONDATAW*>(data));
}

// The returned value is no real module handle: above 32 it means success, otherwise it is an error
// code.
HINSTANCE NativeApi::ShellExecuteW(HWND hwnd, LPCWSTR operation, LPCWSTR file, LPCWSTR parameters,
                                   LPCWSTR directory, int show) {
  return cast<HINSTANCE>(::ShellExecuteW(cast<::HWND>(hwnd), wide(operation), wide(file),
                                         wide(parameters), wide(directory), show));
}

HRESULT NativeApi::SetCurrentProcessExplicitAppUserModelID(LPCWSTR id) {
  // Looked up by name: the mingw import library may not carry it.
  using Function = HRESULT(WINAPI*)(const wchar_t*);
  ::HMODULE shell = ::GetModuleHandleW(L"shell32.dll");
  // Normally the module is already loaded, and GetModuleHandleW takes no reference that would need
  // freeing.
  if (shell == nullptr) shell = ::LoadLibraryW(L"shell32.dll");
  auto function = shell == nullptr
                      ? nullptr
                      : reinterpret_cast<Function>(reinterpret_cast<void*>(
                            ::GetProcAddress(shell, "SetCurrentProcessExplicitAppUserModelID")));
  // A missing library and a missing function end alike here, as 127 in HRESULT form: 0x8007007F.
  if (function == nullptr) return HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND);
  return function(wide(id));
}

// S_FALSE, meaning COM was already started on this thread, is a success too and also needs its own
// CoUninitialize. A failed call must not be paired with one.
HRESULT NativeApi::CoInitializeEx(void* reserved, DWORD flags) {
  return ::CoInitializeEx(reserved, flags);
}

void NativeApi::CoUninitialize() {
  ::CoUninitialize();
}

}  // namespace win32
