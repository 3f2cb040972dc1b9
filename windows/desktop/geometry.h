#pragma once
// Screen geometry in the pixels Windows reports to the process: points are
// integer pairs, rectangles are (left, top, right, bottom) as in a RECT.

namespace velmora::desktop_win32 {

struct Point {
  int x = 0;
  int y = 0;
  bool operator==(const Point&) const = default;
};

struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  bool operator==(const Rect&) const = default;
};

// Where a popup goes: top-left corner and size.
struct Placement {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const Placement&) const = default;
};

}  // namespace velmora::desktop_win32
