#include "windows/desktop/placement.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>

#include "windows/win32/api.h"
#include "windows/win32/wide.h"

namespace velmora::desktop_win32 {
namespace {

Rect to_rect(const win32::RECT& r) {
  return Rect{r.left, r.top, r.right, r.bottom};
}

// Another program's caret rectangle may lie anywhere in the int range, so
// sums and differences of coordinates are taken in 64 bits and the results
// clamped back to screen pixels.
using Wide = std::int64_t;

int pixel(Wide value) {
  return static_cast<int>(
      std::clamp<Wide>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

}  // namespace

std::optional<MonitorMetrics> monitor_metrics(Point position) {
  auto& api = win32::api();
  const win32::HMONITOR monitor =
      api.MonitorFromPoint(win32::POINT{position.x, position.y}, win32::MONITOR_DEFAULTTONEAREST);
  win32::MONITORINFOEX info;
  info.size = sizeof(info);
  if (!api.GetMonitorInfoW(monitor, &info)) return std::nullopt;
  win32::UINT dpi = 96;
  win32::UINT dpi_x = 0;
  win32::UINT dpi_y = 0;
  if (api.GetDpiForMonitor(monitor, win32::MDT_EFFECTIVE_DPI, &dpi_x, &dpi_y) == win32::S_OK &&
      dpi_x != 0)
    dpi = dpi_x;
  MonitorMetrics metrics;
  metrics.work = to_rect(info.work);
  metrics.scale = static_cast<double>(dpi) / 96.0;
  // A device name with broken UTF-16 is shown, not refused.
  const std::u16string device = win32::from_buffer(info.device, std::size(info.device));
  try {
    metrics.device = win32::narrow(device);
  } catch (const std::exception&) {
    metrics.device.clear();
  }
  return metrics;
}

std::optional<Placement> inline_popup_geometry(Point position, Rect caret_rect, Rect work,
                                               int width, int height, int gap, int minimum_height) {
  if (work.right <= work.left || work.bottom <= work.top || width <= 0 || height <= 0)
    return std::nullopt;
  const Wide caret_top = caret_rect.top;
  const Wide caret_bottom = caret_rect.bottom;
  if (caret_bottom <= caret_top || caret_bottom <= work.top || caret_top >= work.bottom)
    return std::nullopt;
  const Wide space = std::max(0, gap);
  const Wide below = std::max<Wide>(0, work.bottom - caret_bottom - space);
  const Wide above = std::max<Wide>(0, caret_top - space - work.top);
  // Below when it fits whole; else above when it fits there; else the larger side.
  const bool go_below = below >= height || (above < height && below >= above);
  const Wide h = std::min<Wide>(height, go_below ? below : above);
  if (h < minimum_height) return std::nullopt;
  const Wide w = std::min<Wide>(width, Wide{work.right} - work.left);
  const Wide x = std::max<Wide>(work.left, std::min<Wide>(position.x, work.right - w));
  const Wide y = go_below ? caret_bottom + space : caret_top - space - h;
  return Placement{pixel(x), pixel(y), pixel(w), pixel(h)};
}

std::optional<Point> popup_position(win32::HWND hwnd, int width, int height,
                                    std::optional<Point> position, std::optional<Rect> avoid) {
  auto& api = win32::api();
  if (avoid) {
    const Point anchor{position ? position->x : avoid->left, avoid->top};
    const auto metrics = monitor_metrics(anchor);
    if (!metrics) return std::nullopt;
    const int gap = static_cast<int>(std::ceil(10 * metrics->scale));
    // With the minimum equal to the height, the window must fit whole.
    const auto placement =
        inline_popup_geometry(anchor, *avoid, metrics->work, width, height, gap, height);
    if (!placement) return std::nullopt;
    return Point{placement->x, placement->y};
  }

  win32::POINT anchor{0, 0};
  if (position) {
    anchor = win32::POINT{position->x, position->y};
  } else {
    win32::GUIINFO info;
    info.size = sizeof(info);
    if (api.GetGUIThreadInfo(api.GetWindowThreadProcessId(hwnd, nullptr), &info) &&
        info.caret != nullptr) {
      anchor = win32::POINT{info.rect.left, pixel(Wide{info.rect.bottom} + 8)};
      api.ClientToScreen(info.caret, &anchor);
    } else {
      api.GetCursorPos(&anchor);
    }
  }
  win32::MONITORINFO info;
  info.size = sizeof(info);
  if (!api.GetMonitorInfoW(api.MonitorFromPoint(anchor, win32::MONITOR_DEFAULTTONEAREST), &info))
    return Point{anchor.x, anchor.y};
  // The left and top edges win for a window larger than the work area.
  const Wide x =
      std::max<Wide>(info.work.left, std::min<Wide>(anchor.x, Wide{info.work.right} - width));
  const Wide y =
      std::max<Wide>(info.work.top, std::min<Wide>(anchor.y, Wide{info.work.bottom} - height));
  return Point{pixel(x), pixel(y)};
}

}  // namespace velmora::desktop_win32
