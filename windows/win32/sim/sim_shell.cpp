// The shell side of the simulated desktop: notification area, message
// boxes, monitors and the input method.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>

#include "windows/win32/constants.h"
#include "windows/win32/sim/sim_desktop.h"
#include "windows/win32/sim/state.h"
#include "windows/win32/wide.h"

namespace win32 {

using sim::failed;
using sim::last_error;

namespace {

// The HIMC of a window is derived from its handle, so nothing has to be freed.
HIMC context_of(HWND hwnd) {
  // Handles from new_handle lie 4 apart, so adding 2 lands on none of them, and the step can be
  // undone: window 0x104 gives context 0x106. A null window would give 2 rather than null, which
  // is why ImmGetContext turns unknown windows away first.
  return reinterpret_cast<HIMC>(reinterpret_cast<std::uintptr_t>(hwnd) + 2);
}

// Undoes context_of. A null context wraps round to a huge value, so callers also test the context
// itself for null.
HWND window_of(HIMC context) {
  return reinterpret_cast<HWND>(reinterpret_cast<std::uintptr_t>(context) - 2);
}

// Squared distance; a point may lie anywhere in the int range, so neither
// the differences nor their squares fit the int or long long range.
double distance(const RECT& r, POINT p) {
  // Converting before the subtraction makes the differences below doubles as well.
  const double x = p.x, y = p.y;
  // The right and bottom edges lie outside the rectangle. For 0 to 1920, x = 1919 gives 0, x =
  // 1920 gives 1 and x = -5 gives 5, so a total of zero means the point is inside.
  const double dx = x < r.left ? r.left - x : (x >= r.right ? x - r.right + 1 : 0);
  const double dy = y < r.top ? r.top - y : (y >= r.bottom ? y - r.bottom + 1 : 0);
  return dx * dx + dy * dy;
}

}  // namespace

// Tests run in a fixed order: an injected failure, the arguments, the shell, then the message
// itself. An earlier test decides the error the caller sees.
BOOL SimDesktop::Shell_NotifyIconW(DWORD message, ICON* data) {
  std::lock_guard lock(state_->mutex);
  TrayCall call;
  call.message = message;
  if (data != nullptr) call.data = *data;
  // Every return goes through here, so tray_calls also holds the refused calls, in call order and
  // with their results.
  auto record = [&](BOOL result) {
    call.result = result;
    state_->tray_calls.push_back(call);
    return result;
  };
  if (auto error = state_->enter("Shell_NotifyIconW")) {
    last_error() = *error;
    return record(0);
  }
  if (data == nullptr || data->cbSize != sizeof(ICON) || state_->window(data->hWnd) == nullptr) {
    last_error() = ERROR_INVALID_PARAMETER;
    return record(0);
  }
  if (!state_->shell_running) {
    last_error() = ERROR_TIMEOUT;
    return record(0);
  }
  // An icon is known by window and id together, so two windows may both use id 1.
  auto key = std::pair{data->hWnd, data->uID};
  auto found = state_->tray_icons.find(key);
  switch (message) {
    case NIM_ADD:
      // A second add for the same key is refused and leaves the stored icon and the last error as
      // they were.
      if (found != state_->tray_icons.end()) return record(0);
      state_->tray_icons[key] = *data;
      return record(1);
    case NIM_MODIFY: {
      if (found == state_->tray_icons.end()) return record(0);
      ICON& icon = found->second;
      // Only members whose flag is set are taken over; the others keep their earlier values, and
      // so does the stored uFlags.
      if ((data->uFlags & NIF_MESSAGE) != 0) icon.uCallbackMessage = data->uCallbackMessage;
      if ((data->uFlags & NIF_ICON) != 0) icon.hIcon = data->hIcon;
      if ((data->uFlags & NIF_TIP) != 0) std::memcpy(icon.szTip, data->szTip, sizeof icon.szTip);
      if ((data->uFlags & NIF_INFO) != 0) {
        std::memcpy(icon.szInfo, data->szInfo, sizeof icon.szInfo);
        std::memcpy(icon.szInfoTitle, data->szInfoTitle, sizeof icon.szInfoTitle);
        icon.dwInfoFlags = data->dwInfoFlags;
      }
      return record(1);
    }
    case NIM_DELETE:
      if (found == state_->tray_icons.end()) return record(0);
      state_->tray_icons.erase(found);
      return record(1);
    default:
      last_error() = ERROR_INVALID_PARAMETER;
      return record(0);
  }
}

// The call is counted, but an error queued with fail_next is used up without changing the result.
HRESULT SimDesktop::SetCurrentProcessExplicitAppUserModelID(LPCWSTR id) {
  std::lock_guard lock(state_->mutex);
  state_->enter("SetCurrentProcessExplicitAppUserModelID");
  return wide_length(id) == 0 ? E_INVALIDARG : S_OK;
}

// Nothing is launched: the file is only added to shell_opened, and the other arguments are
// ignored.
HINSTANCE SimDesktop::ShellExecuteW(HWND, LPCWSTR, LPCWSTR file, LPCWSTR, LPCWSTR, int) {
  std::lock_guard lock(state_->mutex);
  // The shell's own error numbers (2 file not found ... 32) come back as the result.
  constexpr std::uintptr_t no_association = 31;
  if (auto error = state_->enter("ShellExecuteW")) {
    last_error() = *error;
    return reinterpret_cast<HINSTANCE>(no_association);
  }
  if (wide_length(file) == 0) {
    last_error() = ERROR_FILE_NOT_FOUND;
    return reinterpret_cast<HINSTANCE>(std::uintptr_t{ERROR_FILE_NOT_FOUND});
  }
  state_->shell_opened.emplace_back(file);
  // ShellExecute reports success with a value above 32, so 42 reads as success, while 31 and 2
  // above read as errors.
  return reinterpret_cast<HINSTANCE>(std::uintptr_t{42});
}

std::vector<std::u16string> SimDesktop::shell_opened() {
  std::lock_guard lock(state_->mutex);
  return state_->shell_opened;
}

// The answer comes from the queue first, then from the callback, then defaults to IDOK. Each box
// is recorded before it is answered.
int SimDesktop::MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  MessageBoxCall call{owner, text == nullptr ? u"" : text, caption == nullptr ? u"" : caption,
                      type};
  std::function<int(const MessageBoxCall&)> answer;
  std::optional<int> queued;
  {
    std::lock_guard lock(state_->mutex);
    state_->enter("MessageBoxW");
    state_->message_boxes.push_back(call);
    // The callback is copied under the lock and called after it is released, so it may call back
    // into the desktop, and set_message_box_answer may replace the stored one meanwhile.
    answer = state_->message_box_answer;
    // One queued answer serves one box. After 6 and 7 are queued, the first box returns 6, the
    // second 7, and the third goes to the callback.
    if (!state_->message_box_answers.empty()) {
      queued = state_->message_box_answers.front();
      state_->message_box_answers.pop_front();
    }
  }
  // Nobody sees a box here; the text goes to the error stream instead.
  std::fprintf(stderr, "[%s] %s\n", narrow(call.caption).c_str(), narrow(call.text).c_str());
  if (queued) return *queued;
  return answer ? answer(call) : IDOK;
}

