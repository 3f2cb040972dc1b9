#include "windows/desktop/native.h"

#include <cstdint>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <string>
#include <unordered_map>

#include "foundation/errors.h"
#include "foundation/platform/path_text.h"
#include "foundation/release_info.h"
#include "windows/desktop/win_error.h"
#include "windows/win32/api.h"
#include "windows/win32/wide.h"

namespace velmora::desktop_win32 {
namespace {

constexpr int PUMP_MS = 40;
constexpr win32::UINT TRAY_MESSAGE = win32::WM_APP + 1;
constexpr win32::UINT TRAY_FLAGS = win32::NIF_MESSAGE | win32::NIF_ICON | win32::NIF_TIP;
constexpr const char16_t* DEFAULT_TIP = u"벨모라 · 클릭하여 설정";

// The live instances by window, for the one window procedure they share.
std::mutex& windows_guard() {
  static std::mutex mutex;
  return mutex;
}
std::unordered_map<win32::HWND, Native*>& windows() {
  static std::unordered_map<win32::HWND, Native*> map;
  return map;
}
// The instance whose window is being created on this thread: messages sent
// during CreateWindowExW arrive before its handle is known.
thread_local Native* creating = nullptr;

win32::LRESULT window_proc(win32::HWND hwnd, win32::UINT msg, win32::WPARAM wp, win32::LPARAM lp) {
  Native* native = nullptr;
  {
    std::lock_guard lock(windows_guard());
    const auto found = windows().find(hwnd);
    if (found != windows().end()) native = found->second;
  }
  if (native == nullptr) native = creating;
  if (native == nullptr) return win32::api().DefWindowProcW(hwnd, msg, wp, lp);
  return native->dispatch(hwnd, msg, wp, lp);
}

// Copies text into a fixed tray field of `size` units with its terminating
// zero, cut in UTF-16 units without splitting a surrogate pair.
template <std::size_t size>
void put_text(win32::WCHAR (&field)[size], std::string_view text) {
  std::u16string units = win32::widen(text);
  std::size_t length = std::min(units.size(), size - 1);
  if (length > 0 && length < units.size() && units[length - 1] >= 0xD800 &&
      units[length - 1] <= 0xDBFF)
    --length;
  std::fill(std::begin(field), std::end(field), u'\0');
  std::copy_n(units.begin(), length, field);
}

std::string describe(const std::exception& error) {
  if (const auto* known = dynamic_cast<const Error*>(&error)) return known->describe();
  return std::string("Error: ") + error.what();
}

}  // namespace

Native::Native(TimerHost& root, HotkeyHandler on_hotkey, SettingsHandler on_settings,
               ErrorReporter report)
    : root_(root),
      on_hotkey_(std::move(on_hotkey)),
      on_settings_(std::move(on_settings)),
      report_(std::move(report)) {
  auto& api = win32::api();
  taskbar_message_ = api.RegisterWindowMessageW(u"TaskbarCreated");

  classname_ =
      u"VelmoraMessages" + win32::widen(std::to_string(reinterpret_cast<std::uintptr_t>(this)));
  windowclass_.proc = &window_proc;
  windowclass_.name = classname_.c_str();
  if (api.RegisterClassW(&windowclass_) == 0) throw windows_error(api.GetLastError());

  // A top-level window (no parent), never shown: "TaskbarCreated" is
  // broadcast to top-level windows only, so it cannot be message-only.
  {
    struct Creating {
      explicit Creating(Native* native) { creating = native; }
      ~Creating() { creating = nullptr; }
    } mark(this);
    hwnd_ = api.CreateWindowExW(0, classname_.c_str(), u"", 0, 0, 0, 0, 0, nullptr, nullptr,
                                nullptr, nullptr);
  }
  if (hwnd_ == nullptr) {
    const win32::DWORD code = api.GetLastError();
    api.UnregisterClassW(classname_.c_str(), nullptr);
    throw windows_error(code);
  }
  {
    std::lock_guard lock(windows_guard());
    windows()[hwnd_] = this;
  }
  // From here on the window, its class and the map entry exist: a failure
  // of any later step releases them again before it leaves the constructor.
  try {
    modes_.set_window(hwnd_);

    const std::filesystem::path icon_file = release_info::icon();
    std::error_code ignored;
    if (std::filesystem::exists(icon_file, ignored))
      app_icon_ = static_cast<win32::HICON>(
          api.LoadImageW(nullptr, win32::widen(platform::path_text(icon_file)).c_str(),
                         win32::IMAGE_ICON, 0, 0, win32::LR_LOADFROMFILE | win32::LR_DEFAULTSIZE));

    icon_.cbSize = sizeof(icon_);
    icon_.hWnd = hwnd_;
    icon_.uID = 1;
    icon_.uFlags = TRAY_FLAGS;
    icon_.uCallbackMessage = TRAY_MESSAGE;
    icon_.hIcon = app_icon_ != nullptr ? app_icon_ : api.LoadIconW(nullptr, win32::IDI_APPLICATION);
    put_text(icon_.szTip, win32::narrow(DEFAULT_TIP));
    tray_ok_ = api.Shell_NotifyIconW(win32::NIM_ADD, &icon_) != 0;
    schedule();
  } catch (...) {
    close();
    throw;
  }
}

Native::~Native() {
  close();
}

win32::LRESULT Native::dispatch(win32::HWND hwnd, win32::UINT msg, win32::WPARAM wp,
                                win32::LPARAM lp) {
  auto& api = win32::api();
  if (msg == win32::WM_HOTKEY) {
    if (capture_suspended_) return 0;  // the key press has no effect
    const auto mode = modes_.role(static_cast<int>(wp));
    if (mode) {
      events_.push(ModeEvent{api.GetForegroundWindow(), *mode});
      return 0;
    }
    if (wp == static_cast<win32::WPARAM>(modes_.active_id())) {
      events_.push(HotkeyEvent{api.GetForegroundWindow()});
      return 0;
    }
  } else if (msg == TRAY_MESSAGE && (lp == win32::WM_LBUTTONUP || lp == win32::WM_RBUTTONUP ||
                                     lp == win32::NIN_BALLOONUSERCLICK)) {
    events_.push(SettingsEvent{});
    return 0;
  } else if (msg == taskbar_message_ && taskbar_message_ != 0) {
    // The shell started again; icon_ holds the latest tooltip.
    tray_ok_ = api.Shell_NotifyIconW(win32::NIM_ADD, &icon_) != 0;
  }
  return api.DefWindowProcW(hwnd, msg, wp, lp);
}

void Native::schedule() {
  std::weak_ptr<int> life = life_;
  root_.after(PUMP_MS, [this, life] {
    if (!life.expired()) poll();
  });
}

void Native::poll() {
  if (!running_) return;
  try {
    modes_.poll();
  } catch (const std::exception& error) {
    report(describe(error));
  }
  // A handler's escaped error is reported and the pump goes on: one failure
  // must not silence every later hotkey and tray click.
  while (running_) {
    std::optional<NativeEvent> event = events_.pop();
    if (!event) break;
    try {
      handle(*event);
    } catch (const std::exception& error) {
      report(describe(error));
    } catch (...) {
      report("Error: unknown failure in a hotkey or tray handler");
    }
  }
  if (running_) schedule();
}

void Native::handle(const NativeEvent& event) {
  if (const auto* mode = std::get_if<ModeEvent>(&event)) {
    if (on_hotkey_) on_hotkey_(mode->target, mode->role);
  } else if (const auto* hotkey = std::get_if<HotkeyEvent>(&event)) {
    if (on_hotkey_) on_hotkey_(hotkey->target, std::nullopt);
  } else if (on_settings_) {
    on_settings_();
  }
}

void Native::report(const std::string& description) {
  if (report_) {
    try {
      report_(description);
      return;
    } catch (...) {
      // fall back to the error stream
    }
  }
  std::cerr << description << '\n';
}

void Native::tooltip(std::string_view text) {
  put_text(icon_.szTip, text);
  icon_.uFlags = TRAY_FLAGS;
  win32::api().Shell_NotifyIconW(win32::NIM_MODIFY, &icon_);
}

void Native::notify(std::string_view title, std::string_view message) {
  icon_.uFlags = win32::NIF_INFO;
  put_text(icon_.szInfoTitle, title);
  put_text(icon_.szInfo, message);
  icon_.dwInfoFlags = win32::NIIF_INFO;
  win32::api().Shell_NotifyIconW(win32::NIM_MODIFY, &icon_);
  // Later calls do not carry NIF_INFO, so the balloon never shows again.
  icon_.uFlags = TRAY_FLAGS;
}

void Native::bind(const Json& value) {
  modes_.bind(value);
}

void Native::bind_modes(const Json& physician, const Json& pharmacist) {
  modes_.bind_modes(physician, pharmacist);
}

void Native::suspend_shortcuts(bool suspended) {
  capture_suspended_ = suspended;
  events_.remove_hotkeys();
  modes_.suspend(suspended);
}

void Native::close() {
  if (closed_) return;
  closed_ = true;
  running_ = false;
  life_.reset();
  auto& api = win32::api();
  modes_.close();  // the fallback hook, then every mode id and the main id
  api.Shell_NotifyIconW(win32::NIM_DELETE, &icon_);
  if (app_icon_ != nullptr) api.DestroyIcon(app_icon_);  // never the shared system icon
  api.DestroyWindow(hwnd_);
  {
    std::lock_guard lock(windows_guard());
    windows().erase(hwnd_);
  }
  api.UnregisterClassW(classname_.c_str(), nullptr);
  events_.clear();
}

}  // namespace velmora::desktop_win32
