#pragma once
// Which monitor holds the caret, and where the candidate popup goes on it:
// next to the caret, inside the work area, never over the line being typed.
#include <optional>
#include <string>

#include "windows/desktop/geometry.h"
#include "windows/win32/types.h"

namespace velmora::desktop_win32 {

struct MonitorMetrics {
  Rect work;           // the work area (the screen without the taskbar)
  double scale = 1.0;  // effective DPI / 96; 1.0 when the DPI cannot be read
  std::string device;  // the monitor's device name
};

// The monitor nearest to a screen point; nothing when its information cannot be read.
std::optional<MonitorMetrics> monitor_metrics(Point position);

// Places a popup of the wanted size below or above the caret inside the work
// area, shrinking its height to the room there is. Only position.x and the
// caret's top and bottom are used. Nothing when less than minimum_height fits.
std::optional<Placement> inline_popup_geometry(Point position, Rect caret_rect, Rect work,
                                               int width, int height, int gap = 8,
                                               int minimum_height = 100);

// Top-left point for a window of a fixed size serving the field window hwnd.
// With avoid (the caret rectangle) the window must fit whole beside it, else
// nothing; without avoid it is pushed inside the work area and always placed.
std::optional<Point> popup_position(win32::HWND hwnd, int width = 760, int height = 510,
                                    std::optional<Point> position = std::nullopt,
                                    std::optional<Rect> avoid = std::nullopt);

}  // namespace velmora::desktop_win32