void SimDesktop::answer_next_message_box(int answer) {
  std::lock_guard lock(state_->mutex);
  state_->message_box_answers.push_back(answer);
}

// A monitor that contains the point wins whatever the flags say. The flags matter only for a point
// outside them all.
HMONITOR SimDesktop::MonitorFromPoint(POINT point, DWORD flags) {
  std::lock_guard lock(state_->mutex);
  const sim::Monitor* nearest = nullptr;
  double best = std::numeric_limits<double>::infinity();
  for (const auto& m : state_->monitors) {
    const double d = distance(m.monitor, point);
    if (d == 0) return m.handle;
    // The strict comparison lets the monitor added first win a tie. For a screen of 1920 by 1080
    // at the origin, the point (1930, 500) has distance 11 * 11 = 121.
    if (d < best) best = d, nearest = &m;
  }
  if (flags == MONITOR_DEFAULTTONEAREST && nearest != nullptr) return nearest->handle;
  if (flags == MONITOR_DEFAULTTOPRIMARY)
    for (const auto& m : state_->monitors)
      if (m.primary) return m.handle;
  return nullptr;
}

BOOL SimDesktop::GetMonitorInfoW(HMONITOR monitor, MONITORINFO* info) {
  std::lock_guard lock(state_->mutex);
  if (auto error = state_->enter("GetMonitorInfoW")) return failed<BOOL>(*error);
  // The caller must fill in size beforehand; it tells which of the two structures the pointer
  // refers to, and so whether the device name may be written.
  if (info == nullptr || (info->size != sizeof(MONITORINFO) && info->size != sizeof(MONITORINFOEX)))
    return failed<BOOL>(ERROR_INVALID_PARAMETER);
  for (const auto& m : state_->monitors) {
    if (m.handle != monitor) continue;
    info->monitor = m.monitor;
    info->work = m.work;
    info->flags = m.primary ? MONITORINFOF_PRIMARY : 0;
    if (info->size == sizeof(MONITORINFOEX)) {
      auto* ex = static_cast<MONITORINFOEX*>(info);
      // Clearing first leaves zeros behind a short name instead of the rest of an older one.
      std::fill(std::begin(ex->device), std::end(ex->device), u'\0');
      std::copy_n(m.device.begin(), std::min<std::size_t>(m.device.size(), 31), ex->device);
    }
    return 1;
  }
  return failed<BOOL>(1461);  // ERROR_INVALID_MONITOR_HANDLE
}

