// The classic theme and the composition font on the simulated desktop.
#include <gtest/gtest.h>

#include "classic/desktop_ime.h"
#include "classic/desktop_theme.h"
#include "windows/win32/sim/sim_desktop.h"

namespace velmora::desktop_theme {
namespace {

using classic_tk::Interp;

// Applies the theme to a live Tk interpreter and checks the font handed to the input method, with
// the Win32 calls landing on a simulated desktop. The fixture installs that desktop before a test
// calls apply or moves the focus, and keeps a pointer to it so that tests can count calls or make
// one fail. apply also binds the composition handlers, so a focus change alone causes the font
// calls counted later. The parameterised fixture reuses this set-up for the rounding of font
// sizes.
class Theme : public ::testing::Test {
 protected:
  Theme() : desktop(std::make_shared<win32::SimDesktop>()) { win32::set_api(desktop); }
  std::shared_ptr<win32::SimDesktop> desktop;
  Interp interp;
};

TEST_F(Theme, AppliesFontsStylesAndDefaultsTwiceWithoutChange) {
  apply(interp);
  apply(interp);
  EXPECT_EQ(interp.eval({"font", "configure", "TkDefaultFont", "-size"}), "13");
  EXPECT_EQ(interp.eval({"font", "configure", "TkDefaultFont", "-family"}), "맑은 고딕");
  EXPECT_EQ(interp.eval({".", "cget", "-background"}), "#f2f5f3");
  EXPECT_EQ(interp.eval({"ttk::style", "theme", "use"}), "clam");
  const std::string text = interp.path(".", "text");
  // Made after apply, because Tk reads option defaults when a widget is created and not
  // afterwards.
  interp.eval({"text", text});
  EXPECT_EQ(interp.eval({text, "cget", "-padx"}), "12");
  EXPECT_EQ(interp.eval({text, "cget", "-highlightcolor"}), "#39775b");
  const std::string top = interp.path(".", "top");
  interp.eval({"toplevel", top});
  EXPECT_EQ(interp.eval({top, "cget", "-background"}), "#f2f5f3");
  EXPECT_EQ(interp.eval({"ttk::style", "lookup", "Primary.TButton", "-foreground", "disabled"}),
            "#d4ded8");
  // Equal padding in both states keeps a tab from changing size when it is selected.
  EXPECT_EQ(interp.eval({"ttk::style", "lookup", "TNotebook.Tab", "-padding", "selected"}),
            interp.eval({"ttk::style", "lookup", "TNotebook.Tab", "-padding", "!selected"}));
  // The row height depends on the font found on this machine, so the expected value is computed: a
  // line of 20 pixels would give rows of 32.
  const int linespace = std::stoi(interp.eval({"font", "metrics", "TkDefaultFont", "-linespace"}));
  EXPECT_EQ(interp.eval({"ttk::style", "lookup", "Treeview", "-rowheight"}),
            std::to_string(linespace + 12));
  const auto names = interp.split(interp.eval({"ttk::style", "element", "names"}));
  EXPECT_EQ(std::count(names.begin(), names.end(), "Vertical.Scrollbar.thumb"), 1);
  // One composition handler of each kind on the tag "all".
  const std::string focus = interp.eval({"bind", "all", "<FocusIn>"});
  EXPECT_EQ(std::count(focus.begin(), focus.end(), '\n'), 0);
}

TEST_F(Theme, TheCompositionFontFollowsTheFocusedField) {
  interp.eval({"tk", "scaling", "1.3333"});
  apply(interp);
  const std::string entry = interp.path(".", "entry");
  interp.eval({"ttk::entry", entry, "-font",
               interp.list({"Nanum Gothic", "10", "bold", "italic", "underline"})});
  interp.eval({"pack", entry});
  interp.update();
  interp.eval({"focus", "-force", entry});
  interp.update();
  // The number of focus events is left open, but each font set must be matched by one release of
  // its context.
  const int sets = desktop->calls("ImmSetCompositionFontW");
  EXPECT_GE(sets, 1);
  EXPECT_EQ(desktop->calls("ImmReleaseContext"), sets);

  // The cast is unchecked, so this key must hold a CompositionFont, and the raw pointer relies on
  // the interpreter keeping the object alive.
  auto* ime = static_cast<desktop_ime::CompositionFont*>(interp.attachment("_velmora_ime").get());
  ASSERT_NE(ime, nullptr);
  const win32::LOGFONTW resolved = desktop_ime::input_font(interp, entry);
  // 10 points at 1.3333 pixels a point make 13.333, rounded to 13; the minus sign marks a
  // character height in a LOGFONTW.
  EXPECT_EQ(resolved.lfHeight, -13);
  EXPECT_EQ(resolved.lfWeight, 700);
  EXPECT_EQ(resolved.lfItalic, 1);
  EXPECT_EQ(resolved.lfUnderline, 1);
  EXPECT_EQ(resolved.lfStrikeOut, 0);
  EXPECT_EQ(resolved.lfCharSet, 1);

  // Not a text field: nothing is asked.
  const std::string button = interp.path(".", "button");
  interp.eval({"ttk::button", button});
  const int contexts = desktop->calls("ImmGetContext");
  EXPECT_FALSE(ime->sync(button));
  EXPECT_EQ(desktop->calls("ImmGetContext"), contexts);
  // No input context: false, and nothing to release.
  desktop->fail_next("ImmGetContext", 0);
  const int releases = desktop->calls("ImmReleaseContext");
  EXPECT_FALSE(ime->sync(entry));
  EXPECT_EQ(desktop->calls("ImmReleaseContext"), releases);
  // A destroyed widget's key press reports nothing.
  ime->on_input(".gone");
}

struct FontCase {
  // Size and scaling are kept as the words handed to Tcl, and height is the expected lfHeight,
  // negative for a character height.
  const char* size;
  const char* scaling;
  int height;
};

class InputFont : public Theme, public ::testing::WithParamInterface<FontCase> {};

// 9 points at 1.5 make exactly 13.5, which goes to the even neighbour 14, while 10 at 1.3333 is no
// tie and goes to 13.
TEST_P(InputFont, PixelSizesRoundToEven) {
  interp.eval({"tk", "scaling", GetParam().scaling});
  const std::string entry = interp.path(".", "entry");
  interp.eval({"entry", entry, "-font", interp.list({"Nanum Gothic", GetParam().size})});
  EXPECT_EQ(desktop_ime::input_font(interp, entry).lfHeight, GetParam().height);
}

INSTANTIATE_TEST_SUITE_P(Sizes, InputFont,
                         ::testing::Values(FontCase{"10", "1.3333", -13},
                                           FontCase{"9", "1.5", -14}));

}  // namespace
}  // namespace velmora::desktop_theme
