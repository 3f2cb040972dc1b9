/*
 * Gives the Windows numbers fixed types, so that code calling through Api compares messages, flags
 * and results without casts of its own. The values are part of the Windows binary interface and
 * cannot be renumbered. Within a group they are either bits to join with | and test with &, or
 * plain codes to compare whole, such as show commands, virtual keys and errors. Pointer-typed
 * names are inline const because reinterpret_cast is not allowed in a constexpr initialiser.
 */
#pragma once
// Win32 message numbers, flags and error codes the program uses, under their
// Windows names and with their Windows values.
#include "windows/win32/types.h"

namespace win32 {

// Window messages.
inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_CREATE = 0x0001;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_SETFOCUS = 0x0007;
inline constexpr UINT WM_KILLFOCUS = 0x0008;
inline constexpr UINT WM_SETTEXT = 0x000C;
inline constexpr UINT WM_GETTEXT = 0x000D;
// The answer leaves out the terminating null, so a buffer for WM_GETTEXT needs one unit more.
inline constexpr UINT WM_GETTEXTLENGTH = 0x000E;
inline constexpr UINT WM_CLOSE = 0x0010;
// Belongs to no window: GetMessageW returns 0 when it takes this one, which is what ends a message
// loop.
inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_KEYDOWN = 0x0100;
inline constexpr UINT WM_KEYUP = 0x0101;
inline constexpr UINT WM_CHAR = 0x0102;
// A key pressed while Alt is down arrives as this instead of WM_KEYDOWN, so code that follows key
// presses has to handle both pairs.
inline constexpr UINT WM_SYSKEYDOWN = 0x0104;
inline constexpr UINT WM_SYSKEYUP = 0x0105;
inline constexpr UINT WM_TIMER = 0x0113;
inline constexpr UINT WM_MOUSEMOVE = 0x0200;
inline constexpr UINT WM_LBUTTONDOWN = 0x0201;
inline constexpr UINT WM_LBUTTONUP = 0x0202;
inline constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
inline constexpr UINT WM_RBUTTONDOWN = 0x0204;
inline constexpr UINT WM_RBUTTONUP = 0x0205;
// The high word of wParam is a signed distance, 120 for one notch; read as unsigned, a turn
// towards the user looks like a huge positive one.
inline constexpr UINT WM_MOUSEWHEEL = 0x020A;
inline constexpr UINT WM_IME_CONTROL = 0x0283;
inline constexpr UINT WM_HOTKEY = 0x0312;
// Numbers from here up to WM_APP mean whatever the window class decides, so they must not be sent
// to windows of a foreign class.
inline constexpr UINT WM_USER = 0x0400;
inline constexpr UINT WM_APP = 0x8000;

// Edit-control messages.
// WM_IME_CONTROL to a default IME window; answered across processes.
inline constexpr WPARAM IMC_GETCONVERSIONMODE = 0x0001;
inline constexpr WPARAM IMC_GETOPENSTATUS = 0x0005;
// One bit of the mode that IMC_GETCONVERSIONMODE returns; other bits may be set with it, so test
// with & and not with ==.
inline constexpr DWORD IME_CMODE_NATIVE = 0x0001;  // Hangul input on a Korean IME

inline constexpr UINT EM_GETSEL = 0x00B0;
// Start 0 with end -1 selects the whole text; start -1 drops the selection.
inline constexpr UINT EM_SETSEL = 0x00B1;
// With nothing selected the text is inserted at the caret. A nonzero wParam is needed for the
// change to be undoable with EM_UNDO.
inline constexpr UINT EM_REPLACESEL = 0x00C2;
inline constexpr UINT EM_CANUNDO = 0x00C6;
inline constexpr UINT EM_UNDO = 0x00C7;
// Switches ES_READONLY in the control's style, so the present state can be read back through
// GWL_STYLE.
inline constexpr UINT EM_SETREADONLY = 0x00CF;

// Edit-control styles.
inline constexpr DWORD ES_MULTILINE = 0x0004;
inline constexpr DWORD ES_PASSWORD = 0x0020;
inline constexpr DWORD ES_READONLY = 0x0800;

// Window styles.
inline constexpr DWORD WS_CHILD = 0x40000000;
inline constexpr DWORD WS_VISIBLE = 0x10000000;
inline constexpr DWORD WS_DISABLED = 0x08000000;
// The top bit: in the signed LONG that GetWindowLongW returns, a popup's style is negative, so
// test the masked value against 0 and not with > 0.
inline constexpr DWORD WS_POPUP = 0x80000000;
inline constexpr DWORD WS_EX_TOPMOST = 0x00000008;
inline constexpr DWORD WS_EX_TOOLWINDOW = 0x00000080;
inline constexpr DWORD WS_EX_NOACTIVATE = 0x08000000;

// Window long indexes.
inline constexpr int GWL_STYLE = -16;
// Negative indexes name the window's built-in fields; zero and above address the extra bytes of
// its class.
inline constexpr int GWL_EXSTYLE = -20;

// SetWindowPos.
inline const HWND HWND_TOPMOST = reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1));
// Going through the signed LONG_PTR extends -2 to the full pointer width; a 32-bit unsigned value
// would give a different handle in a 64-bit process.
inline const HWND HWND_NOTOPMOST = reinterpret_cast<HWND>(static_cast<LONG_PTR>(-2));
// The parent that makes a window message-only.
inline const HWND HWND_MESSAGE = reinterpret_cast<HWND>(static_cast<LONG_PTR>(-3));
inline const HWND HWND_BROADCAST = reinterpret_cast<HWND>(static_cast<LONG_PTR>(0xFFFF));
// The SWP_NO flags switch off parts of the call, and the matching arguments are then ignored.
// SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE is 0x0013 and changes only the stacking order.
inline constexpr UINT SWP_NOSIZE = 0x0001;
inline constexpr UINT SWP_NOMOVE = 0x0002;
inline constexpr UINT SWP_NOZORDER = 0x0004;
inline constexpr UINT SWP_NOACTIVATE = 0x0010;
inline constexpr UINT SWP_SHOWWINDOW = 0x0040;
inline constexpr UINT SWP_HIDEWINDOW = 0x0080;

