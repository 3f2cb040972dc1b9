#include "windows/desktop/text_target.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "foundation/text.h"
#include "windows/desktop/win_error.h"
#include "windows/win32/api.h"
#include "windows/win32/wide.h"

namespace velmora::desktop_win32 {
namespace {

constexpr win32::UINT PATH_UNITS = 32768;

// A whole pixel from another program's number: NaN, an infinity or a value
// beyond int gives none rather than an undefined conversion.
std::optional<int> pixel(double value) {
  if (!std::isfinite(value) || value < std::numeric_limits<int>::min() ||
      value > std::numeric_limits<int>::max())
    return std::nullopt;
  return static_cast<int>(value);
}

// (floor(left), floor(top), ceil(left + max(1, width)), ceil(top + height)):
// a zero-width caret still gets a rectangle one pixel wide. None when a
// coordinate is no usable number.
std::optional<Rect> range_rect(double left, double top, double width, double height) {
  const auto x = pixel(std::floor(left));
  const auto y = pixel(std::floor(top));
  const auto right = pixel(std::ceil(left + std::max(1.0, width)));
  const auto bottom = pixel(std::ceil(top + height));
  if (!x || !y || !right || !bottom || *bottom <= *y || *right <= *x) return std::nullopt;
  return Rect{*x, *y, *right, *bottom};
}

// How long a provider may take to hand over an element, and to answer one
// request about it: a target program that stops answering must not hold a
// keystroke for the system's default 20 s.
constexpr win32::DWORD CONNECTION_TIMEOUT_MS = 1000;
constexpr win32::DWORD TRANSACTION_TIMEOUT_MS = 1500;

// Only CUIAutomation8 objects offer the time limits (Windows 8 and later);
// CUIAutomation serves where that class does not exist.
std::shared_ptr<win32::IUIAutomation> create_automation() {
  auto& api = win32::api();
  try {
    return api.CreateUIAutomation(win32::AutomationClass::CUIAutomation8);
  } catch (const win32::ComError&) {
    return api.CreateUIAutomation(win32::AutomationClass::CUIAutomation);
  }
}

// Sets the time limits and reads them back: true only when both hold.
bool limit(win32::IUIAutomation& automation) {
  auto* limits = dynamic_cast<win32::IUIAutomation2*>(&automation);
  if (limits == nullptr) return false;
  try {
    limits->put_ConnectionTimeout(CONNECTION_TIMEOUT_MS);
    limits->put_TransactionTimeout(TRANSACTION_TIMEOUT_MS);
    return limits->ConnectionTimeout() == CONNECTION_TIMEOUT_MS &&
           limits->TransactionTimeout() == TRANSACTION_TIMEOUT_MS;
  } catch (const win32::ComError&) {
    return false;  // a client that refuses them still works, without limits
  }
}

}  // namespace

std::string load_uia_api() {
  auto& api = win32::api();
  std::vector<char16_t> buffer(PATH_UNITS, u'\0');
  const win32::UINT length = api.GetSystemDirectoryW(buffer.data(), PATH_UNITS);
  if (length == 0 || length >= PATH_UNITS) throw windows_error(api.GetLastError());
  // Always the full path, so the system's own copy is bound.
  const std::u16string path =
      std::u16string(buffer.data(), length) + u"\\" + u"UIAutomationCore.dll";
  return win32::narrow(api.BindUIAutomationTypeLibrary(path.c_str()));
}

std::string process_name(win32::DWORD pid) {
  auto& api = win32::api();
  win32::HANDLE process = api.OpenProcess(win32::PROCESS_QUERY_LIMITED_INFORMATION, 0, pid);
  if (process == nullptr) return "";
  std::string name;
  try {
    std::vector<char16_t> buffer(PATH_UNITS, u'\0');
    win32::DWORD size = PATH_UNITS;
    if (api.QueryFullProcessImageNameW(process, 0, buffer.data(), &size)) {
      std::u16string path(buffer.data(), std::min<win32::DWORD>(size, PATH_UNITS));
      const auto slash = path.find_last_of(u"\\/");
      if (slash != std::u16string::npos) path.erase(0, slash + 1);
      name = text::casefold(win32::narrow(path));
    }
  } catch (const std::exception&) {
    name.clear();  // an unreadable image name counts as no name
  }
  api.CloseHandle(process);
  return name;
}

TextTarget::TextTarget()
    : api_(load_uia_api()), automation_(create_automation()), timeouts_set_(limit(*automation_)) {}

std::optional<Point> TextTarget::caret_position(CaptureTarget& target) {
  auto& api = win32::api();
  target.caret_rect.reset();

  // The system caret of the window's GUI thread.
  win32::GUIINFO info;
  info.size = sizeof(info);
  if (api.GetGUIThreadInfo(api.GetWindowThreadProcessId(target.hwnd, nullptr), &info) &&
      info.caret != nullptr) {
    win32::POINT first{info.rect.left, info.rect.top};
    win32::POINT second{info.rect.right, info.rect.bottom};
    const bool first_ok = api.ClientToScreen(info.caret, &first) != 0;
    const bool second_ok = api.ClientToScreen(info.caret, &second) != 0;
    if (first_ok && second_ok && second.y > first.y) {
      // One pixel wide at least, short of the last pixel of the int range.
      const int right =
          first.x < std::numeric_limits<int>::max() ? std::max(first.x + 1, second.x) : first.x;
      target.caret_rect = Rect{first.x, first.y, right, second.y};
      return Point{first.x, first.y};
    }
  }

  const TextPatternForm* form = target.text_pattern();
  if (form == nullptr) return std::nullopt;

  // The empty range at the end of the selection.
  win32::TextRangePtr probe = form->selection->Clone();
  probe->MoveEndpointByRange(win32::TextPatternRangeEndpoint_Start, *form->selection,
                             win32::TextPatternRangeEndpoint_End);
  std::vector<double> rects = probe->GetBoundingRectangles();
  if (rects.size() >= 4 && rects[3] > 0) {
    if (const auto rect = range_rect(rects[0], rects[1], rects[2], rects[3])) {
      target.caret_rect = *rect;
      return Point{rect->left, rect->top};
    }
  }

  // The character before the caret: its right edge.
  probe->MoveEndpointByUnit(win32::TextPatternRangeEndpoint_Start, win32::TextUnit_Character, -1);
  rects = probe->GetBoundingRectangles();
  if (rects.size() < 4) return std::nullopt;
  const std::size_t last = (rects.size() / 4 - 1) * 4;
  const double left = rects[last];
  const double top = rects[last + 1];
  const double width = rects[last + 2];
  const double height = rects[last + 3];
  if (!(height > 0)) return std::nullopt;
  const auto rect = range_rect(left, top, width, height);
  const auto edge = pixel(std::ceil(left + width));
  if (!rect || !edge) return std::nullopt;
  target.caret_rect = *rect;
  return Point{*edge, rect->top};
}

}  // namespace velmora::desktop_win32