HRESULT SimDesktop::GetDpiForMonitor(HMONITOR monitor, int, UINT* dpi_x, UINT* dpi_y) {
  std::lock_guard lock(state_->mutex);
  state_->enter("GetDpiForMonitor");
  // Unlike an error from fail_next, this one stays in force until set_dpi_failure changes it.
  if (state_->dpi_failure) return *state_->dpi_failure;
  if (dpi_x == nullptr || dpi_y == nullptr) return E_INVALIDARG;
  for (const auto& m : state_->monitors)
    if (m.handle == monitor) {
      *dpi_x = *dpi_y = m.dpi;
      return S_OK;
    }
  return E_INVALIDARG;
}

HIMC SimDesktop::ImmGetContext(HWND hwnd) {
  std::lock_guard lock(state_->mutex);
  if (state_->enter("ImmGetContext")) return nullptr;
  sim::Window* w = state_->window(hwnd);
  if (w == nullptr) return nullptr;
  // An input context belongs to its process: another process gets none.
  if (w->pid != GetCurrentProcessId()) return nullptr;
  // Every window of this process has the thread's default context unless a
  // field was built without one.
  if (w->field && !w->field->options.input_context) return nullptr;
  return context_of(hwnd);
}

// Lengths are in bytes without a terminator, so a composition of two UTF-16 units reports 4.
// Negative results are errors; zero means there is no composition text.
LONG SimDesktop::ImmGetCompositionStringW(HIMC context, DWORD index, void* buffer,
                                          DWORD buffer_size) {
  std::lock_guard lock(state_->mutex);
  sim::Window* w = state_->window(window_of(context));
  if (context == nullptr || w == nullptr) return -2;  // IMM_ERROR_GENERAL
  if (index != GCS_COMPSTR || !w->field) return 0;
  const std::u16string& text = w->field->composition;
  auto bytes = static_cast<DWORD>(text.size() * sizeof(char16_t));
  if (buffer == nullptr || buffer_size == 0) return static_cast<LONG>(bytes);
  // A short buffer gets what fits: with 6 bytes of text and room for 4, 4 are copied and 4 is
  // returned.
  DWORD copied = std::min(bytes, buffer_size);
  std::memcpy(buffer, text.data(), copied);
  return static_cast<LONG>(copied);
}

// There is nothing to free, but the count lets a caller of calls() match releases against
// ImmGetContext.
BOOL SimDesktop::ImmReleaseContext(HWND, HIMC) {
  std::lock_guard lock(state_->mutex);
  state_->enter("ImmReleaseContext");
  return 1;
}

