#include "tests/classic/support/tk_picture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <tk.h>

#include <cstdlib>
#include <vector>

namespace velmora::classic_test {

void save_picture(classic_tk::Interp& interp, const std::string& toplevel,
                  const std::filesystem::path& file) {
  interp.eval({"raise", toplevel});
  interp.update();
  const std::string id = interp.eval({"winfo", "id", toplevel});
  const int width = std::stoi(interp.eval({"winfo", "width", toplevel}));
  const int height = std::stoi(interp.eval({"winfo", "height", toplevel}));
  Display* display = Tk_Display(Tk_MainWindow(interp.raw()));
  XImage* image =
      XGetImage(display, static_cast<Window>(std::strtoul(id.c_str(), nullptr, 0)), 0, 0,
                static_cast<unsigned>(width), static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (image == nullptr) throw classic_tk::TclError("the window could not be read");
  std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const unsigned long pixel = XGetPixel(image, x, y);
      unsigned char* out = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
      out[0] = static_cast<unsigned char>((pixel & image->red_mask) >> 16);
      out[1] = static_cast<unsigned char>((pixel & image->green_mask) >> 8);
      out[2] = static_cast<unsigned char>(pixel & image->blue_mask);
      out[3] = 255;
    }
  XDestroyImage(image);
  const std::string photo = interp.eval({"image", "create", "photo"});
  Tk_PhotoHandle handle = Tk_FindPhoto(interp.raw(), photo.c_str());
  Tk_PhotoImageBlock block{pixels.data(), width, height, width * 4, 4, {0, 1, 2, 3}};
  Tk_PhotoPutBlock(interp.raw(), handle, &block, 0, 0, width, height, TK_PHOTO_COMPOSITE_SET);
  std::filesystem::create_directories(file.parent_path());
  interp.eval({photo, "write", file.string(), "-format", "png"});
  interp.eval({"image", "delete", photo});
}

}  // namespace velmora::classic_test
