/*
 * Checks where a popup goes relative to a text caret, at two levels. The InlinePopupGeometry tests
 * pass plain rectangles to inline_popup_geometry and compare the placement, or its absence. The
 * MonitorTest tests set up simulated monitors, carets, a cursor and API failures, then call
 * monitor_metrics and popup_position, so that work area and DPI feed into the result. The geometry
 * may cut the popup's height to the room it finds, while popup_position answers with a point for a
 * window of fixed size. Simulated state carries over between the steps of a test, so their order
 * matters.
 */
#include "windows/desktop/placement.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

#include "desktop_fixture.h"

namespace velmora::desktop_win32 {
namespace {

// Rect lists left, top, right, bottom, but Placement lists x, y, width, height, so the similar
// groups of four numbers below read differently. An expected nullopt means that no popup can be
// placed.
struct GeometryCase {
  const char* name;
  // Only x comes from position; the caret rectangle decides the rows. That is why a case can put
  // position at 1800 while the caret stays at 500.
  Point position;
  Rect caret;
  Rect work;
  int width;
  int height;
  int gap;
  std::optional<Placement> expected;
};

constexpr Rect kWork{0, 0, 1920, 1040};

TEST(InlinePopupGeometry, WorkedExamples) {
  // Below is tried first: 318 + 8 = 326 leaves 714 rows before 1040, enough for 300. With the
  // caret at 900 to 918 only 114 remain, so the popup goes above, at 900 - 8 - 300 = 592. If
  // neither side fits, the larger one is used and the height is cut: 232 - 124 = 108 below beats
  // 100 - 8 = 92 above. In "too little room" the sides have 84 and 82 rows, both under the default
  // minimum of 100.
  const GeometryCase cases[] = {
      {"below the caret",
       {500, 300},
       {500, 300, 501, 318},
       kWork,
       420,
       300,
       8,
       Placement{500, 326, 420, 300}},
      {"pushed left at the right edge",
       {1800, 300},
       {500, 300, 501, 318},
       kWork,
       420,
       300,
       8,
       Placement{1500, 326, 420, 300}},
      {"never past the left edge",
       {-50, 300},
       {500, 300, 501, 318},
       kWork,
       420,
       300,
       8,
       Placement{0, 326, 420, 300}},
      {"above when it only fits there",
       {500, 900},
       {500, 900, 501, 918},
       kWork,
       420,
       300,
       8,
       Placement{500, 592, 420, 300}},
      {"tall popup above",
       {500, 700},
       {500, 700, 501, 718},
       kWork,
       420,
       400,
       8,
       Placement{500, 292, 420, 400}},
      {"narrow work area",
       {500, 300},
       {500, 300, 501, 318},
       {0, 0, 300, 1040},
       420,
       300,
       8,
       Placement{0, 326, 300, 300}},
      {"neither fits: larger side below",
       {500, 100},
       {500, 100, 501, 116},
       {0, 0, 1920, 232},
       420,
       300,
       8,
       Placement{500, 124, 420, 108}},
      {"too little room",
       {500, 90},
       {500, 90, 501, 108},
       {0, 0, 1920, 200},
       420,
       300,
       8,
       std::nullopt},
      {"negative gap counts as zero",
       {500, 300},
       {500, 300, 501, 318},
       kWork,
       420,
       300,
       -5,
       Placement{500, 318, 420, 300}},
      {"caret without height", {500, 100}, {500, 100, 501, 100}, kWork, 420, 300, 8, std::nullopt},
      {"caret below the work area",
       {500, 1100},
       {500, 1100, 501, 1118},
       kWork,
       420,
       300,
       8,
       std::nullopt},
      {"caret above the work area",
       {500, 100},
       {500, 100, 501, 118},
       {0, 200, 1920, 1040},
       420,
       300,
       8,
       std::nullopt},
      {"equal room on both sides goes below",
       {500, 192},
       {500, 192, 501, 208},
       {0, 0, 1920, 400},
       420,
       300,
       8,
       Placement{500, 216, 420, 184}},
      {"empty work area",
       {500, 300},
       {500, 300, 501, 318},
       {0, 0, 0, 1040},
       420,
       300,
       8,
       std::nullopt},
      {"no wanted width", {500, 300}, {500, 300, 501, 318}, kWork, 0, 300, 8, std::nullopt},
      {"no wanted height", {500, 300}, {500, 300, 501, 318}, kWork, 420, 0, 8, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(inline_popup_geometry(c.position, c.caret, c.work, c.width, c.height, c.gap),
              c.expected);
  }
}

TEST(InlinePopupGeometry, DefaultsAreGapEightAndMinimumHundred) {
  EXPECT_EQ(inline_popup_geometry({500, 300}, {500, 300, 501, 318}, kWork, 420, 300),
            (Placement{500, 326, 420, 300}));
  // 99 rows of room below a caret near the bottom of a short work area.
  EXPECT_EQ(inline_popup_geometry({0, 0}, {0, 0, 1, 10}, {0, 0, 100, 117}, 50, 300), std::nullopt);
  // One more row gives 118 - 18 = 100, which is accepted, so the minimum is inclusive; the wanted
  // height of 300 is cut to it.
  EXPECT_EQ(inline_popup_geometry({0, 0}, {0, 0, 1, 10}, {0, 0, 100, 118}, 50, 300),
            (Placement{0, 18, 50, 100}));
}

// Another program's provider may report a caret anywhere in the int range;
// the arithmetic must neither overflow (UBSan traps) nor leave the work area.
TEST(InlinePopupGeometry, ExtremeRectanglesStayInsideTheWorkArea) {
  constexpr int MIN = std::numeric_limits<int>::min();
  constexpr int MAX = std::numeric_limits<int>::max();
  // This rectangle is 2^32 - 1 wide and high, which no int holds, so subtracting its edges as ints
  // would overflow.
  constexpr Rect kEverything{MIN, MIN, MAX, MAX};
  struct Case {
    const char* name;
    Point position;
    Rect caret;
    Rect work;
    int width;
    int height;
    int gap;
    // Given explicitly so that single cases can lower it to 0 or 1 and still get a placement where
    // hardly any room is left.
    int minimum_height;
    std::optional<Placement> expected;
  };
  // In the whole-range work area, the room above a caret top of 0 is 0 - 8 - MIN = MAX - 7, and
  // below it is MAX - 18, so above wins and y is MIN. A width of MAX leaves 0 as the largest x,
  // which moves the popup from 500 to 0. With a gap of MAX only 0 - MAX - MIN = 1 row remains
  // above, just enough for a minimum of 1.
  const Case cases[] = {
      {"caret top at INT_MIN",
       {500, 0},
       {0, MIN, 1, 318},
       kWork,
       420,
       300,
       8,
       100,
       Placement{500, 326, 420, 300}},
      {"caret bottom at INT_MAX",
       {500, 0},
       {0, 300, 1, MAX},
       kWork,
       420,
       300,
       8,
       100,
       Placement{500, 0, 420, 292}},
      {"caret over the whole range",
       {500, 0},
       {MIN, MIN, MAX, MAX},
       kWork,
       420,
       300,
       8,
       100,
       std::nullopt},
      {"no room and no minimum",
       {500, 0},
       {MIN, MIN, MAX, MAX},
       kWork,
       420,
       300,
       MAX,
       0,
       Placement{500, MAX, 420, 0}},
      {"caret point at INT_MIN",
       {MIN, 0},
       {0, 300, 1, 318},
       kWork,
       420,
       300,
       8,
       100,
       Placement{0, 326, 420, 300}},
      {"caret point at INT_MAX",
       {MAX, 0},
       {0, 300, 1, 318},
       kWork,
       420,
       300,
       8,
       100,
       Placement{1500, 326, 420, 300}},
      {"a work area of the whole range",
       {500, 0},
       {0, 0, 1, 10},
       kEverything,
       MAX,
       MAX,
       8,
       100,
       Placement{0, MIN, MAX, MAX - 7}},
      {"the largest gap",
       {500, 0},
       {0, 0, 1, 10},
       kEverything,
       MAX,
       MAX,
       MAX,
       1,
       Placement{0, MIN, MAX, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto placement = inline_popup_geometry(c.position, c.caret, c.work, c.width, c.height,
                                                 c.gap, c.minimum_height);
    EXPECT_EQ(placement, c.expected);
  }
}

class MonitorTest : public testing::DesktopTest {
 protected:
  // Clears the monitors first, so a later call in the same test replaces the earlier setup,
  // including monitors added after it. The full bounds stay 1920 by 1080; only the work area and
  // DPI vary.
  void one_monitor(win32::RECT work, win32::UINT dpi) {
    sim().clear_monitors();
    sim().add_monitor(win32::RECT{0, 0, 1920, 1080}, work, dpi, u"\\\\.\\DISPLAY1", true);
  }
};

TEST_F(MonitorTest, WorkAreaScaleAndDevice) {
  one_monitor({0, 0, 1920, 1040}, 120);
  sim().add_monitor({1920, 0, 3840, 1080}, {1920, 0, 3840, 1040}, 96, u"\\\\.\\DISPLAY2");
  const auto metrics = monitor_metrics({500, 300});
  ASSERT_TRUE(metrics.has_value());
  EXPECT_EQ(metrics->work, (Rect{0, 0, 1920, 1040}));
  // The scale is the DPI over 96: 120 / 96 = 1.25.
  EXPECT_DOUBLE_EQ(metrics->scale, 1.25);
  EXPECT_EQ(metrics->device, "\\\\.\\DISPLAY1");
  // The nearest monitor, also for a point off every screen.
  EXPECT_EQ(monitor_metrics({5000, 300})->device, "\\\\.\\DISPLAY2");

  // Without a DPI the scale falls back to 1.0, whereas failing to read the monitor itself, below,
  // leaves no metrics at all.
  sim().set_dpi_failure(win32::E_NOTIMPL);
  EXPECT_DOUBLE_EQ(monitor_metrics({500, 300})->scale, 1.0);
  sim().fail_next("GetMonitorInfoW", win32::ERROR_INVALID_PARAMETER);
  EXPECT_EQ(monitor_metrics({500, 300}), std::nullopt);
}

TEST_F(MonitorTest, BesideTheCaretRectangle) {
  one_monitor({0, 0, 1920, 1040}, 120);  // scale 1.25: gap 13
  // The gap is 10 at scale 1, so 12.5 becomes 13 here and y is 318 + 13 = 331. Without a point, x
  // is the caret's left edge.
  EXPECT_EQ(popup_position(window(), 420, 300, std::nullopt, Rect{500, 300, 501, 318}),
            (Point{500, 331}));
  // A point given along with a caret rectangle supplies only x; its y of 10 is ignored.
  EXPECT_EQ(popup_position(window(), 420, 300, Point{700, 10}, Rect{500, 300, 501, 318}),
            (Point{700, 331}));
  one_monitor({0, 0, 1920, 1040}, 144);  // scale 1.5: gap 15
  // Only 1040 - 933 = 107 rows remain below, so the popup goes above: 900 - 15 - 300 = 585.
  EXPECT_EQ(popup_position(window(), 420, 300, std::nullopt, Rect{500, 900, 501, 918}),
            (Point{500, 585}));
  one_monitor({0, 0, 1920, 500}, 96);  // 272 below, 190 above: the window does not fit whole
  EXPECT_EQ(popup_position(window(), 420, 300, std::nullopt, Rect{500, 200, 501, 218}),
            std::nullopt);
}

TEST_F(MonitorTest, NearTheCaretOrTheMouse) {
  one_monitor({0, 0, 1920, 1040}, 96);
  const win32::HWND edit = typed_edit(u"abc");
  sim().set_caret(edit, win32::RECT{30, 22, 31, 40});
  win32::POINT anchor{30, 48};  // 8 below the caret's bottom
  win32::GUIINFO info;
  // GetGUIThreadInfo requires the structure's size to be filled in before the call.
  info.size = sizeof(info);
  api().GetGUIThreadInfo(api().GetWindowThreadProcessId(window(), nullptr), &info);
  // The simulated caret is in client coordinates and popup_position answers in screen coordinates,
  // so the expected point has to be converted too.
  api().ClientToScreen(info.caret, &anchor);
  EXPECT_EQ(popup_position(window(), 420, 300), (Point{anchor.x, anchor.y}));

  // With no caret left, the mouse position is used. It is moved back until the window fits: 1920 -
  // 420 = 1500 and 1040 - 300 = 740.
  sim().set_caret(edit, std::nullopt);
  sim().set_cursor_pos({1900, 1030});
  EXPECT_EQ(popup_position(window(), 420, 300), (Point{1500, 740}));
  // A window wider than the work area is held at the left edge, not pushed to a negative x. The
  // given y of 20 already fits and stays, with no gap added.
  EXPECT_EQ(popup_position(window(), 3000, 300, Point{-40, 20}), (Point{0, 20}));

  sim().fail_next("GetMonitorInfoW", win32::ERROR_INVALID_PARAMETER);
  // Without monitor data there is nothing to fit the window into, so the point comes back
  // unchanged.
  EXPECT_EQ(popup_position(window(), 420, 300, Point{5000, 5000}), (Point{5000, 5000}));
}

TEST_F(MonitorTest, ExtremeCaretRectanglesStayOnTheScreen) {
  constexpr int MIN = std::numeric_limits<int>::min();
  constexpr int MAX = std::numeric_limits<int>::max();
  one_monitor({0, 0, 1920, 1040}, 96);  // gap 10
  EXPECT_EQ(popup_position(window(), 420, 300, std::nullopt, Rect{0, MIN, 1, 318}),
            (Point{0, 328}));
  // Above the caret there are 300 - 10 = 290 rows, ten too few for the whole window, and below it
  // there are none.
  EXPECT_EQ(popup_position(window(), 420, 300, std::nullopt, Rect{MIN, 300, MAX, MAX}),
            std::nullopt);
  // A system caret at the bottom of the int range: the anchor 8 below it.
  const win32::HWND edit = typed_edit(u"abc");
  // Only the bounds are checked for these carets: x up to 1920 - 420 = 1500 and y up to 1040 - 300
  // = 740.
  for (const win32::RECT caret : {win32::RECT{30, 22, 31, MAX}, win32::RECT{MAX, MIN, MAX, MAX}}) {
    sim().set_caret(edit, caret);
    const auto point = popup_position(window(), 420, 300);
    ASSERT_TRUE(point.has_value());
    EXPECT_TRUE(point->x >= 0 && point->x <= 1500) << point->x;
    EXPECT_TRUE(point->y >= 0 && point->y <= 740) << point->y;
  }
}

}  // namespace
}  // namespace velmora::desktop_win32
