/*
 * Declares the Api implementation that talks to Windows itself, while callers work through the Api
 * base class. Signatures largely keep the Windows shape, though some hand back strings or smart
 * pointers instead of filling raw buffers. How failure shows depends on the family: window and
 * process calls return zero or null and set the last error, while registry, BCrypt and COM calls
 * return their status directly.
 */
#pragma once
// The native back end: every method forwards to the Windows function of the
// same name, so results, the calling thread's last error and message
// numbers are the system's own. Compiled only for Windows.
#include "windows/win32/api.h"

namespace win32 {

// Declares no data members, so it keeps no record of what was opened: the caller owns the handles
// it receives and must pair opening calls with their closing ones.
class NativeApi final : public Api {
 public:
  // Read it straight after the failing call, since a further Windows call on the same thread may
  // overwrite it.
  DWORD GetLastError() override;
  void SetLastError(DWORD code) override;
  DWORD GetCurrentThreadId() override;
  DWORD GetCurrentProcessId() override;
  HANDLE OpenProcess(DWORD access, BOOL inherit, DWORD pid) override;
  // On entry size is the buffer's capacity in UTF-16 units; on success it becomes the length
  // without the terminating null.
  BOOL QueryFullProcessImageNameW(HANDLE process, DWORD flags, LPWSTR buffer, DWORD* size) override;
  BOOL CloseHandle(HANDLE handle) override;
  // A result larger than size means the buffer was too small and gives the length needed.
  UINT GetSystemDirectoryW(LPWSTR buffer, UINT size) override;
  std::u16string FormatMessageW(DWORD code) override;
  HANDLE CreateMutexW(void* security, BOOL initial_owner, LPCWSTR name) override;
  HANDLE OpenMutexW(DWORD access, BOOL inherit, LPCWSTR name) override;
  // Success fills information with a process handle and a thread handle, and both need
  // CloseHandle.
  BOOL CreateProcessW(LPCWSTR application, LPCWSTR command_line, DWORD creation_flags,
                      LPCWSTR current_directory, PROCESS_INFORMATION* information) override;
  DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) override;
  BOOL GetExitCodeProcess(HANDLE process, DWORD* code) override;
  LONG RegOpenKeyExW(HKEY key, LPCWSTR subkey, DWORD options, DWORD access, HKEY* result) override;
  // The size counts bytes, not characters; null data asks only for the size needed.
  LONG RegQueryValueExW(HKEY key, LPCWSTR name, DWORD* type, BYTE* data, DWORD* size) override;
  LONG RegCloseKey(HKEY key) override;
  BOOL CryptProtectData(std::string_view data, LPCWSTR description, std::string_view entropy,
                        DWORD flags, std::string* out) override;
  // Succeeds only with the same entropy that was given to CryptProtectData.
  BOOL CryptUnprotectData(std::string_view data, std::string_view entropy, DWORD flags,
                          std::string* out) override;
  NTSTATUS BCryptOpenAlgorithmProvider(BCRYPT_ALG_HANDLE* algorithm, LPCWSTR id,
                                       LPCWSTR implementation, ULONG flags) override;
  NTSTATUS BCryptImportKeyPair(BCRYPT_ALG_HANDLE algorithm, BCRYPT_KEY_HANDLE import_key,
                               LPCWSTR blob_type, BCRYPT_KEY_HANDLE* key, const BYTE* blob,
                               ULONG blob_size, ULONG flags) override;
  // Takes the finished hash, not the message, and the padding details must name the algorithm that
  // made that hash.
  NTSTATUS BCryptVerifySignature(BCRYPT_KEY_HANDLE key, const void* padding_info, const BYTE* hash,
                                 ULONG hash_size, const BYTE* signature, ULONG signature_size,
                                 ULONG flags) override;
  // Keys go first, before the algorithm provider they were imported through is closed.
  NTSTATUS BCryptDestroyKey(BCRYPT_KEY_HANDLE key) override;
  NTSTATUS BCryptCloseAlgorithmProvider(BCRYPT_ALG_HANDLE algorithm, ULONG flags) override;
  HWND GetParent(HWND hwnd) override;
  HWND GetForegroundWindow() override;
  // Windows may refuse this for a process that does not hold the foreground, so the result
  // matters.
  BOOL SetForegroundWindow(HWND hwnd) override;
  BOOL IsWindow(HWND hwnd) override;
  // Returns the previous value, which may rightly be 0; clearing the last error beforehand is what
  // tells that from a failure.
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
  // Works only on the thread that created the window.
  BOOL DestroyWindow(HWND hwnd) override;
  HICON LoadIconW(HINSTANCE instance, ULONG_PTR name) override;
  HANDLE LoadImageW(HINSTANCE instance, LPCWSTR name, UINT type, int width, int height,
                    UINT flags) override;
  BOOL DestroyIcon(HICON icon) override;
  int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) override;
  // Returns 0 on failure or timeout; the receiver's own answer comes through result.
  LRESULT SendMessageTimeoutW(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT flags, UINT timeout,
                              ULONG_PTR* result) override;
  BOOL PostMessageW(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) override;
  BOOL PostThreadMessageW(DWORD thread, UINT msg, WPARAM wp, LPARAM lp) override;
  // Returns -1 on error, which counts as true, so a loop must test for > 0 and not merely for
  // nonzero.
  BOOL GetMessageW(MSG* msg, HWND hwnd, UINT first, UINT last) override;
  BOOL PeekMessageW(MSG* msg, HWND hwnd, UINT first, UINT last, UINT remove) override;
  BOOL TranslateMessage(const MSG* msg) override;
  LRESULT DispatchMessageW(const MSG* msg) override;
  SHORT GetAsyncKeyState(int vk) override;
  DWORD GetTickCount() override;
  BOOL GetLastInputInfo(LASTINPUTINFO* info) override;
  // Returns how many events were inserted, which can be fewer than count; size must be
  // sizeof(INPUT).
  UINT SendInput(UINT count, const INPUT* inputs, int size) override;
  // Low-level hooks are called on the installing thread, which therefore has to keep pumping
  // messages.
  HHOOK SetWindowsHookExW(int type, HOOKPROC proc, HINSTANCE module, DWORD thread) override;
  LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wp, LPARAM lp) override;
  BOOL UnhookWindowsHookEx(HHOOK hook) override;
  // With a null window the hotkey belongs to the calling thread, and WM_HOTKEY arrives in that
  // thread's queue.
  BOOL RegisterHotKey(HWND hwnd, int id, UINT modifiers, UINT vk) override;
  BOOL UnregisterHotKey(HWND hwnd, int id) override;
  BOOL GetGUIThreadInfo(DWORD thread, GUIINFO* info) override;
  BOOL AttachThreadInput(DWORD attach, DWORD attach_to, BOOL attach_flag) override;
  // Reaches only windows whose thread shares the caller's input queue, which is why
  // with_input_attached joins the threads first.
  HWND SetFocus(HWND hwnd) override;
  BOOL GetCursorPos(POINT* point) override;
  BOOL ClientToScreen(HWND hwnd, POINT* point) override;
  HMONITOR MonitorFromPoint(POINT point, DWORD flags) override;
  BOOL GetMonitorInfoW(HMONITOR monitor, MONITORINFO* info) override;
  HRESULT GetDpiForMonitor(HMONITOR monitor, int type, UINT* dpi_x, UINT* dpi_y) override;
  HIMC ImmGetContext(HWND hwnd) override;
  LONG ImmGetCompositionStringW(HIMC context, DWORD index, void* buffer,
                                DWORD buffer_size) override;
  // Gives back the context from ImmGetContext, with the same window.
  BOOL ImmReleaseContext(HWND hwnd, HIMC context) override;
  BOOL ImmSetCompositionFontW(HIMC context, LOGFONTW* font) override;
  HWND ImmGetDefaultIMEWnd(HWND hwnd) override;
  BOOL Shell_NotifyIconW(DWORD message, ICON* data) override;
  HRESULT SetCurrentProcessExplicitAppUserModelID(LPCWSTR id) override;
  // The returned handle is really a number: above 32 means success, anything lower is an error
  // code.
  HINSTANCE ShellExecuteW(HWND hwnd, LPCWSTR operation, LPCWSTR file, LPCWSTR parameters,
                          LPCWSTR directory, int show) override;
  HRESULT CoInitializeEx(void* reserved, DWORD flags) override;
  // Balances one successful CoInitializeEx on the same thread; COM objects have to be released
  // before the last one.
  void CoUninitialize() override;
  std::u16string BindUIAutomationTypeLibrary(LPCWSTR path) override;
  std::shared_ptr<IUIAutomation> CreateUIAutomation(AutomationClass which) override;
};

}  // namespace win32
