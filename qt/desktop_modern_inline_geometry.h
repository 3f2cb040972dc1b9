#pragma once
// The popup's arithmetic between logical (Qt) and physical (Windows) pixels:
// its width, its rectangle beside the caret, and the rectangles of a mouse
// resize. Pure functions, so every rounding and clamping rule is testable
// without a window.
#include <optional>
#include <string_view>

#include "windows/desktop/geometry.h"

namespace velmora::desktop_modern_inline {

using desktop_win32::Placement;
using desktop_win32::Point;
using desktop_win32::Rect;

struct Size {
  int width = 0;
  int height = 0;
  bool operator==(const Size&) const = default;
};

// Gap between caret and popup: ceil(10 × scale) physical pixels.
int caret_gap(double scale);
// Logical to physical width: nearest, halves to even (523 at 1.5 gives 784).
int physical_width(int logical, double scale);
// Logical to physical length rounded up (heights and minimums).
int physical_ceil(double logical, double scale);

// The logical width: the preferred width (a dragged width, else the custom
// one, else the preset's) inside [minimum, work width / scale − 16]; nothing
// when the work area cannot hold the minimum.
int preferred_width(const std::optional<Placement>& manual, const std::optional<Size>& custom,
                    int preset_width, double scale);
std::optional<int> popup_width(int minimum_width, int preferred, Rect work, double scale);

// What placing the popup needs; lengths in logical pixels unless named.
struct PlacementRequest {
  Point position;  // caret point, physical
  Rect caret;      // caret rectangle, physical
  Rect work;       // work area, physical
  double scale = 1.0;
  int width = 0;  // logical
  int preferred_height = 0;
  int minimum_height = 0;
  std::optional<Size> custom;       // the saved custom size
  std::optional<Placement> manual;  // a dragged geometry, physical
};

// The physical rectangle: a dragged geometry clamped to its band beside the
// caret, else inline_popup_geometry's choice below or above the caret;
// nothing when there is no room for the minimum height.
std::optional<Placement> popup_rectangle(const PlacementRequest& request);

// The rectangle after dragging the named edges by delta since the press;
// the limits and the maximum win over the minimum.
Placement resized_popup_geometry(Placement start, std::string_view edges, Point delta, Rect limits,
                                 Size minimum, Size maximum);

// The band a drag may use: above the caret when the popup lies wholly above
// it (its bottom at or above caret top − gap), else below it.
Rect resize_limits(Placement display, Rect caret, Rect work, double scale);
// The largest side of a dragged popup: 1600 logical pixels, physical and rounded.
int resize_maximum(double scale);

}  // namespace velmora::desktop_modern_inline
