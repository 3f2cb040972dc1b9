/*
 * Measures a laid-out Tk window and returns one line of text for each lack of room it finds.
 * fit_findings() starts a Walk, which checks the toplevel against the screen and then descends the
 * widget tree, passing down the window's box and the visible part of the enclosing canvas. Boxes
 * are in screen pixels, so widgets at different depths compare directly. Sizes are read as they
 * stand and no update runs here, so the caller must have the window mapped and laid out first.
 */
#include "tests/classic/support/tk_fit.h"

#include <algorithm>
#include <optional>
#include <set>

namespace velmora::classic_test {
namespace {

struct Box {
  int x = 0, y = 0, width = 0, height = 0;
  int right() const { return x + width; }
  int bottom() const { return y + height; }
  bool holds(const Box& inner) const {
    return inner.x >= x && inner.y >= y && inner.right() <= right() && inner.bottom() <= bottom();
  }
  // Strict comparisons: boxes that only share an edge do not meet.
  bool meets(const Box& other) const {
    return other.x < right() && x < other.right() && other.y < bottom() && y < other.bottom();
  }
  // The overlap of the two boxes. A box at x 10, 50 wide, within one at x 0, 40 wide, gives x 10
  // and width 30; with no overlap the size is clamped to 0.
  Box within(const Box& outer) const {
    Box out;
    out.x = std::max(x, outer.x);
    out.y = std::max(y, outer.y);
    out.width = std::max(0, std::min(right(), outer.right()) - out.x);
    out.height = std::max(0, std::min(bottom(), outer.bottom()) - out.y);
    return out;
  }
};

// Widgets whose text is cut when they get less than they ask for.
const std::set<std::string> TEXT_KINDS = {
    "TLabel", "Label", "TButton",   "Button",      "TCheckbutton", "TRadiobutton",
    "TEntry", "Entry", "TCombobox", "TMenubutton", "Checkbutton",  "Radiobutton"};
// Widgets that scroll their own lines: shorter than asked is fine, up to a point.
const std::set<std::string> LINE_VIEWS = {"Text", "Treeview", "Listbox"};
const std::set<std::string> BUTTONS = {"TButton", "Button"};

class Walk {
 public:
  Walk(classic_tk::Interp& interp, std::string toplevel)
      : tk_(interp), toplevel_(std::move(toplevel)) {}

  std::vector<std::string> run() {
    const Box window = box(toplevel_);
    const Box screen{0, 0, number({"winfo", "screenwidth", toplevel_}),
                     number({"winfo", "screenheight", toplevel_})};
    if (!screen.holds(window)) note(toplevel_, "not wholly on the screen", window, screen);
    visit(toplevel_, window, std::nullopt);
    return findings_;
  }

 private:
  int number(std::initializer_list<std::string_view> words) { return std::stoi(tk_.eval(words)); }

  Box box(const std::string& widget) {
    return {number({"winfo", "rootx", widget}), number({"winfo", "rooty", widget}),
            number({"winfo", "width", widget}), number({"winfo", "height", widget})};
  }

  std::string text(const std::string& widget) {
    // Not every widget has a -text option, so a failed cget counts as no label.
    auto shown = tk_.try_eval({widget, "cget", "-text"});
    return shown.code == 0 ? shown.value : std::string();
  }

  static std::string size(const Box& box) {
    return std::to_string(box.width) + "x" + std::to_string(box.height) + "+" +
           std::to_string(box.x) + "+" + std::to_string(box.y);
  }

  void note(const std::string& widget, const std::string& what, const Box& got, const Box& room) {
    std::string line = widget + " (" + tk_.eval({"winfo", "class", widget}) + ")";
    if (const std::string label = text(widget); !label.empty()) line += " \"" + label + "\"";
    findings_.push_back(line + ": " + what + ", " + size(got) + " in " + size(room));
  }

  void visit(const std::string& parent, const Box& window, std::optional<Box> viewport) {
    for (const std::string& child : tk_.split(tk_.eval({"winfo", "children", parent}))) {
      // Other toplevels are windows of their own, with their own edges.
      if (tk_.eval({"winfo", "toplevel", child}) != toplevel_) continue;
      const std::string manager = tk_.eval({"winfo", "manager", child});
      // Children of an unmapped widget are not visited, and one with no manager, such as a page
      // taken off with pack forget, is not noted.
      if (tk_.eval({"winfo", "ismapped", child}) != "1") {
        // Pack and grid unmap what they have no room for.
        if (manager == "pack" || manager == "grid" || manager == "place")
          note(child, "laid out but given no room", box(child), box(parent));
        continue;
      }
      const std::string kind = tk_.eval({"winfo", "class", child});
      const Box got = box(child);
      const Box asked{got.x, got.y, number({"winfo", "reqwidth", child}),
                      number({"winfo", "reqheight", child})};
      // Inside a canvas, content may lie beyond the window, since scrolling can bring it into
      // view.
      if (!viewport && !window.holds(got)) note(child, "runs past the window's edge", got, window);
      if (TEXT_KINDS.count(kind) && (got.width < asked.width || got.height < asked.height))
        note(child, "smaller than its text", got, asked);
      // Asking for 100 pixels, a list passes at 50 and is noted at 49.
      if (LINE_VIEWS.count(kind) && got.height * 2 < asked.height)
        note(child, "less than half the lines it asks for", got, asked);
      // A button wholly scrolled out of sight passes; only one cut by the edge is noted.
      if (viewport && BUTTONS.count(kind) && viewport->meets(got) && !viewport->holds(got))
        note(child, "cut by the edge of its scrolling page", got, *viewport);
      std::optional<Box> inner = viewport;
      // A nested canvas shows no more than the outer one does, so its viewport is the overlap.
      if (kind == "Canvas") inner = viewport ? got.within(*viewport) : got;
      visit(child, window, inner);
    }
  }

  classic_tk::Interp& tk_;
  std::string toplevel_;
  std::vector<std::string> findings_;
};

}  // namespace

std::vector<std::string> fit_findings(classic_tk::Interp& interp, const std::string& toplevel) {
  return Walk(interp, toplevel).run();
}

}  // namespace velmora::classic_test
