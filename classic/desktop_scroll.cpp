/*
 * Provides a Text with its scroll bar, helpers that add and remove a single handler of a shared
 * binding, and a scrolling page made of a canvas with a frame inside. For a page, scroll_content
 * creates the widgets and registers Tcl commands that lead back to a Page record. Size changes are
 * bound on the page's own widgets, while focus and wheel handlers sit on the toplevel and are
 * therefore filtered by the widget they name. When the canvas is destroyed, release_bindings takes
 * the toplevel handlers off again.
 */
#include "classic/desktop_scroll.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

namespace velmora::desktop_scroll {

using classic_tk::Args;
using classic_tk::Interp;
using classic_tk::Reply;

ScrolledText::ScrolledText(Interp& interp, const std::string& master, const Args& options) {
  // An empty master stands for the root window.
  frame_ = interp.path(master.empty() ? "." : master, "scrolled");
  interp.eval({"frame", frame_});
  text_ = interp.path(frame_, "text");
  vbar_ = interp.path(frame_, "vbar");
  Args create = {"text", text_};
  create.insert(create.end(), options.begin(), options.end());
  interp.eval(create);
  // The link runs both ways: dragging the bar calls the text's yview, and the text reports its
  // visible part through the bar's set.
  interp.eval({"ttk::scrollbar", vbar_, "-orient", "vertical", "-command", text_ + " yview"});
  interp.eval({text_, "configure", "-yscrollcommand", vbar_ + " set"});
  // The bar is packed first so that it keeps its width when the frame narrows.
  interp.eval({"pack", vbar_, "-side", "right", "-fill", "y"});
  interp.eval({"pack", text_, "-side", "left", "-fill", "both", "-expand", "1"});
}

void append_binding(Interp& interp, const std::string& tag, const std::string& sequence,
                    const std::string& script) {
  interp.eval({"bind", tag, sequence, "+" + script});
}

// Tk returns the scripts appended to a binding joined by newlines, so the binding is split into
// lines and written back without the first line equal to script. The script must therefore be a
// single line, exactly as it was appended. Blank lines are dropped, and a second identical line
// stays.
void remove_binding(Interp& interp, const std::string& tag, const std::string& sequence,
                    const std::string& script) {
  const std::string current = interp.eval({"bind", tag, sequence});
  std::vector<std::string> lines;
  std::size_t start = 0;
  bool removed = false;
  while (start <= current.size()) {
    std::size_t end = current.find('\n', start);
    if (end == std::string::npos) end = current.size();
    std::string line = current.substr(start, end - start);
    if (!removed && line == script)
      removed = true;
    else if (!line.empty())
      lines.push_back(line);
    start = end + 1;
  }
  // Without a match the binding is left untouched rather than rewritten.
  if (!removed) return;
  std::string rest;
  for (const auto& line : lines)
    rest += (rest.empty() ? "" : "\n") + line;
  // When no other handler is left, the empty script makes Tk remove the binding.
  interp.eval({"bind", tag, sequence, rest});
}

namespace {

// One scrolling page: its widgets, and the handlers it put on the toplevel.
struct Page {
  Interp* interp = nullptr;
  std::string canvas;
  std::string content;
  std::string item;
  std::string toplevel;
  std::vector<std::pair<std::string, std::string>> handlers;  // sequence, script
  std::vector<std::string> commands;

  // Climbs from the widget through its parents until it meets the content frame; the root's parent
  // is empty, which ends the search. The content frame counts as inside itself.
  bool inside_content(const std::string& widget) const {
    std::string current = widget;
    while (!current.empty()) {
      if (current == content) return true;
      current = interp->eval({"winfo", "parent", current});
    }
    return false;
  }

  // The visible part as two fractions of the scroll region's height, 0 at the top and 1 at the
  // bottom.
  std::pair<double, double> view() const {
    auto parts = interp->split(interp->eval({canvas, "yview"}));
    return {std::strtod(parts.at(0).c_str(), nullptr), std::strtod(parts.at(1).c_str(), nullptr)};
  }

  int number(std::initializer_list<std::string_view> words) const {
    return std::stoi(interp->eval(words));
  }

  // Scrolls just far enough to show the newly focused widget with 12 pixels to spare, and leaves
  // the view alone if the widget is already fully visible.
  void follow_focus(const std::string& widget) {
    if (widget == content || !inside_content(widget)) return;
    // Lets pending geometry work finish first; a widget that was just packed would otherwise
    // report an outdated position and height.
    interp->update_idletasks();
    // Both positions are on the screen, so their difference is the widget's offset within the
    // content, whatever the current scroll position.
    const int top = number({"winfo", "rooty", widget}) - number({"winfo", "rooty", content});
    const int bottom = top + number({"winfo", "height", widget});
    const int height = std::max(1, number({"winfo", "height", content}));
    auto [first, last] = view();
    double target = -1;
    // With content 2000 high, a canvas of 500 and the view at the top, a field from 600 to 640
    // ends below 500, so the target is (640 - 500 + 12) / 2000 = 0.076. In the other direction, a
    // field at 100 above the view gives (100 - 12) / 2000 = 0.044.
    if (top < first * height)
      target = std::max(0, top - 12) / static_cast<double>(height);
    else if (bottom > last * height)
      target = std::max(0, bottom - number({"winfo", "height", canvas}) + 12) /
               static_cast<double>(height);
    if (target >= 0) interp->eval({canvas, "yview", "moveto", std::to_string(target)});
  }