// ShowWindow.
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOWMINIMIZED = 2;
inline constexpr int SW_SHOWNOACTIVATE = 4;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_MINIMIZE = 6;
// Shows the window at its current size and state without activating it, whereas SW_SHOWNOACTIVATE
// also brings it back to its normal size.
inline constexpr int SW_SHOWNA = 8;
inline constexpr int SW_RESTORE = 9;

// SendMessageTimeoutW.
inline constexpr UINT SMTO_NORMAL = 0x0000;
inline constexpr UINT SMTO_BLOCK = 0x0001;
// Gives up before the timeout has run out if the receiving thread already counts as hung.
inline constexpr UINT SMTO_ABORTIFHUNG = 0x0002;

// Hotkeys.
inline constexpr UINT MOD_ALT = 0x0001;
inline constexpr UINT MOD_CONTROL = 0x0002;
inline constexpr UINT MOD_SHIFT = 0x0004;
inline constexpr UINT MOD_WIN = 0x0008;
inline constexpr UINT MOD_NOREPEAT = 0x4000;

// Virtual keys.
inline constexpr int VK_BACK = 0x08;
inline constexpr int VK_TAB = 0x09;
inline constexpr int VK_RETURN = 0x0D;
// This, VK_CONTROL and VK_MENU stand for either side of the keyboard; a low-level hook reports the
// left and right codes from VK_LSHIFT on instead.
inline constexpr int VK_SHIFT = 0x10;
inline constexpr int VK_CONTROL = 0x11;
inline constexpr int VK_MENU = 0x12;
inline constexpr int VK_ESCAPE = 0x1B;
inline constexpr int VK_SPACE = 0x20;
inline constexpr int VK_END = 0x23;
inline constexpr int VK_HOME = 0x24;
inline constexpr int VK_LEFT = 0x25;
inline constexpr int VK_UP = 0x26;
inline constexpr int VK_RIGHT = 0x27;
inline constexpr int VK_DOWN = 0x28;
inline constexpr int VK_DELETE = 0x2E;
inline constexpr int VK_LWIN = 0x5B;
inline constexpr int VK_RWIN = 0x5C;
inline constexpr int VK_LSHIFT = 0xA0;
inline constexpr int VK_RSHIFT = 0xA1;
inline constexpr int VK_LCONTROL = 0xA2;
inline constexpr int VK_RCONTROL = 0xA3;
inline constexpr int VK_LMENU = 0xA4;
inline constexpr int VK_RMENU = 0xA5;
// The key code seen for input sent with KEYEVENTF_UNICODE; the character itself travels in the
// scan code.
inline constexpr int VK_PACKET = 0xE7;
// Unassigned by Windows: injected after a swallowed Alt combination so the
// Alt release does not open the menu bar.
inline constexpr int VK_UNASSIGNED = 0xE8;

