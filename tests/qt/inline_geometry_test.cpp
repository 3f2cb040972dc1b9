// The popup's pixel arithmetic: widths, placement beside the caret, resizing.
#include "qt/desktop_modern_inline_geometry.h"

#include <gtest/gtest.h>

namespace velmora::desktop_modern_inline {
namespace {

// Popup widths are logical pixels, and 16 are kept free at scale 1.0: 300 leaves 284, while 290
// leaves 274 and so gives no width at all.
TEST(InlinePopupWidth, WorkedExamples) {
  struct Case {
    const char* name;
    int work_width;
    double scale;
    int preferred;
    std::optional<int> width;
    int physical;
  };
  // The two halves tell rounding to even from rounding up: 784.5 must go down to 784 and 781.5 up
  // to 782. The 0 in the hidden case is a filler that is not compared.
  const Case cases[] = {
      {"290 px work area leaves 274 < 280: hidden", 290, 1.0, 520, std::nullopt, 0},
      {"300 px work area gives 284", 300, 1.0, 520, 284, 284},
      {"medium at 1.5", 1920, 1.5, 520, 520, 780},
      {"523 at 1.5: 784.5 rounds to even 784", 1920, 1.5, 523, 523, 784},
      {"521 at 1.5: 781.5 rounds to even 782", 1920, 1.5, 521, 521, 782},
      {"below the minimum the minimum wins", 1920, 1.0, 200, 280, 280},
  };
  for (const Case& c : cases) {
    const auto width = popup_width(280, c.preferred, Rect{0, 0, c.work_width, 1040}, c.scale);
    EXPECT_EQ(width, c.width) << c.name;
    if (width) {
      EXPECT_EQ(physical_width(*width, c.scale), c.physical) << c.name;
    }
  }
  // A dragged width of 781 physical pixels at 1.5 prefers 520 logical.
  EXPECT_EQ(preferred_width(Placement{0, 0, 781, 300}, Size{600, 300}, 440, 1.5), 520);
  // A dragged width comes first, then the custom size, then the default of 440. In the dragged
  // case above, 781 / 1.5 is 520.67 and the fraction is dropped.
  EXPECT_EQ(preferred_width(std::nullopt, Size{600, 300}, 440, 1.5), 600);
  EXPECT_EQ(preferred_width(std::nullopt, std::nullopt, 440, 1.5), 440);
  // The gap is 10 px times the scale. At 1.25 that is 12.5, which goes up to 13, unlike the
  // physical width, where a half goes to the even number.
  EXPECT_EQ(caret_gap(1.5), 15);
  EXPECT_EQ(caret_gap(1.25), 13);
}

// A baseline at the default scale with ample room below the caret; the tests change single fields
// of it.
PlacementRequest request() {
  PlacementRequest r;
  r.position = {500, 300};
  r.caret = {500, 300, 501, 318};
  r.work = {0, 0, 1920, 1040};
  r.width = 520;
  r.preferred_height = 260;
  r.minimum_height = 120;
  return r;
}

TEST(InlinePopupRectangle, AutomaticCustomAndDragged) {
  PlacementRequest r = request();
  // The top is the caret's bottom plus the gap: 318 + 10 = 328.
  EXPECT_EQ(popup_rectangle(r), (Placement{500, 328, 520, 260}));

  r.custom = Size{600, 100};  // a custom height below the minimum takes the minimum
  // The width stays 520 because r.width decides it, not the custom size's 600.
  EXPECT_EQ(popup_rectangle(r), (Placement{500, 328, 520, 120}));

  r = request();
  r.scale = 1.5;
  r.caret = {500, 900, 501, 930};  // too little room below: above, gap 15
  // Sizes scale too: 520 becomes 780 and 260 becomes 390. Below, the popup would start at 930 + 15
  // = 945 and have 95 px, less than the scaled minimum of 180.
  EXPECT_EQ(popup_rectangle(r), (Placement{500, 900 - 15 - 390, 780, 390}));

  r = request();
  // Above the caret there are 1000 - 10 - 900 = 90 px, under the minimum of 120, and below it
  // there are none.
  r.caret = {500, 1000, 501, 1030};
  r.work = {0, 900, 1920, 1040};  // room for neither side's minimum
  EXPECT_EQ(popup_rectangle(r), std::nullopt);
}

TEST(InlinePopupRectangle, DraggedGeometryKeepsItsSideOfTheCaret) {
  PlacementRequest r = request();
  r.manual = Placement{300, 100, 600, 190};  // bottom 290 = caret top - gap: above
  // Position and height are kept from the drag, but its width of 600 gives way to the request's
  // 520.
  EXPECT_EQ(popup_rectangle(r), (Placement{300, 100, 520, 190}));
  r.manual = Placement{300, 100, 600, 191};  // one pixel lower: pushed into the band below
  EXPECT_EQ(popup_rectangle(r), (Placement{300, 328, 520, 191}));
  r.manual = Placement{1800, 500, 600, 2000};  // clamped inside the work area and band
  // The band below the caret runs from 328 to 1040, so the height shrinks to 712 and the top moves
  // up to 328. The left edge goes back to 1920 - 520 = 1400.
  EXPECT_EQ(popup_rectangle(r), (Placement{1400, 328, 520, 712}));
  r.manual = Placement{300, 400, 600, 60};  // smaller than the minimum: grows to it
  EXPECT_EQ(popup_rectangle(r), (Placement{300, 400, 520, 120}));
  r.work = {0, 0, 1920, 400};  // the band below holds 72 < 120: hidden
  EXPECT_EQ(popup_rectangle(r), std::nullopt);
}

// Moving one edge must leave the opposite one in place. Dragging the left edge by -50 turns x 100
// and width 520 into 50 and 570, and the right edge stays at 620.
TEST(ResizedPopupGeometry, WorkedExamplesAndBounds) {
  struct Case {
    const char* name;
    Placement start;
    const char* edges;
    Point delta;
    Rect limits;
    Placement expected;
  };
  // Covers x 100 to 620 and y 500 to 800. The expected values follow from those edges: at the
  // minimum width the left edge stops at 620 - 280 = 340, and with the top held at 331 the height
  // is 800 - 331 = 469.
  constexpr Placement start{100, 500, 520, 300};
  constexpr Rect screen{0, 0, 1920, 1040};
  const Case cases[] = {
      {"top-left example", start, "top-left", {-50, -40}, screen, {50, 460, 570, 340}},
      {"top-left against the band's top",
       start,
       "top-left",
       {-50, -40},
       {0, 480, 1920, 1040},
       {50, 480, 570, 320}},
      {"left edge to the right stops at the minimum width",
       start,
       "left",
       {400, 0},
       screen,
       {340, 500, 280, 300}},
      {"bottom-right grows", start, "bottom-right", {60, 40}, screen, {100, 500, 580, 340}},
      {"right edge stops at the maximum",
       start,
       "right",
       {5000, 0},
       {0, 0, 9000, 1040},
       {100, 500, 1600, 300}},
      {"bottom edge stops at the limit", start, "bottom", {0, 500}, screen, {100, 500, 520, 540}},
      {"top edge up stops at caret bottom + gap",
       start,
       "top",
       {0, -300},
       {0, 331, 1920, 1040},
       {100, 331, 520, 469}},
      {"the limit wins over the minimum",
       start,
       "top",
       {0, 0},
       {0, 700, 1920, 1040},
       {100, 700, 520, 100}},
      {"a side edge leaves the other axis", start, "right", {10, 99}, screen, {100, 500, 530, 300}},
  };
  for (const Case& c : cases) {
    // The last two arguments are the smallest and largest size. The limits rank above the
    // smallest: a top forced to 700 leaves a height of 100, below 120.
    EXPECT_EQ(resized_popup_geometry(c.start, c.edges, c.delta, c.limits, {280, 120}, {1600, 1600}),
              c.expected)
        << c.name;
  }
  EXPECT_EQ(resize_maximum(1.0), 1600);
  EXPECT_EQ(resize_maximum(1.25), 2000);
  EXPECT_EQ(resize_maximum(1.5), 2400);
}

// At 1.25 the gap is 13, so the band above the caret ends at 600 - 13 = 587 and the one below
// starts at 620 + 13 = 633.
TEST(ResizeLimits, BandFollowsTheSideOfTheCaret) {
  const Rect caret{500, 600, 501, 620};
  const Rect work{0, 0, 1920, 1040};
  // Below the caret at 1.25: the band starts 13 pixels below it.
  EXPECT_EQ(resize_limits({100, 640, 520, 300}, caret, work, 1.25), (Rect{0, 633, 1920, 1040}));
  // A bottom exactly at caret top - gap counts as above.
  EXPECT_EQ(resize_limits({100, 287, 520, 300}, caret, work, 1.25), (Rect{0, 0, 1920, 587}));
  // The bottom is now 588, one pixel past 587, so the band below applies although the popup's top
  // is still above the caret.
  EXPECT_EQ(resize_limits({100, 288, 520, 300}, caret, work, 1.25), (Rect{0, 633, 1920, 1040}));
}

}  // namespace
}  // namespace velmora::desktop_modern_inline