  Reply route_wheel(const std::string& widget, const std::string& delta_text) {
    const int delta = std::atoi(delta_text.c_str());
    if (delta == 0 || !inside_content(widget)) return {};
    static const std::vector<std::string> SELF_SCROLLING = {"Text", "Listbox", "Treeview",
                                                            "TCombobox"};
    // By Tk's default binding order a widget's class handles the wheel before its toplevel does,
    // so moving the page as well would scroll two things at once.
    const std::string kind = interp->eval({"winfo", "class", widget});
    if (std::find(SELF_SCROLLING.begin(), SELF_SCROLLING.end(), kind) != SELF_SCROLLING.end())
      return {};
    auto [first, last] = view();
    // The whole page is visible, so there is nothing to scroll and the event goes on to other
    // handlers.
    if (first == 0 && last == 1) return {};
    // One notch of 120 moves three units and -240 moves six down. Smaller deltas, as from a fine
    // wheel, divide to 0 and are raised to one step.
    const int steps = std::max(1, std::abs(delta) / 120);
    interp->eval(
        {canvas, "yview", "scroll", std::to_string(delta > 0 ? -3 * steps : 3 * steps), "units"});
    // Stops the remaining bindings for this event, so the wheel turn is used once.
    return Reply::stop();
  }

  void release_bindings(const std::string& widget) {
    if (widget != canvas) return;
    // The toplevel can outlive the page, and its handlers would then go on naming a canvas that no
    // longer exists.
    for (const auto& [sequence, script] : handlers) {
      try {
        remove_binding(*interp, toplevel, sequence, script);
      } catch (const classic_tk::TclError&) {
        // The toplevel is going too.
      }
    }
    handlers.clear();
    for (const auto& name : commands)
      interp->delete_command(name);
  }
};

}  // namespace

std::string scroll_content(Interp& interp, const std::string& parent, const std::string& padding) {
  auto page = std::make_shared<Page>();
  page->interp = &interp;
  page->canvas = interp.path(parent, "page");
  interp.eval({"canvas", page->canvas, "-background", "white", "-highlightthickness", "0"});
  const std::string bar = interp.path(parent, "pagebar");
  interp.eval({"ttk::scrollbar", bar, "-orient", "vertical", "-command", page->canvas + " yview"});
  interp.eval({"pack", bar, "-side", "right", "-fill", "y"});
  interp.eval({"pack", page->canvas, "-side", "left", "-fill", "both", "-expand", "1"});
  page->content = interp.path(page->canvas, "content");
  interp.eval({"ttk::frame", page->content, "-padding", padding});
  // Anchored by its top left corner at the origin, so the content starts where the canvas view
  // starts.
  page->item = interp.eval(
      {page->canvas, "create", "window", "0", "0", "-window", page->content, "-anchor", "nw"});
  interp.eval({page->canvas, "configure", "-yscrollcommand", bar + " set"});

  // The page's commands hold the page; deleting them (when the canvas goes) frees it.
  auto add = [&](std::string_view hint, classic_tk::Command fn) {
    std::string name = interp.command(hint, std::move(fn));
    page->commands.push_back(name);
    return name;
  };
  Page* self = page.get();
  // Runs when the content changes size; the scroll region does not follow by itself, and an old
  // one would cut off added content or leave empty space.
  const std::string region = add("scroll_region", [self, page](const Args&) -> Reply {
    self->interp->eval({self->canvas, "configure", "-scrollregion",
                        self->interp->eval({self->canvas, "bbox", "all"})});
    return {};
  });
  // Gives the content the canvas's width while its height stays its own. Text that wraps
  // differently then changes the height, which brings the region handler into play.
  const std::string width = add("scroll_width", [self](const Args& args) -> Reply {
    self->interp->eval({self->canvas, "itemconfigure", self->item, "-width", args.at(1)});
    return {};
  });
  interp.eval({"bind", page->content, "<Configure>", region});
  interp.eval({"bind", page->canvas, "<Configure>", width + " %w"});

  page->toplevel = interp.eval({"winfo", "toplevel", parent});
  const std::string focus = add("follow_focus", [self](const Args& args) -> Reply {
    self->follow_focus(args.at(1));
    return {};
  });
  const std::string wheel = add("route_wheel", [self](const Args& args) -> Reply {
    return self->route_wheel(args.at(1), args.at(2));
  });
  // The toplevel is among the default binding tags of the widgets inside it, so one handler there
  // serves fields added to the page later. The scripts are kept word for word because
  // remove_binding compares whole lines.
  page->handlers = {{"<FocusIn>", focus + " %W"}, {"<MouseWheel>", wheel + " %W %D"}};
  for (const auto& [sequence, script] : page->handlers)
    append_binding(interp, page->toplevel, sequence, script);
  const std::string release = add("release_bindings", [self](const Args& args) -> Reply {
    self->release_bindings(args.at(1));
    return {};
  });
  interp.eval({"bind", page->canvas, "<Destroy>", release + " %W"});
  return page->content;
}

}  // namespace velmora::desktop_scroll