// Keyboard input.
inline constexpr DWORD INPUT_MOUSE = 0;
inline constexpr DWORD INPUT_KEYBOARD = 1;
inline constexpr DWORD KEYEVENTF_EXTENDEDKEY = 0x0001;
inline constexpr DWORD KEYEVENTF_KEYUP = 0x0002;
// The scan code field then holds one UTF-16 unit and the virtual key must be 0. A character above
// U+FFFF takes two units: U+1F600 is sent as 0xD83D, then 0xDE00.
inline constexpr DWORD KEYEVENTF_UNICODE = 0x0004;
inline constexpr DWORD KEYEVENTF_SCANCODE = 0x0008;

// Low-level keyboard hook.
inline constexpr int WH_KEYBOARD_LL = 13;
// A hook procedure that gets a negative code must hand it to CallNextHookEx without acting on it.
inline constexpr int HC_ACTION = 0;
inline constexpr DWORD LLKHF_EXTENDED = 0x01;
// Set on events that come from SendInput, which lets a hook tell synthetic keys from typed ones.
inline constexpr DWORD LLKHF_INJECTED = 0x10;
inline constexpr DWORD LLKHF_ALTDOWN = 0x20;
inline constexpr DWORD LLKHF_UP = 0x80;

// Mouse input and the low-level mouse hook.
inline constexpr DWORD MOUSEEVENTF_MOVE = 0x0001;
inline constexpr DWORD MOUSEEVENTF_LEFTDOWN = 0x0002;
inline constexpr DWORD MOUSEEVENTF_LEFTUP = 0x0004;
inline constexpr DWORD MOUSEEVENTF_RIGHTDOWN = 0x0008;
inline constexpr DWORD MOUSEEVENTF_RIGHTUP = 0x0010;
inline constexpr DWORD MOUSEEVENTF_WHEEL = 0x0800;
// Coordinates then run from 0 to 65535 across the screen instead of being pixel offsets.
inline constexpr DWORD MOUSEEVENTF_ABSOLUTE = 0x8000;
inline constexpr int WH_MOUSE_LL = 14;
// Not the keyboard's bit: 0x01 in keyboard hook flags is LLKHF_EXTENDED, so the two sets must not
// be mixed.
inline constexpr DWORD LLMHF_INJECTED = 0x01;

// PeekMessageW.
inline constexpr UINT PM_NOREMOVE = 0x0000;
inline constexpr UINT PM_REMOVE = 0x0001;

// Monitors.
inline constexpr DWORD MONITOR_DEFAULTTONULL = 0;
inline constexpr DWORD MONITOR_DEFAULTTOPRIMARY = 1;
// Yields a monitor even for a point outside them all, where MONITOR_DEFAULTTONULL yields null.
inline constexpr DWORD MONITOR_DEFAULTTONEAREST = 2;
inline constexpr DWORD MONITORINFOF_PRIMARY = 1;
inline constexpr int MDT_EFFECTIVE_DPI = 0;

// Input method.
inline constexpr DWORD GCS_COMPSTR = 0x0008;
// Lengths for both strings are counted in bytes: two Hangul syllables report 4, not 2.
inline constexpr DWORD GCS_RESULTSTR = 0x0800;

