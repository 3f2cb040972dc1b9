#pragma once
// The platform facade: exactly the Win32, UI Automation, DPAPI, CNG, registry
// and process functions the program calls, under their Win32 names and with
// their semantics (results, per-thread GetLastError, message numbers). Code
// above this layer never talks to the platform any other way.
//
// Differences from the C declarations are limited to C++ conveniences that a
// native back end forwards in one line: UTF-16 text is char16_t, DPAPI takes
// and returns byte strings instead of DATA_BLOB/LocalFree, UI Automation
// objects are shared pointers that throw ComError on a failed HRESULT.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "windows/win32/constants.h"
#include "windows/win32/types.h"
#include "windows/win32/uia.h"

namespace win32 {

class Api {
 public:
  virtual ~Api() = default;

  // --- kernel32: errors, threads, processes ---------------------------------
  // The calling thread's last-error value, set by the calls below as Windows
  // sets it; another thread's calls never change it.
  virtual DWORD GetLastError() = 0;
  virtual void SetLastError(DWORD code) = 0;
  virtual DWORD GetCurrentThreadId() = 0;
  virtual DWORD GetCurrentProcessId() = 0;
  // Null (with the last error) when the process cannot be opened.
  virtual HANDLE OpenProcess(DWORD access, BOOL inherit, DWORD pid) = 0;
  // size holds the buffer's size in units and receives the length written.
  virtual BOOL QueryFullProcessImageNameW(HANDLE process, DWORD flags, LPWSTR buffer,
                                          DWORD* size) = 0;
  virtual BOOL CloseHandle(HANDLE handle) = 0;
  // Length written (without NUL); the needed size when the buffer is small.
  virtual UINT GetSystemDirectoryW(LPWSTR buffer, UINT size) = 0;
  // The system's text for an error code (FORMAT_MESSAGE_FROM_SYSTEM).
  virtual std::u16string FormatMessageW(DWORD code) = 0;

  // Named mutexes. CreateMutexW sets ERROR_ALREADY_EXISTS (183) when the name
  // existed; OpenMutexW fails with ERROR_FILE_NOT_FOUND (2) when it does not.
  // A name exists while any process holds a handle to it.
  virtual HANDLE CreateMutexW(void* security, BOOL initial_owner, LPCWSTR name) = 0;
  virtual HANDLE OpenMutexW(DWORD access, BOOL inherit, LPCWSTR name) = 0;

  // Process start (the arguments of CreateProcessW the program uses; the
  // command line follows the Windows quoting rules, see command_line()),
  // waiting and the exit code (STILL_ACTIVE while running).
  virtual BOOL CreateProcessW(LPCWSTR application, LPCWSTR command_line, DWORD creation_flags,
                              LPCWSTR current_directory, PROCESS_INFORMATION* information) = 0;
  virtual DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) = 0;
  virtual BOOL GetExitCodeProcess(HANDLE process, DWORD* code) = 0;

  // --- advapi32: registry (results are error codes, not the last error) -----
  virtual LONG RegOpenKeyExW(HKEY key, LPCWSTR subkey, DWORD options, DWORD access,
                             HKEY* result) = 0;
  // data may be null to ask for the size; size is in bytes.
  virtual LONG RegQueryValueExW(HKEY key, LPCWSTR name, DWORD* type, BYTE* data, DWORD* size) = 0;
  virtual LONG RegCloseKey(HKEY key) = 0;

  // --- crypt32: data protection for the current user -------------------------
  virtual BOOL CryptProtectData(std::string_view data, LPCWSTR description,
                                std::string_view entropy, DWORD flags, std::string* out) = 0;
  virtual BOOL CryptUnprotectData(std::string_view data, std::string_view entropy, DWORD flags,
                                  std::string* out) = 0;

