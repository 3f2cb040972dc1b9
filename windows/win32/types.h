#pragma once
// The Win32 types and records the program uses, with the widths and layouts
// of 64-bit Windows. Handles are distinct opaque pointer types, as the
// Windows headers declare them, so a native back end passes them straight on.
#include <cstddef>
#include <cstdint>

namespace win32 {

using BOOL = std::int32_t;
using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using SHORT = std::int16_t;
using DWORD = std::uint32_t;
using UINT = std::uint32_t;
using ULONG = std::uint32_t;
using LONG = std::int32_t;
using ATOM = WORD;
using WCHAR = char16_t;
using LPCWSTR = const WCHAR*;
using LPWSTR = WCHAR*;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using HRESULT = std::int32_t;
using NTSTATUS = std::int32_t;
using LONG_PTR = std::intptr_t;
using ULONG_PTR = std::uintptr_t;

// Opaque handle types; each is a pointer to an incomplete tag.
struct HWND__;
struct HICON__;
struct HINSTANCE__;
struct HMENU__;
struct HBRUSH__;
struct HCURSOR__;
struct HMONITOR__;
struct HHOOK__;
struct HIMC__;
struct HKEY__;
struct BCRYPT_HANDLE__;
using HWND = HWND__*;
using HICON = HICON__*;
using HINSTANCE = HINSTANCE__*;
using HMODULE = HINSTANCE__*;
using HMENU = HMENU__*;
using HBRUSH = HBRUSH__*;
using HCURSOR = HCURSOR__*;
using HMONITOR = HMONITOR__*;
using HHOOK = HHOOK__*;
using HIMC = HIMC__*;
using HKEY = HKEY__*;
using HANDLE = void*;
using BCRYPT_ALG_HANDLE = BCRYPT_HANDLE__*;
using BCRYPT_KEY_HANDLE = BCRYPT_HANDLE__*;

struct POINT {
  LONG x = 0;
  LONG y = 0;
};

struct RECT {
  LONG left = 0;
  LONG top = 0;
  LONG right = 0;
  LONG bottom = 0;
};

// The window-procedure type.
using PROC = LRESULT (*)(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
// The low-level keyboard-hook procedure type.
using HOOKPROC = LRESULT (*)(int code, WPARAM wp, LPARAM lp);

// GUID: one 16-byte member; only the type of ICON::guidItem.
struct GUID {
  std::int8_t data[16] = {};
};

// LOGFONTW: a logical font, as the input method's composition font takes it.
struct LOGFONTW {
  LONG lfHeight = 0;
  LONG lfWidth = 0;
  LONG lfEscapement = 0;
  LONG lfOrientation = 0;
  LONG lfWeight = 0;
  BYTE lfItalic = 0;
  BYTE lfUnderline = 0;
  BYTE lfStrikeOut = 0;
  BYTE lfCharSet = 0;
  BYTE lfOutPrecision = 0;
  BYTE lfClipPrecision = 0;
  BYTE lfQuality = 0;
  BYTE lfPitchAndFamily = 0;
  WCHAR lfFaceName[32] = {};  // the last unit is kept for the terminator
};

// NOTIFYICONDATAW, full form up to the balloon icon.
struct ICON {
  DWORD cbSize = 0;
  HWND hWnd = nullptr;
  UINT uID = 0;
  UINT uFlags = 0;
  UINT uCallbackMessage = 0;
  HICON hIcon = nullptr;
  WCHAR szTip[128] = {};
  DWORD dwState = 0;
  DWORD dwStateMask = 0;
  WCHAR szInfo[256] = {};
  UINT uVersion = 0;
  WCHAR szInfoTitle[64] = {};
  DWORD dwInfoFlags = 0;
  GUID guidItem;
  HICON hBalloonIcon = nullptr;
};

// WNDCLASSW.
struct WINDOWCLASS {
  UINT style = 0;
  PROC proc = nullptr;
  int classExtra = 0;
  int windowExtra = 0;
  HINSTANCE instance = nullptr;
  HICON icon = nullptr;
  HCURSOR cursor = nullptr;
  HBRUSH background = nullptr;
  LPCWSTR menu = nullptr;
  LPCWSTR name = nullptr;
};

// KEYBDINPUT.
struct KEY {
  WORD vk = 0;
  WORD scan = 0;
  DWORD flags = 0;
  DWORD time = 0;
  ULONG_PTR extra = 0;
};

// MOUSEINPUT; present so that INPUT has the system's size.
struct MOUSE {
  LONG dx = 0;
  LONG dy = 0;
  DWORD data = 0;
  DWORD flags = 0;
  DWORD time = 0;
  ULONG_PTR extra = 0;
};

union PAYLOAD {
  KEY key;
  MOUSE mouse;
};

// INPUT: type 1 is a keyboard event, type 0 a mouse event.
struct INPUT {
  DWORD type = 0;
  PAYLOAD payload{};
};

// KBDLLHOOKSTRUCT: what a low-level keyboard hook receives through lp.
struct KEYINFO {
  DWORD vk = 0;
  DWORD scan = 0;
  DWORD flags = 0;
  DWORD time = 0;
  ULONG_PTR extra = 0;
};

// MSLLHOOKSTRUCT: what a low-level mouse hook receives through lp.
struct MOUSEINFO {
  POINT pt;
  DWORD data = 0;
  DWORD flags = 0;
  DWORD time = 0;
  ULONG_PTR extra = 0;
};

// LASTINPUTINFO: the tick count of the last input event of the session.
struct LASTINPUTINFO {
  UINT cbSize = sizeof(LASTINPUTINFO);
  DWORD dwTime = 0;
};

// GUITHREADINFO.
struct GUIINFO {
  DWORD size = 0;
  DWORD flags = 0;
  HWND active = nullptr;
  HWND focus = nullptr;
  HWND capture = nullptr;
  HWND menu = nullptr;
  HWND move = nullptr;
  HWND caret = nullptr;
  RECT rect;
};

// MONITORINFO and MONITORINFOEXW (the latter extends the former, as in the
// Windows headers, so either can be passed to GetMonitorInfoW).
struct MONITORINFO {
  DWORD size = 0;
  RECT monitor;
  RECT work;
  DWORD flags = 0;
};

struct MONITORINFOEX : MONITORINFO {
  WCHAR device[32] = {};
};

// MSG.
struct MSG {
  HWND hwnd = nullptr;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  DWORD time = 0;
  POINT pt;
  DWORD lPrivate = 0;
};

// PROCESS_INFORMATION.
struct PROCESS_INFORMATION {
  HANDLE hProcess = nullptr;
  HANDLE hThread = nullptr;
  DWORD dwProcessId = 0;
  DWORD dwThreadId = 0;
};

// BCRYPT_PKCS1_PADDING_INFO.
struct BCRYPT_PKCS1_PADDING_INFO {
  LPCWSTR pszAlgId = nullptr;
};

}  // namespace win32
