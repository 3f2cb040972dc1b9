// The scrolling page: full width, wheel routing, focus kept in view, and
// exactly its own handlers removed when it goes.
#include "classic/desktop_scroll.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace velmora::desktop_scroll {
namespace {

using classic_tk::Interp;

// Builds a scrolling page in a 400x300 main window, sends it Tk events and reads the result back
// from the canvas. scroll_content returns the inner frame, whose Tk parent is the canvas, so tests
// fill the frame and measure through the canvas. The wheel tests append a probe behind the page's
// own handler, and the shared flag reached tells whether an event got past the page. Layout has to
// be updated before sizes or positions are read. A separate test covers the text widget with its
// scrollbar.
class ScrollPage : public ::testing::Test {
 protected:
  ScrollPage() {
    interp.eval({"wm", "geometry", ".", "400x300"});
    parent = interp.path(".", "parent");
    interp.eval({"ttk::frame", parent});
    interp.eval({"pack", parent, "-fill", "both", "-expand", "1"});
    content = scroll_content(interp, parent);
    canvas = interp.eval({"winfo", "parent", content});
  }

  // A column of `count` labels, 40 pixels each.
  void fill(int count) {
    for (int i = 0; i < count; ++i) {
      const std::string label = interp.path(content, "row");
      interp.eval({"frame", label, "-height", "40", "-width", "100"});
      interp.eval({"pack", label, "-fill", "x"});
      rows.push_back(label);
    }
    // Until Tk has done its layout, sizes and the scroll region would not yet count the new rows.
    interp.update();
  }

  double first() {
    // yview answers with two fractions, the top and the bottom of the visible part; the first is 0
    // at the very top.
    return std::strtod(interp.split(interp.eval({canvas, "yview"}))[0].c_str(), nullptr);
  }

  // Sends a wheel event to widget; true when the page stopped it.
  bool wheel(const std::string& widget, int delta) {
    // Only a probe sets this flag, so a test without one bound would get true for every event.
    reached = false;
    interp.eval({"event", "generate", widget, "<MouseWheel>", "-delta", std::to_string(delta),
                 "-when", "now"});
    interp.update();
    return !reached;
  }

