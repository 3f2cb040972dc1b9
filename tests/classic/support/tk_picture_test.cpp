// Pictures of Tk windows show what the window draws, even when taken at
// once after the window was built, shown or resized where another window is.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/classic/support/tk_picture.h"
#include "tests/support/sandbox.h"

namespace velmora::classic_test {
namespace {

class TkPicture : public ::testing::Test {
 protected:
  // The colour at (x, y) of a PNG file, as "r g b".
  std::string pixel(const std::filesystem::path& file, int x, int y) {
    const std::string photo = tk.eval({"image", "create", "photo", "-file", file.string()});
    const std::string colour = tk.eval({photo, "get", std::to_string(x), std::to_string(y)});
    tk.eval({"image", "delete", photo});
    return colour;
  }

  classic_tk::Interp tk;
  velmora::testing::TempDir folder;
};

TEST_F(TkPicture, AWindowJustBuiltShownOrResizedIsPicturedAsDrawn) {
  // The main window appears at the same time and place.
  tk.eval({"wm", "geometry", ".", "400x300+0+0"});
  // Red and blue halves that Tk draws at idle once the window is exposed
  // (themed frames: the X server paints nothing of them by itself).
  const std::string top = tk.path(".", "top");
  tk.eval({"toplevel", top});
  tk.eval({"wm", "geometry", top, "300x200+0+0"});
  for (const char* colour : {"#ff0000", "#0000ff"}) {
    const std::string style =
        std::string("Probe") + (colour[1] == 'f' ? "Red" : "Blue") + ".TFrame";
    tk.eval({"ttk::style", "configure", style, "-background", colour});
    const std::string half = tk.path(top, "half");
    tk.eval({"ttk::frame", half, "-style", style});
    tk.eval({"pack", half, "-side", "left", "-fill", "both", "-expand", "1"});
  }
  save_picture(tk, top, folder / "built.png");
  EXPECT_EQ(pixel(folder / "built.png", 20, 100), "255 0 0");
  EXPECT_EQ(pixel(folder / "built.png", 280, 100), "0 0 255");

  tk.eval({"wm", "geometry", top, "500x300"});
  save_picture(tk, top, folder / "resized.png");
  EXPECT_EQ(pixel(folder / "resized.png", 480, 280), "0 0 255");

  tk.eval({"wm", "withdraw", top});
  tk.update();
  tk.eval({"raise", "."});
  tk.eval({"wm", "deiconify", top});
  save_picture(tk, top, folder / "shown.png");
  EXPECT_EQ(pixel(folder / "shown.png", 20, 20), "255 0 0");
}

TEST_F(TkPicture, AWindowNotShownOrOfOneColourIsNoPicture) {
  const std::string top = tk.path(".", "top");
  tk.eval({"toplevel", top});
  tk.eval({"wm", "withdraw", top});
  EXPECT_THROW(save_picture(tk, top, folder / "hidden.png"), classic_tk::TclError);
  EXPECT_FALSE(std::filesystem::exists(folder / "hidden.png"));
  // All black: what a window not drawn yet looks like.
  tk.eval({top, "configure", "-background", "#000000"});
  tk.eval({"wm", "deiconify", top});
  EXPECT_THROW(save_picture(tk, top, folder / "black.png"), classic_tk::TclError);
  EXPECT_FALSE(std::filesystem::exists(folder / "black.png"));
}

}  // namespace
}  // namespace velmora::classic_test