BOOL SimDesktop::ImmSetCompositionFontW(HIMC context, LOGFONTW* font) {
  std::lock_guard lock(state_->mutex);
  if (auto error = state_->enter("ImmSetCompositionFontW")) {
    last_error() = *error;
    return 0;
  }
  const HWND hwnd = window_of(context);
  if (context == nullptr || font == nullptr || state_->window(hwnd) == nullptr) {
    last_error() = ERROR_INVALID_PARAMETER;
    return 0;
  }
  // The font is kept per window, where composition_font finds it; a later call replaces it.
  state_->composition_fonts[hwnd] = *font;
  return 1;
}

std::optional<LOGFONTW> SimDesktop::composition_font(HWND hwnd) {
  std::lock_guard lock(state_->mutex);
  auto found = state_->composition_fonts.find(hwnd);
  if (found == state_->composition_fonts.end()) return std::nullopt;
  return found->second;
}

HWND SimDesktop::ImmGetDefaultIMEWnd(HWND hwnd) {
  std::lock_guard lock(state_->mutex);
  state_->enter("ImmGetDefaultIMEWnd");
  return sim::default_ime_window(*state_, hwnd);
}

std::vector<TrayCall> SimDesktop::tray_calls() {
  std::lock_guard lock(state_->mutex);
  return state_->tray_calls;
}

std::vector<ICON> SimDesktop::tray_icons() {
  std::lock_guard lock(state_->mutex);
  std::vector<ICON> out;
  for (const auto& [key, icon] : state_->tray_icons)
    out.push_back(icon);
  return out;
}

// Stopping the shell drops its icons. Starting it again here tells no window; restart_shell does
// that.
void SimDesktop::set_shell_running(bool running) {
  std::lock_guard lock(state_->mutex);
  state_->shell_running = running;
  if (!running) state_->tray_icons.clear();
}

void SimDesktop::restart_shell() {
  UINT message = RegisterWindowMessageW(u"TaskbarCreated");
  {
    std::lock_guard lock(state_->mutex);
    state_->shell_running = true;
    // The icons must be gone before the broadcast, or a window that answers it with NIM_ADD would
    // be refused as a duplicate.
    state_->tray_icons.clear();
  }
  PostMessageW(HWND_BROADCAST, message, 0, 0);
}

void SimDesktop::click_tray(HWND hwnd, UINT id, UINT code) {
  UINT message = 0;
  {
    std::lock_guard lock(state_->mutex);
    auto found = state_->tray_icons.find({hwnd, id});
    if (found == state_->tray_icons.end()) return;
    message = found->second.uCallbackMessage;
  }
  // The icon's own callback message carries the icon id in wParam and the mouse message in lParam.
  PostMessageW(hwnd, message, id, static_cast<LPARAM>(code));
}

std::vector<MessageBoxCall> SimDesktop::message_boxes() {
  std::lock_guard lock(state_->mutex);
  return state_->message_boxes;
}

void SimDesktop::set_message_box_answer(std::function<int(const MessageBoxCall&)> answer) {
  std::lock_guard lock(state_->mutex);
  state_->message_box_answer = std::move(answer);
}

// This also removes the monitor made by the constructor. Until add_monitor is called,
// MonitorFromPoint returns null for every point and flag.
void SimDesktop::clear_monitors() {
  std::lock_guard lock(state_->mutex);
  state_->monitors.clear();
}

HMONITOR SimDesktop::add_monitor(RECT monitor, RECT work, UINT dpi, const std::u16string& device,
                                 bool primary) {
  std::lock_guard lock(state_->mutex);
  sim::Monitor m;
  m.handle = reinterpret_cast<HMONITOR>(state_->new_handle());
  m.monitor = monitor;
  m.work = work;
  m.dpi = dpi;
  m.device = device;
  m.primary = primary;
  state_->monitors.push_back(m);
  return m.handle;
}

void SimDesktop::set_dpi_failure(std::optional<HRESULT> failure) {
  std::lock_guard lock(state_->mutex);
  state_->dpi_failure = failure;
}

}  // namespace win32
