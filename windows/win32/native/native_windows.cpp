// user32: windows, classes, icons, message boxes and messages.
#include "windows/win32/native/native_api.h"
// The facade's headers come first: the Windows headers define their
// constants as macros of the same names.
#include <windows.h>

#include "windows/win32/native/native_cast.h"

namespace win32 {

using native::cast;
using native::wide;

namespace {

::MSG to_native(const MSG& msg) {
  ::MSG out{};
  // Handles are distinct types on the two sides and so go through cast, while the numeric fields
  // are assigned directly. Any native member not listed here keeps the zero from the initializer.
  out.hwnd = cast<::HWND>(msg.hwnd);
  out.message = msg.message;
  out.wParam = msg.wParam;
  out.lParam = msg.lParam;
  out.time = msg.time;
  out.pt.x = msg.pt.x;
  out.pt.y = msg.pt.y;
  return out;
}

// The reverse of to_native, used after a message has been fetched. It dereferences out without a
// check, so GetMessageW and PeekMessageW test the pointer before calling it.
void from_native(const ::MSG& msg, MSG* out) {
  out->hwnd = cast<HWND>(msg.hwnd);
  out->message = msg.message;
  out->wParam = msg.wParam;
  out->lParam = msg.lParam;
  out->time = msg.time;
  out->pt.x = msg.pt.x;
  out->pt.y = msg.pt.y;
}

}  // namespace

HWND NativeApi::GetParent(HWND hwnd) {
  return cast<HWND>(::GetParent(cast<::HWND>(hwnd)));
}

HWND NativeApi::GetForegroundWindow() {
  return cast<HWND>(::GetForegroundWindow());
}

BOOL NativeApi::SetForegroundWindow(HWND hwnd) {
  return ::SetForegroundWindow(cast<::HWND>(hwnd));
}

BOOL NativeApi::IsWindow(HWND hwnd) {
  return ::IsWindow(cast<::HWND>(hwnd));
}

LONG_PTR NativeApi::SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) {
  return ::SetWindowLongPtrW(cast<::HWND>(hwnd), index, value);
}

LONG_PTR NativeApi::GetWindowLongPtrW(HWND hwnd, int index) {
  return ::GetWindowLongPtrW(cast<::HWND>(hwnd), index);
}

LONG NativeApi::GetWindowLongW(HWND hwnd, int index) {
  return ::GetWindowLongW(cast<::HWND>(hwnd), index);
}

BOOL NativeApi::SetWindowPos(HWND hwnd, HWND insert_after, int x, int y, int width, int height,
                             UINT flags) {
  return ::SetWindowPos(cast<::HWND>(hwnd), cast<::HWND>(insert_after), x, y, width, height, flags);
}

BOOL NativeApi::ShowWindow(HWND hwnd, int command) {
  return ::ShowWindow(cast<::HWND>(hwnd), command);
}

// The id is received in a local, so the caller may pass a null pid. Because the local starts at 0,
// a call that writes no id gives the caller 0 rather than leaving an old value in *pid.
DWORD NativeApi::GetWindowThreadProcessId(HWND hwnd, DWORD* pid) {
  ::DWORD process = 0;
  DWORD thread = ::GetWindowThreadProcessId(cast<::HWND>(hwnd), &process);
  if (pid != nullptr) *pid = process;
  return thread;
}

UINT NativeApi::RegisterWindowMessageW(LPCWSTR name) {
  return ::RegisterWindowMessageW(wide(name));
}

