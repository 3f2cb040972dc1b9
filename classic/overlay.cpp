// Rendering the rows, placing the overlay beside the caret, clicks and hiding.
#include "classic/overlay.h"

#include <algorithm>

#include "classic/fill_dialog.h"
#include "classic/overlay_label.h"
#include "classic/tk_look.h"
#include "engine/inline_assist.h"
#include "windows/desktop/placement.h"
#include "windows/win32/constants.h"

namespace velmora::classic {
namespace {

constexpr const char* HIGHLIGHT = "#e3f0e7";
constexpr const char* PLAIN = "#ffffff";
constexpr const char* BORDER = "#b8cfc0";
// Added to the caret's y to get the wished position: a caret at y 300 asks for the overlay at y
// 324.
constexpr int CARET_OFFSET = 24;

// A missing member or one that is not a boolean counts as false.
bool flag(const Json& row, const char* key) {
  auto found = row.find(key);
  return found != row.end() && found->is_boolean() && found->get<bool>();
}

bool has_category(const Json& row) {
  auto found = row.find("category");
  return found != row.end() && found->is_string() && !found->get<std::string>().empty();
}

// Text that does not start with an integer, or one too large for int, becomes 0.
int number(const std::string& text) {
  try {
    return std::stoi(text);
  } catch (const std::exception&) {
    return 0;
  }
}

}  // namespace

// The toplevel is withdrawn before the event loop can map it, so it does not flash up at a default
// place. Idle tasks run before the native window is wrapped, and its styles are set while it is
// still hidden.
Overlay::Overlay(classic_tk::Interp& interp, const std::string& root) : interp_(interp) {
  toplevel_ = interp_.path(root, "overlay");
  interp_.eval({"toplevel", toplevel_});
  interp_.eval({"wm", "withdraw", toplevel_});
  interp_.eval({"wm", "overrideredirect", toplevel_, "1"});
  // The overlay never has the focus, so the border it shows is drawn in the
  // highlight's unfocused colour: both carry the overlay's green.
  interp_.eval({toplevel_, "configure", "-background", PLAIN, "-highlightthickness", "1",
                "-highlightcolor", BORDER, "-highlightbackground", BORDER});
  list_panel_ = interp_.path(toplevel_, "rows");
  interp_.eval({"frame", list_panel_, "-background", PLAIN});
  interp_.eval({"pack", list_panel_, "-fill", "x"});
  // One command serves all rows; each row's binding adds its index as args[1]. Capturing the bare
  // pointer works because deleteLater, which the destructor also calls, deletes the command.
  click_command_ = interp_.command("overlay_click", [this](const classic_tk::Args& args) {
    if (args.size() > 1) click(number(args[1]));
    return classic_tk::Reply();
  });
  interp_.update_idletasks();
  native_ = std::make_unique<classic_tk::NativeWindow>(interp_, toplevel_);
  // WS_EX_NOACTIVATE keeps a click on a row from activating the overlay, and WS_EX_TOOLWINDOW
  // keeps it off the taskbar and out of Alt+Tab.
  native_->add_ex_style(win32::WS_EX_NOACTIVATE | win32::WS_EX_TOOLWINDOW);
}

Overlay::~Overlay() {
  if (!destroyed_) deleteLater();
}

std::vector<std::string> Overlay::row_labels() const {
  std::vector<std::string> labels;
  for (const std::string& child : children(interp_, list_panel_))
    labels.push_back(interp_.eval({child, "cget", "-text"}));
  return labels;
}

// Updates the rows, measures the overlay and shows it near the caret. Returns false, with the
// overlay hidden, when no position can be found.
bool Overlay::present(inline_assist::Inline& engine, const inline_assist::CaptureTarget& target,
                      win32::POINT caret) {
  // Remembered for click(), which Tk calls later, outside any call from the engine.
  engine_ = &engine;
  std::vector<std::string> labels;
  for (const Json& row : engine.rows())
    labels.push_back(inline_assist::candidate_label(row));
  // Widgets are rebuilt only when the texts differ from those on screen. Moving the selection
  // merely recolours the existing rows.
  if (!rendered_ || *rendered_ != labels) rebuild(engine, labels);

  // Children are matched to the selection by their order. A selected index outside the list
  // highlights no row.
  const int selected = engine.selected();
  int index = 0;
  for (const std::string& child : children(interp_, list_panel_))
    interp_.eval({child, "configure", "-background", index++ == selected ? HIGHLIGHT : PLAIN});

  // The requested size is only up to date once Tk has processed the pending layout.
  interp_.update_idletasks();
  const int width = number(interp_.eval({"winfo", "reqwidth", toplevel_}));
  const int height = number(interp_.eval({"winfo", "reqheight", toplevel_}));
  std::optional<desktop_win32::Rect> avoid;
  if (target.caret_rect) {
    const win32::RECT& r = *target.caret_rect;
    avoid = desktop_win32::Rect{r.left, r.top, r.right, r.bottom};
  }
  const auto corner = desktop_win32::popup_position(
      target.hwnd, width, height, desktop_win32::Point{caret.x, caret.y + CARET_OFFSET}, avoid);
  if (!corner) {
    native_->hide();
    return false;
  }
  native_->place_topmost(corner->x, corner->y, width, height);
  return true;
}

// Replaces all row widgets, adding rows until the next would exceed the height limit. A 1080 px
// screen allows 920 px; on a 360 px screen the floor of 240 applies, since 360 - 160 is only 200.
void Overlay::rebuild(inline_assist::Inline& engine, const std::vector<std::string>& labels) {
  for (const std::string& child : children(interp_, list_panel_))
    interp_.eval({"destroy", child});
  const int screen = number(interp_.eval({"winfo", "screenheight", toplevel_}));
  const int limit = std::max(240, screen - 160);
  // A copy in the same order as labels, so index i names the same candidate in both.
  const std::vector<Json> rows = engine.rows();
  const std::string look = font(interp_, 13);
  int used = 0;
  std::size_t kept = labels.size();
  for (std::size_t i = 0; i < labels.size(); ++i) {
    const bool pharmacy = flag(rows[i], "pharmacy");
    const std::string label = interp_.path(list_panel_, "row");
    interp_.eval({"label",       label,
                  "-text",       labels[i],
                  "-anchor",     "w",
                  "-justify",    "left",
                  "-width",      has_category(rows[i]) ? "64" : "52",
                  "-padx",       "14",
                  "-pady",       "7",
                  "-wraplength", pharmacy ? "640" : "0",
                  "-font",       look,
                  "-background", "white",
                  "-foreground", "#20362b",
                  "-cursor",     "hand2"});
    interp_.update_idletasks();
    const int height = number(interp_.eval({"winfo", "reqheight", label}));
    // The first row stays however tall it is, so a list with candidates is never empty. With 36 px
    // rows and a limit of 920, 25 rows use 900 and the 26th is destroyed before it is packed.
    if (i != 0 && used + height > limit) {
      interp_.eval({"destroy", label});
      kept = i;
      break;
    }
    used += height;
    interp_.eval({"pack", label, "-fill", "x"});
    interp_.eval(
        {"bind", label, "<ButtonPress-1>", interp_.list({click_command_, std::to_string(i)})});
  }
  // Only rows at the end are dropped, so the indices already bound to clicks stay right. The
  // engine is told the shorter count, and rendered_ keeps just the labels shown, for the
  // comparison in present().
  if (kept < labels.size()) engine.keep_rows(kept);
  rendered_ = std::vector<std::string>(labels.begin(), labels.begin() + kept);
}

// Nothing has been presented yet while engine_ is null, and a closed engine takes no more clicks.
void Overlay::click(int index) {
  if (engine_ == nullptr || engine_->closed()) return;
  // A refused insertion is the engine's to record; the click changes nothing else.
  try {
    engine_->click_candidate(index);
  } catch (const std::exception& failure) {
    engine_->set_last_error(failure_text(failure));
  }
}

// deleteLater releases native_, so there is nothing left to hide after it.
void Overlay::hide() {
  if (!destroyed_) native_->hide();
}

// The returned pointer can be dropped here, because open() has already handed the dialog to the
// engine.
void Overlay::open_phrase(inline_assist::Inline& engine,
                          std::shared_ptr<inline_assist::CaptureTarget> target,
                          const std::string& body) {
  FillDialog::open(interp_, engine, std::move(target), body);
}

// Can be called repeatedly and also runs from the destructor. The native wrapper is released
// before the window it refers to is destroyed.
void Overlay::deleteLater() {
  if (destroyed_) return;
  destroyed_ = true;
  native_.reset();
  interp_.delete_command(click_command_);
  if (interp_.exists(toplevel_)) interp_.eval({"destroy", toplevel_});
}

}  // namespace velmora::classic