  Interp interp;
  std::string parent, content, canvas;
  std::vector<std::string> rows;
  bool reached = false;
};

TEST_F(ScrollPage, TheContentSpansTheViewportAndTheRegionFollowsIt) {
  fill(20);
  EXPECT_EQ(interp.eval({"winfo", "width", content}), interp.eval({"winfo", "width", canvas}));
  // The region lists left, top, right and bottom, so item 3 is its lower edge. Twenty rows of 40
  // pixels ask for at least 800, far more than the window shows.
  EXPECT_EQ(interp.split(interp.eval({canvas, "cget", "-scrollregion"}))[3],
            interp.eval({"winfo", "reqheight", content}));
  // A canvas does not stretch the windows embedded in it, so the page itself has to follow the new
  // width.
  interp.eval({"wm", "geometry", ".", "600x300"});
  interp.update();
  EXPECT_EQ(interp.eval({"winfo", "width", content}), interp.eval({"winfo", "width", canvas}));
}

TEST_F(ScrollPage, TheWheelScrollsThreeUnitsANotchAndStopsTheEvent) {
  fill(40);
  const std::string probe = interp.command("probe", [this](const classic_tk::Args&) {
    reached = true;
    return classic_tk::Reply();
  });
  // Widgets carry their toplevel among their binding tags, so a probe on the main window sees a
  // row's wheel events unless an earlier handler breaks them.
  append_binding(interp, ".", "<MouseWheel>", probe);
  EXPECT_FALSE(wheel(rows[0], 0));   // no delta: passes on
  EXPECT_TRUE(wheel(rows[0], 120));  // at the top already: stays, still stopped
  EXPECT_EQ(first(), 0.0);
  // 360 / 120 makes three notches, and three units for each gives nine.
  EXPECT_TRUE(wheel(rows[0], -360));  // nine units down
  const double nine = first();
  EXPECT_GT(nine, 0.0);
  EXPECT_TRUE(wheel(rows[0], 60));  // less than a notch: three units up
  // Nine units less three leaves six, so the page stands at 6/9 of the earlier fraction.
  EXPECT_NEAR(first(), nine * 6 / 9, 0.01);

  // Widgets that scroll by themselves, and the bar outside the content, are left alone.
  const std::string text = interp.path(content, "text");
  interp.eval({"text", text, "-height", "3"});
  interp.eval({"pack", text});
  interp.update();
  // The new text makes the content taller, which changes the fraction for the same offset, so the
  // position is read afresh.
  const double before = first();
  EXPECT_FALSE(wheel(text, -120));
  EXPECT_EQ(first(), before);
  const std::string bar = interp.path(".", "outside");
  interp.eval({"ttk::button", bar});
  EXPECT_FALSE(wheel(bar, -120));
  EXPECT_EQ(first(), before);
}

// Two rows take 80 pixels of a 300-pixel window. With nothing to scroll, the page must let the
// event pass on to the probe.
TEST_F(ScrollPage, ShortContentIgnoresTheWheel) {
  fill(2);
  reached = false;
  const std::string probe = interp.command("probe", [this](const classic_tk::Args&) {
    reached = true;
    return classic_tk::Reply();
  });
  append_binding(interp, ".", "<MouseWheel>", probe);
  EXPECT_FALSE(wheel(rows[0], -120));
  EXPECT_EQ(first(), 0.0);
}

TEST_F(ScrollPage, FocusBringsTheFieldIntoViewWithTwelvePixels) {
  // Ten rows put the entry 400 pixels down, below the visible part; the ten added after it leave
  // room to scroll it clear of the lower edge.
  fill(10);
  const std::string entry = interp.path(content, "entry");
  interp.eval({"ttk::entry", entry});
  interp.eval({"pack", entry});
  fill(10);
  interp.eval({"focus", "-force", entry});
  interp.update();
  // The entry's bottom edge sits 12 pixels above the viewport's bottom.
  const int top = std::stoi(interp.eval({"winfo", "rooty", entry})) -
                  std::stoi(interp.eval({"winfo", "rooty", canvas}));
  // Both rooty values are screen coordinates, so top is the entry's offset inside the viewport.
  const int bottom = top + std::stoi(interp.eval({"winfo", "height", entry}));
  EXPECT_EQ(bottom, std::stoi(interp.eval({"winfo", "height", canvas})) - 12);
  // A field near the top while scrolled down: back to the very top.
  const std::string first_field = interp.path(content, "entry");
  interp.eval({"ttk::entry", first_field});
  // The 5 pixels above the field are fewer than the 12-pixel margin, so a view that kept the
  // margin would start above the content; the expected position is therefore 0.
  interp.eval({"pack", first_field, "-before", rows[0], "-pady", "5 0"});
  interp.update();
  interp.eval({canvas, "yview", "moveto", "0.5"});
  interp.eval({"focus", "-force", first_field});
  interp.update();
  EXPECT_EQ(first(), 0.0);
}

TEST_F(ScrollPage, DestroyingOnePageRemovesExactlyItsHandlers) {
  const std::string other_parent = interp.path(".", "other");
  interp.eval({"ttk::frame", other_parent});
  const std::string other = scroll_content(interp, other_parent);
  append_binding(interp, ".", "<FocusIn>", "foreign_handler");
  // Each appended handler is a line of its own in the binding script, so two handlers hold one
  // newline and count as 2, and an empty script counts as 0.
  auto lines = [&](const char* sequence) {
    const std::string script = interp.eval({"bind", ".", sequence});
    return std::count(script.begin(), script.end(), '\n') + (script.empty() ? 0 : 1);
  };
  EXPECT_EQ(lines("<FocusIn>"), 3);
  EXPECT_EQ(lines("<MouseWheel>"), 2);
  interp.eval({"destroy", parent});
  interp.update();
  EXPECT_EQ(lines("<FocusIn>"), 2);
  EXPECT_EQ(lines("<MouseWheel>"), 1);
  EXPECT_NE(interp.eval({"bind", ".", "<FocusIn>"}).find("foreign_handler"), std::string::npos);
  EXPECT_TRUE(interp.exists(other));
}

TEST(ScrolledTextWidget, KeepsItsThemedBarAndPlacesItsFrame) {
  Interp interp;
  ScrolledText text(interp, ".", {"-height", "3", "-wrap", "word"});
  interp.eval({"pack", text.frame(), "-fill", "x"});
  interp.eval({text.text(), "insert", "1.0", "[exit] {"});
  // Tk keeps a newline at the end of its text, which end-1c leaves out.
  EXPECT_EQ(interp.eval({text.text(), "get", "1.0", "end-1c"}), "[exit] {");
  EXPECT_EQ(interp.eval({"winfo", "class", text.vbar()}), "TScrollbar");
  EXPECT_EQ(interp.eval({"winfo", "manager", text.frame()}), "pack");
  EXPECT_EQ(interp.eval({text.text(), "cget", "-height"}), "3");
  const auto order = interp.split(interp.eval({"pack", "slaves", text.frame()}));
  // Packed first, the bar gets its room before the text does, so a narrow frame shrinks the text
  // and not the bar.
  EXPECT_EQ(order.front(), text.vbar());
}

}  // namespace
}  // namespace velmora::desktop_scroll
