#include "windows/desktop/placement.h"

#include <algorithm>

namespace velmora::desktop_win32 {

std::optional<Placement> inline_popup_geometry(Point position, Rect caret_rect, Rect work,
                                               int width, int height, int gap, int minimum_height) {
  if (work.right <= work.left || work.bottom <= work.top || width <= 0 || height <= 0)
    return std::nullopt;
  const int caret_top = caret_rect.top;
  const int caret_bottom = caret_rect.bottom;
  if (caret_bottom <= caret_top || caret_bottom <= work.top || caret_top >= work.bottom)
    return std::nullopt;
  gap = std::max(0, gap);
  const int below = std::max(0, work.bottom - caret_bottom - gap);
  const int above = std::max(0, caret_top - gap - work.top);
  // Below when it fits whole; else above when it fits there; else the larger side.
  const bool go_below = below >= height || (above < height && below >= above);
  const int h = std::min(height, go_below ? below : above);
  if (h < minimum_height) return std::nullopt;
  const int w = std::min(width, work.right - work.left);
  const int x = std::max(work.left, std::min(position.x, work.right - w));
  const int y = go_below ? caret_bottom + gap : caret_top - gap - h;
  return Placement{x, y, w, h};
}

}  // namespace velmora::desktop_win32