// Icons.
inline constexpr ULONG_PTR IDI_APPLICATION = 32512;
inline constexpr UINT IMAGE_ICON = 1;
// The name is then a file path, and the loaded icon is the caller's to release with DestroyIcon.
inline constexpr UINT LR_LOADFROMFILE = 0x0010;
inline constexpr UINT LR_DEFAULTSIZE = 0x0040;

// Notification area.
inline constexpr DWORD NIM_ADD = 0;
inline constexpr DWORD NIM_MODIFY = 1;
inline constexpr DWORD NIM_DELETE = 2;
inline constexpr DWORD NIM_SETVERSION = 4;
// The NIF bits say which fields of the icon data are filled in; a field whose bit is missing is
// ignored.
inline constexpr UINT NIF_MESSAGE = 0x01;
inline constexpr UINT NIF_ICON = 0x02;
inline constexpr UINT NIF_TIP = 0x04;
inline constexpr UINT NIF_INFO = 0x10;
inline constexpr DWORD NIIF_INFO = 0x01;
// Balloon events reach the window inside the icon's callback message, not as messages of their
// own; this one is 0x0400 + 2 = 0x0402.
inline constexpr UINT NIN_BALLOONSHOW = WM_USER + 2;
inline constexpr UINT NIN_BALLOONHIDE = WM_USER + 3;
inline constexpr UINT NIN_BALLOONTIMEOUT = WM_USER + 4;
inline constexpr UINT NIN_BALLOONUSERCLICK = WM_USER + 5;

// Message boxes.
inline constexpr UINT MB_OK = 0x00;
inline constexpr UINT MB_OKCANCEL = 0x01;
inline constexpr UINT MB_YESNO = 0x04;
inline constexpr UINT MB_ICONERROR = 0x10;
// Icon choices are numbers in one field, not bits: 0x30 contains 0x10, so testing a warning with &
// MB_ICONERROR would match. Mask with 0xF0 and compare.
inline constexpr UINT MB_ICONWARNING = 0x30;
inline constexpr UINT MB_ICONINFORMATION = 0x40;
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// Processes and synchronisation.
inline constexpr DWORD PROCESS_QUERY_LIMITED_INFORMATION = 0x1000;
// The access right a process or mutex handle needs before WaitForSingleObject accepts it.
inline constexpr DWORD SYNCHRONIZE = 0x00100000;
inline constexpr DWORD CREATE_NO_WINDOW = 0x08000000;
inline constexpr DWORD INFINITE = 0xFFFFFFFF;
inline constexpr DWORD WAIT_OBJECT_0 = 0;
inline constexpr DWORD WAIT_TIMEOUT = 258;
// The same bits as INFINITE, but this is a result and that is a timeout argument.
inline constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
// Also a legal exit code: a process that ended with 259 looks as if it were running, and only a
// wait on its handle tells the two apart.
inline constexpr DWORD STILL_ACTIVE = 259;
// Counts UTF-16 units, so a buffer of this length takes 65536 bytes.
inline constexpr int MAX_PATH_UNITS = 32768;

// Registry.
inline const HKEY HKEY_CURRENT_USER = reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000001));
inline constexpr DWORD KEY_READ = 0x20019;
// Joined to an access mask to pick the 64-bit registry view from a 32-bit process: KEY_READ with
// it is 0x20119.
inline constexpr DWORD KEY_WOW64_64KEY = 0x0100;
inline constexpr DWORD REG_SZ = 1;
// Holds unexpanded references such as %PATH%; RegQueryValueExW returns them as stored.
inline constexpr DWORD REG_EXPAND_SZ = 2;
inline constexpr DWORD REG_DWORD = 4;

// Data protection.
inline constexpr DWORD CRYPTPROTECT_UI_FORBIDDEN = 0x1;

// CNG.
inline constexpr ULONG BCRYPT_PAD_PKCS1 = 0x00000002;
inline constexpr ULONG BCRYPT_RSAPUBLIC_MAGIC = 0x31415352;  // "RSA1"
inline constexpr NTSTATUS STATUS_SUCCESS = 0;
// Failures have the top bit set, so the cast makes them negative and a status below 0 means
// failure.
inline constexpr NTSTATUS STATUS_INVALID_SIGNATURE = static_cast<NTSTATUS>(0xC000A000);
inline constexpr NTSTATUS STATUS_INVALID_PARAMETER = static_cast<NTSTATUS>(0xC000000D);
inline constexpr NTSTATUS STATUS_NOT_FOUND = static_cast<NTSTATUS>(0xC0000225);
inline constexpr NTSTATUS STATUS_INVALID_HANDLE = static_cast<NTSTATUS>(0xC0000008);

