/*
 * Computes the popup's width, its rectangle beside the caret and the bounds of a drag, without
 * touching a window. Widths are chosen in logical pixels by preferred_width and popup_width, then
 * scaled to physical ones in popup_rectangle. Work area, caret and manual placement are physical
 * throughout, so mixing the two units breaks the results on scaled monitors.
 */
#include "qt/desktop_modern_inline_geometry.h"

#include <algorithm>
#include <cmath>

#include "foundation/text.h"
#include "windows/desktop/placement.h"

namespace velmora::desktop_modern_inline {

int caret_gap(double scale) {
  return static_cast<int>(std::ceil(10 * scale));
}

int physical_width(int logical, double scale) {
  // At scale 1.5, 301 gives 451.5 and becomes 452, while 303 gives 454.5 and becomes 454.
  return static_cast<int>(text::round_half_even(logical * scale));
}

int physical_ceil(double logical, double scale) {
  return static_cast<int>(std::ceil(logical * scale));
}

int preferred_width(const std::optional<Placement>& manual, const std::optional<Size>& custom,
                    int preset_width, double scale) {
  // A manual placement is physical and is converted back; a custom size is already logical.
  if (manual) return static_cast<int>(std::floor(manual->width / scale));
  if (custom) return custom->width;
  return preset_width;
}

std::optional<int> popup_width(int minimum_width, int preferred, Rect work, double scale) {
  // A work area 1920 wide at scale 1.5 leaves 1280 - 16 = 1264.
  const int room = static_cast<int>(std::floor((work.right - work.left) / scale)) - 16;
  const int width = std::min(std::max(minimum_width, preferred), room);
  if (width < minimum_width) return std::nullopt;
  return width;
}

std::optional<Placement> popup_rectangle(const PlacementRequest& r) {
  const int gap = caret_gap(r.scale);
  const int wide = physical_width(r.width, r.scale);
  const int least = physical_ceil(r.minimum_height, r.scale);
  if (r.manual) {
    const Placement& m = *r.manual;
    // The popup stays on the side of the caret where the user left it, and the band keeps it off
    // the caret line.
    const bool above = m.y + m.height <= r.caret.top - gap;
    const int band_top = above ? r.work.top : r.caret.bottom + gap;
    const int band_bottom = above ? r.caret.top - gap : r.work.bottom;
    if (band_bottom - band_top < least) return std::nullopt;
    const int height = std::min(std::max(m.height, least), band_bottom - band_top);
    // The outer max wins, so a popup wider than the work area starts at its left edge.
    return Placement{std::max(r.work.left, std::min(m.x, r.work.right - wide)),
                     std::max(band_top, std::min(m.y, band_bottom - height)), wide, height};
  }
  const int height = r.custom ? std::max(r.minimum_height, r.custom->height) : r.preferred_height;
  return desktop_win32::inline_popup_geometry(r.position, r.caret, r.work, wide,
                                              physical_ceil(height, r.scale), gap, least);
}

// Moves only the named edges. delta is added to start, so it must be the whole movement since the
// drag began.
Placement resized_popup_geometry(Placement start, std::string_view edges, Point delta, Rect limits,
                                 Size minimum, Size maximum) {
  int left = start.x;
  int top = start.y;
  int right = start.x + start.width;
  int bottom = start.y + start.height;
  auto has = [&](std::string_view side) { return edges.find(side) != std::string_view::npos; };
  // With left 100, right 400 and minimum width 200, a delta of 150 stops at 200, not 250.
  if (has("left"))
    left = std::max(
        {limits.left, right - maximum.width, std::min(left + delta.x, right - minimum.width)});
  if (has("right"))
    right = std::min(
        {limits.right, left + maximum.width, std::max(right + delta.x, left + minimum.width)});
  if (has("top"))
    top = std::max(
        {limits.top, bottom - maximum.height, std::min(top + delta.y, bottom - minimum.height)});
  if (has("bottom"))
    bottom = std::min(
        {limits.bottom, top + maximum.height, std::max(bottom + delta.y, top + minimum.height)});
  return Placement{left, top, right - left, bottom - top};
}

Rect resize_limits(Placement display, Rect caret, Rect work, double scale) {
  const int gap = caret_gap(scale);
  // The same side test as in popup_rectangle, so a drag cannot cross the caret.
  if (display.y + display.height <= caret.top - gap)
    return Rect{work.left, work.top, work.right, caret.top - gap};
  return Rect{work.left, caret.bottom + gap, work.right, work.bottom};
}

int resize_maximum(double scale) {
  return static_cast<int>(text::round_half_even(1600 * scale));
}

}  // namespace velmora::desktop_modern_inline