// Copies the facade's class description field by field into the native structure. A null
// description gives 0 with ERROR_INVALID_PARAMETER as the last error, so callers handle it like a
// registration the system refused. The native structure can be a local because registration does
// not keep a pointer to it.
ATOM NativeApi::RegisterClassW(const WINDOWCLASS* window_class) {
  if (window_class == nullptr) {
    ::SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  WNDCLASSW native{};
  native.style = window_class->style;
  // Same signature as WNDPROC on 64-bit Windows, which has one calling
  // convention.
  native.lpfnWndProc = reinterpret_cast<WNDPROC>(window_class->proc);
  native.cbClsExtra = window_class->classExtra;
  native.cbWndExtra = window_class->windowExtra;
  native.hInstance = cast<::HINSTANCE>(window_class->instance);
  native.hIcon = cast<::HICON>(window_class->icon);
  native.hCursor = cast<::HCURSOR>(window_class->cursor);
  native.hbrBackground = cast<::HBRUSH>(window_class->background);
  native.lpszMenuName = wide(window_class->menu);
  native.lpszClassName = wide(window_class->name);
  return ::RegisterClassW(&native);
}

BOOL NativeApi::UnregisterClassW(LPCWSTR name, HINSTANCE instance) {
  return ::UnregisterClassW(wide(name), cast<::HINSTANCE>(instance));
}

HWND NativeApi::CreateWindowExW(DWORD ex_style, LPCWSTR class_name, LPCWSTR window_name,
                                DWORD style, int x, int y, int width, int height, HWND parent,
                                HMENU menu, HINSTANCE instance, void* param) {
  // The window procedure already runs inside this call, for WM_NCCREATE and WM_CREATE among
  // others, before the caller has the returned handle. It can get param from the CREATESTRUCT
  // those messages carry, so whatever param points to must be ready beforehand.
  return cast<HWND>(::CreateWindowExW(ex_style, wide(class_name), wide(window_name), style, x, y,
                                      width, height, cast<::HWND>(parent), cast<::HMENU>(menu),
                                      cast<::HINSTANCE>(instance), param));
}

LRESULT NativeApi::DefWindowProcW(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  return ::DefWindowProcW(cast<::HWND>(hwnd), msg, wp, lp);
}

BOOL NativeApi::DestroyWindow(HWND hwnd) {
  return ::DestroyWindow(cast<::HWND>(hwnd));
}

// The name is an integer here because it carries a resource id. The cast gives it the
// MAKEINTRESOURCE form: id 101 becomes a pointer whose value is 101, which the system reads as an
// id and does not dereference.
HICON NativeApi::LoadIconW(HINSTANCE instance, ULONG_PTR name) {
  return cast<HICON>(
      ::LoadIconW(cast<::HINSTANCE>(instance), reinterpret_cast<const wchar_t*>(name)));
}

HANDLE NativeApi::LoadImageW(HINSTANCE instance, LPCWSTR name, UINT type, int width, int height,
                             UINT flags) {
  // The generic handle is returned without a cast. What it refers to depends on type, so the
  // caller must convert it to match.
  return ::LoadImageW(cast<::HINSTANCE>(instance), wide(name), type, width, height, flags);
}

BOOL NativeApi::DestroyIcon(HICON icon) {
  return ::DestroyIcon(cast<::HICON>(icon));
}

// Blocks until the box is answered but runs a message loop meanwhile, so this thread's window
// procedures can be entered again before it returns.
int NativeApi::MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  return ::MessageBoxW(cast<::HWND>(owner), wide(text), wide(caption), type);
}

LRESULT NativeApi::SendMessageTimeoutW(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT flags,
                                       UINT timeout, ULONG_PTR* result) {
  DWORD_PTR value = 0;
  LRESULT sent = ::SendMessageTimeoutW(cast<::HWND>(hwnd), msg, wp, lp, flags, timeout, &value);
  // Also runs when the send failed or timed out, normally storing the initial 0. Only a nonzero
  // return value shows that a 0 in *result is the window's real answer.
  if (result != nullptr) *result = value;
  return sent;
}

BOOL NativeApi::PostMessageW(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  return ::PostMessageW(cast<::HWND>(hwnd), msg, wp, lp);
}

BOOL NativeApi::PostThreadMessageW(DWORD thread, UINT msg, WPARAM wp, LPARAM lp) {
  // Such a message has a null window handle, so DispatchMessageW delivers it to no window
  // procedure. The receiving thread's loop must handle it after fetching it.
  return ::PostThreadMessageW(thread, msg, wp, lp);
}

BOOL NativeApi::GetMessageW(MSG* msg, HWND hwnd, UINT first, UINT last) {
  ::MSG native{};
  BOOL result = ::GetMessageW(&native, cast<::HWND>(hwnd), first, last);
  // The result has three cases: -1 is an error and leaves *msg untouched, 0 means WM_QUIT and a
  // positive value is another message. WM_QUIT is copied too, since its wParam carries the exit
  // code. A loop that tests only for nonzero would take -1 for a message.
  if (result != -1 && msg != nullptr) from_native(native, msg);
  return result;
}

BOOL NativeApi::PeekMessageW(MSG* msg, HWND hwnd, UINT first, UINT last, UINT remove) {
  ::MSG native{};
  BOOL result = ::PeekMessageW(&native, cast<::HWND>(hwnd), first, last, remove);
  // With no message waiting the result is 0 and *msg keeps its former contents, so callers must
  // test the result before reading it.
  if (result && msg != nullptr) from_native(native, msg);
  return result;
}

// Works on a temporary native copy, which is enough because any resulting character message is
// posted to the thread's queue rather than written into this one. A null message returns FALSE
// without reaching the system.
BOOL NativeApi::TranslateMessage(const MSG* msg) {
  if (msg == nullptr) return FALSE;
  ::MSG native = to_native(*msg);
  return ::TranslateMessage(&native);
}

// The window procedure runs inside this call and its result is returned. The 0 for a null message
// looks the same as a procedure that returned 0.
LRESULT NativeApi::DispatchMessageW(const MSG* msg) {
  if (msg == nullptr) return 0;
  ::MSG native = to_native(*msg);
  return ::DispatchMessageW(&native);
}

}  // namespace win32
