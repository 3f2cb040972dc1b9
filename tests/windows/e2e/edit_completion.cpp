// End-to-end check of inline completion in another program's classic edit
// control, for a running Velmora on Windows (or under Wine): opens a window
// with an EDIT control, types a prefix as Unicode keys, waits for the
// candidate popup, checks that it is topmost and left inactive, presses Down
// and Enter, and compares the edit's text with the expected term.
//
//   velmora-e2e-edit PREFIX EXPECTED POPUP-CLASS [SECONDS]
//   velmora-e2e-edit --uia-probe
//
// PREFIX and EXPECTED may write characters as \uXXXX, so that they pass
// through a command line in any locale. POPUP-CLASS is the popup's window
// class; a trailing "*" matches a prefix.
// SECONDS bounds the wait for the popup (default 30). Exit codes: 0 the edit
// holds EXPECTED; 1 it holds something else; 2 wrong arguments; 3 the typed
// prefix never reached the edit; 4 no popup appeared; 5 the popup was not
// topmost or took the activation; 6 the test window could not be made.
//
// --uia-probe asks UI Automation what the program's text target needs of a
// classic edit control: with its own edit control focused, the focused
// element must be that control, its class name must read "Edit", and it
// must offer a value or a text pattern. It prints one line, "UI Automation
// serves the text target: ..." (exit 0) or "UI Automation cannot serve the
// text target: " and the first need that failed (exit 7).
#include <windows.h>
// After windows.h, which they need.
#include <objbase.h>
#include <shellapi.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cwctype>
#include <string>
#include <thread>
#include <vector>

#include "windows/win32/native/uia_com.h"

namespace {

constexpr wchar_t kClass[] = L"VelmoraE2EEdit";

HWND g_main = nullptr;
HWND g_edit = nullptr;

// "\\uXXXX" (four hexadecimal digits) becomes that UTF-16 unit.
std::wstring unescape(const std::wstring& text) {
  std::wstring out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == L'\\' && i + 5 < text.size() && text[i + 1] == L'u' &&
        std::all_of(text.begin() + i + 2, text.begin() + i + 6,
                    [](wchar_t c) { return iswxdigit(c) != 0; })) {
      out += static_cast<wchar_t>(std::stoul(text.substr(i + 2, 4), nullptr, 16));
      i += 5;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string utf8(const std::wstring& text) {
  if (text.empty()) return {};
  int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                 nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                      nullptr, nullptr);
  return out;
}

void say(const std::wstring& line) {
  std::string bytes = utf8(line) + "\n";
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  std::fflush(stdout);
}

LRESULT CALLBACK window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_SIZE:
      if (g_edit != nullptr) MoveWindow(g_edit, 8, 8, LOWORD(lparam) - 16, 28, TRUE);
      return 0;
    case WM_SETFOCUS:
      if (g_edit != nullptr) SetFocus(g_edit);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(hwnd, message, wparam, lparam);
  }
}

// Dispatches this thread's messages for up to ms milliseconds, or until done
// answers true; returns done's last answer.
template <typename Done>
bool pump_until(DWORD ms, Done done) {
  const ULONGLONG end = GetTickCount64() + ms;
  for (;;) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    if (done()) return true;
    const ULONGLONG now = GetTickCount64();
    if (now >= end) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE,
                              static_cast<DWORD>(std::min<ULONGLONG>(end - now, 50)), QS_ALLINPUT);
  }
}

void pump_for(DWORD ms) {
  pump_until(ms, [] { return false; });
}

std::wstring edit_text() {
  const int length = GetWindowTextLengthW(g_edit);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(g_edit, text.data(), length + 1)));
  return text;
}

bool send_inputs(std::vector<INPUT>& inputs) {
  return SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT)) == inputs.size();
}

// Each UTF-16 unit as a Unicode key press and release (VK_PACKET).
bool type_text(const std::wstring& text) {
  std::vector<INPUT> inputs;
  for (wchar_t unit : text)
    for (DWORD up : {DWORD{0}, DWORD{KEYEVENTF_KEYUP}}) {
      INPUT input{};
      input.type = INPUT_KEYBOARD;
      input.ki.wScan = unit;
      input.ki.dwFlags = KEYEVENTF_UNICODE | up;
      inputs.push_back(input);
    }
  return send_inputs(inputs);
}

bool press(WORD vk) {
  std::vector<INPUT> inputs(2);
  for (INPUT& input : inputs) {
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = vk;
  }
  inputs[1].ki.dwFlags = KEYEVENTF_KEYUP;
  return send_inputs(inputs);
}

struct PopupSearch {
  std::wstring wanted;
  HWND found = nullptr;
};

