#include <gtest/gtest.h>

#include <limits>

#include "desktop_fixture.h"
#include "windows/desktop/text_target.h"

namespace velmora::desktop_win32 {
namespace {

using testing::DesktopTest;

class CaretTest : public DesktopTest {
 protected:
  // Where the field's client point lands on the screen.
  win32::POINT screen(win32::HWND field, win32::LONG x, win32::LONG y) {
    win32::POINT point{x, y};
    api().ClientToScreen(field, &point);
    return point;
  }

  TextTarget target;
};

TEST_F(CaretTest, SystemCaretOfAClassicEdit) {
  const win32::HWND edit = typed_edit(u"abc");
  sim().set_caret(edit, win32::RECT{24, 3, 26, 21});
  CaptureTarget captured = target.capture(window(), true);
  const win32::POINT top = screen(edit, 24, 3);
  const win32::POINT bottom = screen(edit, 26, 21);
  EXPECT_EQ(target.caret_position(captured), (Point{top.x, top.y}));
  EXPECT_EQ(captured.caret_rect, (Rect{top.x, top.y, bottom.x, bottom.y}));

  // A zero-width caret is one pixel wide.
  sim().set_caret(edit, win32::RECT{24, 3, 24, 21});
  EXPECT_EQ(target.caret_position(captured), (Point{top.x, top.y}));
  EXPECT_EQ(captured.caret_rect, (Rect{top.x, top.y, top.x + 1, bottom.y}));

  // Without a system caret a classic edit has no other source, and the old
  // rectangle does not survive.
  sim().set_caret(edit, std::nullopt);
  EXPECT_EQ(target.caret_position(captured), std::nullopt);
  EXPECT_FALSE(captured.caret_rect.has_value());
  sim().set_caret(edit, win32::RECT{24, 3, 26, 3});  // no height
  EXPECT_EQ(target.caret_position(captured), std::nullopt);
}

// A caret at the right end of the int range: the rectangle cannot grow one
// pixel wider, and nothing overflows.
TEST_F(CaretTest, SystemCaretAtTheEndOfTheIntRange) {
  constexpr int MAX = std::numeric_limits<int>::max();
  const win32::HWND edit = typed_edit(u"abc");
  const win32::POINT origin = screen(edit, 0, 0);
  const int x = MAX - origin.x;  // lands on INT_MAX on the screen
  sim().set_caret(edit, win32::RECT{x, 3, x, 21});
  CaptureTarget captured = target.capture(window(), true);
  EXPECT_EQ(target.caret_position(captured), (Point{MAX, origin.y + 3}));
  EXPECT_EQ(captured.caret_rect, (Rect{MAX, origin.y + 3, MAX, origin.y + 21}));
}

TEST_F(CaretTest, EmptyRangeAtTheCaret) {
  const win32::HWND field = sim().add_text_field(window(), u"abc");
  sim().focus(field);
  sim().set_selection(field, 0, 0);
  sim().set_text_layout(field, 100.6, 200.2, 8.0, 15.5);
  sim().set_empty_range_rectangle(field, true);
  CaptureTarget captured = target.capture(window(), false);
  EXPECT_EQ(target.caret_position(captured), (Point{100, 200}));
  EXPECT_EQ(captured.caret_rect, (Rect{100, 200, 102, 216}));
}

TEST_F(CaretTest, SystemCaretWithoutHeightFallsThroughToTheSelection) {
  const win32::HWND field = sim().add_text_field(window(), u"abc");
  sim().focus(field);
  sim().set_selection(field, 1, 1);
  sim().set_text_layout(field, 50.0, 20.0, 7.5, 16.0);
  sim().set_empty_range_rectangle(field, true);
  sim().set_caret(field, win32::RECT{3, 3, 4, 3});
  CaptureTarget captured = target.capture(window(), false);
  EXPECT_EQ(target.caret_position(captured), (Point{57, 20}));
  EXPECT_EQ(captured.caret_rect, (Rect{57, 20, 59, 36}));
}

// Another program's numbers that are no pixels give no rectangle, never an
// undefined conversion.
TEST_F(CaretTest, UnusableRectanglesGiveNothing) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double x, y, height;
  };
  for (const Case& c : {Case{nan, 20, 16}, Case{50, inf, 16}, Case{-inf, 20, 16}, Case{3e9, 20, 16},
                        Case{50, -3e9, 16}, Case{50, 20, inf}}) {
    const win32::HWND field = sim().add_text_field(window(), u"abc");
    sim().focus(field);
    sim().set_selection(field, 1, 1);
    sim().set_text_layout(field, c.x, c.y, 7.5, c.height);
    CaptureTarget captured = target.capture(window(), false);
    EXPECT_EQ(target.caret_position(captured), std::nullopt) << c.x << " " << c.y;
    EXPECT_FALSE(captured.caret_rect.has_value());
  }
}

TEST_F(CaretTest, CharacterBeforeTheCaret) {
  const win32::HWND field = sim().add_text_field(window(), u"abc");
  sim().focus(field);
  sim().set_selection(field, 1, 1);
  sim().set_text_layout(field, 50.0, 20.0, 7.5, 16.0);
  sim().set_empty_range_rectangle(field, false);
  CaptureTarget captured = target.capture(window(), false);
  EXPECT_EQ(target.caret_position(captured), (Point{58, 20}));
  EXPECT_EQ(captured.caret_rect, (Rect{50, 20, 58, 36}));

  // At the very start there is no character before the caret.
  sim().set_selection(field, 0, 0);
  CaptureTarget at_start = target.capture(window(), false);
  EXPECT_EQ(target.caret_position(at_start), std::nullopt);
  EXPECT_FALSE(at_start.caret_rect.has_value());
}

}  // namespace
}  // namespace velmora::desktop_win32