  // --- bcrypt: RSA signature verification (results are NTSTATUS) ------------
  virtual NTSTATUS BCryptOpenAlgorithmProvider(BCRYPT_ALG_HANDLE* algorithm, LPCWSTR id,
                                               LPCWSTR implementation, ULONG flags) = 0;
  virtual NTSTATUS BCryptImportKeyPair(BCRYPT_ALG_HANDLE algorithm, BCRYPT_KEY_HANDLE import_key,
                                       LPCWSTR blob_type, BCRYPT_KEY_HANDLE* key, const BYTE* blob,
                                       ULONG blob_size, ULONG flags) = 0;
  virtual NTSTATUS BCryptVerifySignature(BCRYPT_KEY_HANDLE key, const void* padding_info,
                                         const BYTE* hash, ULONG hash_size, const BYTE* signature,
                                         ULONG signature_size, ULONG flags) = 0;
  virtual NTSTATUS BCryptDestroyKey(BCRYPT_KEY_HANDLE key) = 0;
  virtual NTSTATUS BCryptCloseAlgorithmProvider(BCRYPT_ALG_HANDLE algorithm, ULONG flags) = 0;

  // --- user32: windows -------------------------------------------------------
  virtual HWND GetParent(HWND hwnd) = 0;
  virtual HWND GetForegroundWindow() = 0;
  virtual BOOL SetForegroundWindow(HWND hwnd) = 0;
  virtual BOOL IsWindow(HWND hwnd) = 0;
  virtual LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) = 0;
  virtual LONG_PTR GetWindowLongPtrW(HWND hwnd, int index) = 0;
  virtual LONG GetWindowLongW(HWND hwnd, int index) = 0;
  virtual BOOL SetWindowPos(HWND hwnd, HWND insert_after, int x, int y, int width, int height,
                            UINT flags) = 0;
  virtual BOOL ShowWindow(HWND hwnd, int command) = 0;
  virtual DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* pid) = 0;
  virtual UINT RegisterWindowMessageW(LPCWSTR name) = 0;
  virtual ATOM RegisterClassW(const WINDOWCLASS* window_class) = 0;
  virtual BOOL UnregisterClassW(LPCWSTR name, HINSTANCE instance) = 0;
  virtual HWND CreateWindowExW(DWORD ex_style, LPCWSTR class_name, LPCWSTR window_name, DWORD style,
                               int x, int y, int width, int height, HWND parent, HMENU menu,
                               HINSTANCE instance, void* param) = 0;
  virtual LRESULT DefWindowProcW(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) = 0;
  virtual BOOL DestroyWindow(HWND hwnd) = 0;
  // name is a resource number or a pointer to a name, as in the C call.
  virtual HICON LoadIconW(HINSTANCE instance, ULONG_PTR name) = 0;
  virtual HANDLE LoadImageW(HINSTANCE instance, LPCWSTR name, UINT type, int width, int height,
                            UINT flags) = 0;
  virtual BOOL DestroyIcon(HICON icon) = 0;
  virtual int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) = 0;

  // --- user32: messages --------------------------------------------------------
  virtual LRESULT SendMessageTimeoutW(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT flags,
                                      UINT timeout, ULONG_PTR* result) = 0;
  virtual BOOL PostMessageW(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) = 0;
  virtual BOOL PostThreadMessageW(DWORD thread, UINT msg, WPARAM wp, LPARAM lp) = 0;
  // > 0 for a message, 0 for WM_QUIT, -1 on error.
  virtual BOOL GetMessageW(MSG* msg, HWND hwnd, UINT first, UINT last) = 0;
  virtual BOOL PeekMessageW(MSG* msg, HWND hwnd, UINT first, UINT last, UINT remove) = 0;
  virtual BOOL TranslateMessage(const MSG* msg) = 0;
  virtual LRESULT DispatchMessageW(const MSG* msg) = 0;
  // Not a Win32 function: from now on `posted` runs (on the posting thread,
  // so it must only hand the news on) whenever a message or a sent call is
  // queued for `thread`; an empty function ends it, and once that returns no
  // earlier function runs any more. For an event loop that does not itself
  // wait on the thread's queue. FALSE when the back end cannot tell: on
  // Windows the event loop waits on the thread's queue itself.
  virtual BOOL NotifyQueuePosted(DWORD thread, std::function<void()> posted);

  // --- user32: keyboard, focus, input ------------------------------------------
  virtual SHORT GetAsyncKeyState(int vk) = 0;
  // Milliseconds since the system started (wraps after 49.7 days).
  virtual DWORD GetTickCount() = 0;
  // The tick of the session's last input event.
  virtual BOOL GetLastInputInfo(LASTINPUTINFO* info) = 0;
  virtual UINT SendInput(UINT count, const INPUT* inputs, int size) = 0;
  virtual HHOOK SetWindowsHookExW(int type, HOOKPROC proc, HINSTANCE module, DWORD thread) = 0;
  virtual LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wp, LPARAM lp) = 0;
  virtual BOOL UnhookWindowsHookEx(HHOOK hook) = 0;
  virtual BOOL RegisterHotKey(HWND hwnd, int id, UINT modifiers, UINT vk) = 0;
  virtual BOOL UnregisterHotKey(HWND hwnd, int id) = 0;
  virtual BOOL GetGUIThreadInfo(DWORD thread, GUIINFO* info) = 0;
  virtual BOOL AttachThreadInput(DWORD attach, DWORD attach_to, BOOL attach_flag) = 0;
  virtual HWND SetFocus(HWND hwnd) = 0;
  virtual BOOL GetCursorPos(POINT* point) = 0;
  virtual BOOL ClientToScreen(HWND hwnd, POINT* point) = 0;

  // --- user32 / shcore: monitors ------------------------------------------------
  virtual HMONITOR MonitorFromPoint(POINT point, DWORD flags) = 0;
  // info->size must be the size of MONITORINFO or MONITORINFOEX.
  virtual BOOL GetMonitorInfoW(HMONITOR monitor, MONITORINFO* info) = 0;
  // S_OK on success; any other result leaves the caller at 96 dpi.
  virtual HRESULT GetDpiForMonitor(HMONITOR monitor, int type, UINT* dpi_x, UINT* dpi_y) = 0;

  // --- imm32 ---------------------------------------------------------------------
  virtual HIMC ImmGetContext(HWND hwnd) = 0;
  // Byte length of the asked string (0 when none); buffer may be null.
  virtual LONG ImmGetCompositionStringW(HIMC context, DWORD index, void* buffer,
                                        DWORD buffer_size) = 0;
  virtual BOOL ImmReleaseContext(HWND hwnd, HIMC context) = 0;
  // The font the input method draws its composition in for that context.
  virtual BOOL ImmSetCompositionFontW(HIMC context, LOGFONTW* font) = 0;
  // The default IME window of hwnd's thread; unlike an input context it can
  // be asked from another process (WM_IME_CONTROL through SendMessageTimeoutW).
  virtual HWND ImmGetDefaultIMEWnd(HWND hwnd) = 0;

  // --- shell32 -------------------------------------------------------------------
  virtual BOOL Shell_NotifyIconW(DWORD message, ICON* data) = 0;
  virtual HRESULT SetCurrentProcessExplicitAppUserModelID(LPCWSTR id) = 0;
  // Hands `file` (an address, for the default browser) to the shell; a
  // result above 32 means it was started, 32 or below is the shell's error.
  virtual HINSTANCE ShellExecuteW(HWND hwnd, LPCWSTR operation, LPCWSTR file, LPCWSTR parameters,
                                  LPCWSTR directory, int show) = 0;

  // --- COM ---------------------------------------------------------------------------
  // Per thread: S_OK the first time, S_FALSE again (each needs CoUninitialize),
  // RPC_E_CHANGED_MODE when the thread chose the other apartment.
  virtual HRESULT CoInitializeEx(void* reserved, DWORD flags) = 0;
  virtual void CoUninitialize() = 0;

  // --- UI Automation ---------------------------------------------------------------
  // Binds the client definitions from the type library at path (the full
  // path of UIAutomationCore.dll in the system directory) and returns where
  // the definitions live: a path whose last component is "<memory>" when they
  // were generated in memory. Throws ComError when binding fails.
  virtual std::u16string BindUIAutomationTypeLibrary(LPCWSTR path) = 0;
  // A new object of the class through IUIAutomation; it is an IUIAutomation2
  // (std::dynamic_pointer_cast, as QueryInterface) where the object offers
  // that. Throws ComError: REGDB_E_CLASSNOTREG when the class is not
  // registered, CO_E_NOTINITIALIZED when the calling thread has not
  // initialised COM.
  virtual std::shared_ptr<IUIAutomation> CreateUIAutomation(AutomationClass which) = 0;
};

// The back end in use: native on Windows; on other systems a process-wide
// simulated desktop made on first use. Tests install a fresh one with
// set_api(); a replaced back end stays alive until the process ends, so a
// thread still holding it never sees freed memory.
Api& api();
std::shared_ptr<Api> api_ptr();
void set_api(std::shared_ptr<Api> backend);

}  // namespace win32
