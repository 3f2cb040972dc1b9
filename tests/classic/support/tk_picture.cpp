#include "tests/classic/support/tk_picture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <tk.h>

#include <cstdlib>
#include <vector>

namespace velmora::classic_test {

namespace {

// Lets the X server and Tk finish what is under way: a map, a resize, the
// exposures they cause and the redraws Tk does for them at idle. XSync
// returns once the server has done every request and queued every event they
// caused, so when no event is left after it, everything is drawn.
void settle(classic_tk::Interp& interp, Display* display, const std::string& toplevel) {
  constexpr int ROUNDS = 200;
  for (int round = 0; round < ROUNDS; ++round) {
    interp.update();
    XSync(display, False);
    if (XPending(display) == 0 && interp.eval({"winfo", "viewable", toplevel}) == "1") return;
  }
  throw classic_tk::TclError("the window " + toplevel + " is not shown");
}

std::vector<Window> children(Display* display, Window window, Window* parent = nullptr) {
  Window root = 0, up = 0, *list = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, window, &root, &up, &list, &count)) return {};
  std::vector<Window> out(list, list + count);
  if (list != nullptr) XFree(list);
  if (parent != nullptr) *parent = up;
  return out;
}

// XGetImage gives what the screen shows, so a window above this one (another
// test's, left behind) would be pictured in its place.
void ensure_uncovered(Display* display, Window window, const std::string& toplevel) {
  const Window root = DefaultRootWindow(display);
  Window outer = window, parent = 0;
  while (true) {
    children(display, outer, &parent);
    if (parent == root || parent == 0) break;
    outer = parent;
  }
  XWindowAttributes own;
  XGetWindowAttributes(display, outer, &own);
  const std::vector<Window> stack = children(display, root);  // bottom to top
  bool above = false;
  for (Window sibling : stack) {
    if (sibling == outer) {
      above = true;
      continue;
    }
    XWindowAttributes other;
    if (!above || !XGetWindowAttributes(display, sibling, &other) || other.map_state != IsViewable)
      continue;
    if (other.x < own.x + own.width && own.x < other.x + other.width &&
        other.y < own.y + own.height && own.y < other.y + other.height)
      throw classic_tk::TclError("another window covers " + toplevel);
  }
}

}  // namespace

void save_picture(classic_tk::Interp& interp, const std::string& toplevel,
                  const std::filesystem::path& file) {
  Display* display = Tk_Display(Tk_MainWindow(interp.raw()));
  settle(interp, display, toplevel);
  // Raised once shown: Tk restacks only a window that is mapped.
  interp.eval({"raise", toplevel});
  settle(interp, display, toplevel);
  const std::string id = interp.eval({"winfo", "id", toplevel});
  const auto window = static_cast<Window>(std::strtoul(id.c_str(), nullptr, 0));
  ensure_uncovered(display, window, toplevel);
  const int width = std::stoi(interp.eval({"winfo", "width", toplevel}));
  const int height = std::stoi(interp.eval({"winfo", "height", toplevel}));
  XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (image == nullptr) throw classic_tk::TclError("the window could not be read");
  std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 4);
  bool drawn = false;
  const unsigned long first = XGetPixel(image, 0, 0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const unsigned long pixel = XGetPixel(image, x, y);
      drawn = drawn || pixel != first;
      unsigned char* out = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
      out[0] = static_cast<unsigned char>((pixel & image->red_mask) >> 16);
      out[1] = static_cast<unsigned char>((pixel & image->green_mask) >> 8);
      out[2] = static_cast<unsigned char>(pixel & image->blue_mask);
      out[3] = 255;
    }
  XDestroyImage(image);
  if (!drawn) throw classic_tk::TclError("nothing is drawn in " + toplevel);
  const std::string photo = interp.eval({"image", "create", "photo"});
  Tk_PhotoHandle handle = Tk_FindPhoto(interp.raw(), photo.c_str());
  Tk_PhotoImageBlock block{pixels.data(), width, height, width * 4, 4, {0, 1, 2, 3}};
  Tk_PhotoPutBlock(interp.raw(), handle, &block, 0, 0, width, height, TK_PHOTO_COMPOSITE_SET);
  std::filesystem::create_directories(file.parent_path());
  interp.eval({photo, "write", file.string(), "-format", "png"});
  interp.eval({"image", "delete", photo});
}

}  // namespace velmora::classic_test