// HRESULT values.
inline constexpr HRESULT S_OK = 0;
// A success code although it is not S_OK: CoInitializeEx returns it when COM is already set up on
// the thread, and that call still needs its own CoUninitialize.
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT CO_E_NOTINITIALIZED = static_cast<HRESULT>(0x800401F0);
// COM already runs on this thread in the other threading model; this call added no reference, so
// no CoUninitialize may follow for it.
inline constexpr HRESULT RPC_E_CHANGED_MODE = static_cast<HRESULT>(0x80010106);
inline constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;
inline constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001);
// Carries a Win32 error in its low 16 bits: 0x0057 is 87, ERROR_INVALID_PARAMETER.
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057);
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005);
inline constexpr HRESULT UIA_E_ELEMENTNOTAVAILABLE = static_cast<HRESULT>(0x80040201);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154);

// Error codes (GetLastError).
inline constexpr DWORD ERROR_SUCCESS = 0;
inline constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
inline constexpr DWORD ERROR_ACCESS_DENIED = 5;
inline constexpr DWORD ERROR_INVALID_HANDLE = 6;
inline constexpr DWORD ERROR_INVALID_DATA = 13;
inline constexpr DWORD ERROR_NOT_SUPPORTED = 50;
inline constexpr DWORD ERROR_INVALID_PARAMETER = 87;
inline constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
// CreateMutexW leaves this behind while still returning a valid handle, so a non-null handle alone
// does not prove the mutex is new.
inline constexpr DWORD ERROR_ALREADY_EXISTS = 183;
// The data did not fit; registry calls give this as their return value and put the needed size in
// the size argument.
inline constexpr DWORD ERROR_MORE_DATA = 234;
inline constexpr DWORD ERROR_TIMEOUT = 1460;
inline constexpr DWORD ERROR_INVALID_WINDOW_HANDLE = 1400;
inline constexpr DWORD ERROR_INVALID_HOOK_HANDLE = 1404;
inline constexpr DWORD ERROR_CANNOT_FIND_WND_CLASS = 1407;
inline constexpr DWORD ERROR_WINDOW_OF_OTHER_THREAD = 1408;
inline constexpr DWORD ERROR_HOTKEY_ALREADY_REGISTERED = 1409;
inline constexpr DWORD ERROR_CLASS_ALREADY_EXISTS = 1410;
inline constexpr DWORD ERROR_CLASS_DOES_NOT_EXIST = 1411;
inline constexpr DWORD ERROR_CLASS_HAS_WINDOWS = 1412;
inline constexpr DWORD ERROR_HOTKEY_NOT_REGISTERED = 1419;
inline constexpr DWORD ERROR_INVALID_THREAD_ID = 1444;
inline constexpr DWORD ERROR_NOT_FOUND = 1168;

// UI Automation identifiers.
inline constexpr int UIA_ValuePatternId = 10002;
inline constexpr int UIA_TextPatternId = 10014;
inline constexpr int UIA_TextEditPatternId = 10032;
inline constexpr int UIA_IsReadOnlyAttributeId = 40015;
inline constexpr int UIA_ButtonControlTypeId = 50000;
inline constexpr int UIA_EditControlTypeId = 50004;
inline constexpr int UIA_TextControlTypeId = 50020;
inline constexpr int UIA_DocumentControlTypeId = 50030;
inline constexpr int TextPatternRangeEndpoint_Start = 0;
inline constexpr int TextPatternRangeEndpoint_End = 1;
// Units grow from here to TextUnit_Line, so a larger number covers a wider stretch of text.
inline constexpr int TextUnit_Character = 0;
inline constexpr int TextUnit_Format = 1;
inline constexpr int TextUnit_Word = 2;
inline constexpr int TextUnit_Line = 3;

}  // namespace win32