bool class_matches(const std::wstring& wanted, const std::wstring& name) {
  if (!wanted.empty() && wanted.back() == L'*')
    return name.compare(0, wanted.size() - 1, wanted, 0, wanted.size() - 1) == 0;
  return name == wanted;
}

// A visible top-level window of the wanted class in another process.
BOOL CALLBACK find_popup(HWND hwnd, LPARAM lparam) {
  auto* search = reinterpret_cast<PopupSearch*>(lparam);
  wchar_t name[256] = {};
  GetClassNameW(hwnd, name, 256);
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  if (pid != GetCurrentProcessId() && IsWindowVisible(hwnd) &&
      class_matches(search->wanted, name)) {
    search->found = hwnd;
    return FALSE;
  }
  return TRUE;
}

HWND popup_of_class(const std::wstring& wanted) {
  PopupSearch search{wanted};
  EnumWindows(find_popup, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The test window with its edit control, shown, in front and focused.
bool make_window() {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSW window_class{};
  window_class.lpfnWndProc = window_proc;
  window_class.hInstance = instance;
  window_class.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  window_class.lpszClassName = kClass;
  RegisterClassW(&window_class);
  g_main = CreateWindowExW(0, kClass, L"Velmora end-to-end edit", WS_OVERLAPPEDWINDOW, 100, 100,
                           480, 120, nullptr, nullptr, instance, nullptr);
  g_edit = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"",
                           WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, 8, 8, 440, 28,
                           g_main, nullptr, instance, nullptr);
  if (g_main == nullptr || g_edit == nullptr) {
    say(L"could not create the test window (error " + std::to_wstring(GetLastError()) + L")");
    return false;
  }
  ShowWindow(g_main, SW_SHOWNORMAL);
  UpdateWindow(g_main);
  SetForegroundWindow(g_main);
  SetFocus(g_edit);
  pump_for(500);
  return true;
}

int run(const std::wstring& prefix, const std::wstring& expected, const std::wstring& popup_class,
        DWORD seconds) {
  if (!make_window()) return 6;
  if (!type_text(prefix) || !pump_until(5000, [&] { return edit_text() == prefix; })) {
    say(L"the typed prefix did not reach the edit control; it holds \"" + edit_text() + L"\"");
    return 3;
  }
  HWND popup = nullptr;
  if (!pump_until(seconds * 1000,
                  [&] { return (popup = popup_of_class(popup_class)) != nullptr; })) {
    say(L"no candidate popup of class " + popup_class + L" appeared within " +
        std::to_wstring(seconds) + L" s after typing \"" + prefix + L"\"");
    return 4;
  }
  const bool topmost = (GetWindowLongPtrW(popup, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
  const bool kept_focus = GetForegroundWindow() == g_main && GetFocus() == g_edit;
  if (!topmost || !kept_focus) {
    say(std::wstring(L"the candidate popup is ") + (topmost ? L"" : L"not topmost ") +
        (kept_focus ? L"" : L"and took the activation from the edit control"));
    return 5;
  }
  press(VK_DOWN);
  pump_for(300);
  press(VK_RETURN);
  pump_until(5000, [&] { return edit_text() == expected; });
  const std::wstring text = edit_text();
  say(L"edit text: " + text);
  DestroyWindow(g_main);
  return text == expected ? 0 : 1;
}

std::wstring hex(HRESULT hresult) {
  wchar_t text[16];
  std::swprintf(text, 16, L"0x%08lX", static_cast<unsigned long>(hresult));
  return text;
}

// Releases a COM reference when it goes.
template <class T>
struct Held {
  T* pointer = nullptr;
  ~Held() {
    if (pointer != nullptr) pointer->Release();
  }
  void** out() { return reinterpret_cast<void**>(&pointer); }
};

// {e22ad333-b25f-460c-83d0-0581107395c9}: Windows 8's class, then the first one.
constexpr GUID kCUIAutomation8 = {
    0xe22ad333, 0xb25f, 0x460c, {0x83, 0xd0, 0x05, 0x81, 0x10, 0x73, 0x95, 0xc9}};
constexpr int kValuePattern = 10002;
constexpr int kTextPattern = 10014;

// The first need of the text target that UI Automation does not meet for
// g_edit, or "" with what it found in found.
std::wstring uia_shortfall(std::wstring& found) {
  namespace com = win32::com;
  Held<com::IUIAutomation> automation;
  HRESULT modern = CoCreateInstance(kCUIAutomation8, nullptr, CLSCTX_INPROC_SERVER,
                                    com::IID_IUIAutomation, automation.out());
  if (FAILED(modern)) {
    HRESULT first = CoCreateInstance(com::CLSID_CUIAutomation, nullptr, CLSCTX_INPROC_SERVER,
                                     com::IID_IUIAutomation, automation.out());
    if (FAILED(first))
      return L"no UI Automation object (CUIAutomation8 " + hex(modern) + L", CUIAutomation " +
             hex(first) + L")";
  }
  Held<com::IUIAutomationElement> focused;
  HRESULT hr = automation.pointer->GetFocusedElement(&focused.pointer);
  if (FAILED(hr) || focused.pointer == nullptr)
    return L"no focused element (GetFocusedElement " + hex(hr) + L")";

  // The text target takes the control's window from the element; the
  // insertion compares elements.
  com::UIA_HWND window = nullptr;
  HRESULT by_handle = focused.pointer->get_CurrentNativeWindowHandle(&window);
  if (SUCCEEDED(by_handle) && window != g_edit) {
    wchar_t name[64] = L"";
    GetClassNameW(static_cast<HWND>(window), name, 64);
    return std::wstring(L"the focused element is not the edit control but ") +
           (window == nullptr ? L"an element without a window"
                              : std::wstring(L"a window of class \"") + name + L"\"");
  }
  if (FAILED(by_handle)) {
    Held<com::IUIAutomationElement> edit;
    BOOL same = FALSE;
    HRESULT from = automation.pointer->ElementFromHandle(g_edit, &edit.pointer);
    HRESULT compared =
        SUCCEEDED(from) && edit.pointer != nullptr
            ? automation.pointer->CompareElements(focused.pointer, edit.pointer, &same)
            : from;
    if (FAILED(compared))
      return L"cannot tell whether the focused element is the edit control "
             L"(CurrentNativeWindowHandle " +
             hex(by_handle) + L", CompareElements " + hex(compared) + L")";
    if (!same) return L"the focused element is not the edit control";
  }

  BSTR name = nullptr;
  hr = focused.pointer->get_CurrentClassName(&name);
  const std::wstring class_name = name != nullptr ? std::wstring(name, SysStringLen(name)) : L"";
  SysFreeString(name);
  if (FAILED(hr)) return L"the focused element's class name does not read (" + hex(hr) + L")";
  if (lstrcmpiW(class_name.c_str(), L"Edit") != 0)
    return L"the focused element's class name reads \"" + class_name + L"\", not \"Edit\"";

  for (int pattern : {kValuePattern, kTextPattern}) {
    Held<::IUnknown> object;
    if (SUCCEEDED(focused.pointer->GetCurrentPattern(pattern, &object.pointer)) &&
        object.pointer != nullptr) {
      found = std::wstring(L"the focused element is the edit control, its class name reads \"") +
              class_name + L"\", it has a " + (pattern == kValuePattern ? L"value" : L"text") +
              L" pattern";
      return L"";
    }
  }
  return L"the edit control has neither a value nor a text pattern";
}

int probe() {
  if (!make_window()) return 6;
  // UI Automation asks the window's thread, so the questions go from
  // another thread while this one answers.
  std::wstring shortfall;
  std::wstring found;
  std::atomic<bool> done{false};
  std::thread asker([&] {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    shortfall = uia_shortfall(found);
    CoUninitialize();
    done = true;
  });
  if (!pump_until(60000, [&] { return done.load(); })) {
    asker.detach();  // the process ends with it
    say(L"UI Automation cannot serve the text target: it did not answer within 60 s");
    return 7;
  }
  asker.join();
  DestroyWindow(g_main);
  if (!shortfall.empty()) {
    say(L"UI Automation cannot serve the text target: " + shortfall);
    return 7;
  }
  say(L"UI Automation serves the text target: " + found);
  return 0;
}

}  // namespace

int main() {
  // The arguments in UTF-16, whatever the code page: the prefix is Korean.
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argv != nullptr && argc == 2 && std::wstring(argv[1]) == L"--uia-probe") {
    LocalFree(argv);
    return probe();
  }
  if (argv == nullptr || argc < 4 || argc > 5) {
    say(L"usage: velmora-e2e-edit PREFIX EXPECTED POPUP-CLASS [SECONDS]\n"
        L"       velmora-e2e-edit --uia-probe");
    return 2;
  }
  DWORD seconds = 30;
  if (argc == 5) {
    wchar_t* end = nullptr;
    unsigned long value = wcstoul(argv[4], &end, 10);
    if (end == argv[4] || *end != L'\0' || value == 0 || value > 3600) {
      say(L"SECONDS must be a whole number from 1 to 3600");
      return 2;
    }
    seconds = static_cast<DWORD>(value);
  }
  const int code = run(unescape(argv[1]), unescape(argv[2]), argv[3], seconds);
  LocalFree(argv);
  return code;
}
