/*
 * Sets the look of the whole window in one pass through apply: named fonts and the option database
 * for classic Tk widgets, then the clam theme with its ttk styles. Fixed values go through style
 * and state-dependent ones through map, and a map entry wins over the fixed value when its state
 * matches. The order matters, since styles belong to the theme in use and the table row height is
 * measured from a font set earlier. Last, the input method is made to follow the fields' fonts.
 */
#include "classic/desktop_theme.h"

#include <algorithm>
#include <string>
#include <vector>

#include "classic/desktop_ime.h"

namespace velmora::desktop_theme {

using classic_tk::Args;
using classic_tk::Interp;

// Builds the font description as a Tcl list, so a family name with spaces stays one element. A
// positive size is in points.
std::string font(Interp& interp, int size, bool bold) {
  std::vector<std::string> parts = {FAMILY, std::to_string(size)};
  if (bold) parts.emplace_back("bold");
  return interp.list(parts);
}

namespace {

void style(Interp& interp, const std::string& name, const Args& options) {
  Args words = {"ttk::style", "configure", name};
  words.insert(words.end(), options.begin(), options.end());
  interp.eval(words);
}

void map(Interp& interp, const std::string& name, const Args& options) {
  Args words = {"ttk::style", "map", name};
  words.insert(words.end(), options.begin(), options.end());
  interp.eval(words);
}

}  // namespace

void apply(Interp& interp) {
  const std::string body = font(interp, 13);
  const std::string strong = font(interp, 13, true);
  // These named fonts are changed in place, so widgets that already use them follow too.
  for (const char* named : {"TkDefaultFont", "TkTextFont", "TkMenuFont", "TkHeadingFont"})
    interp.eval({"font", "configure", named, "-family", FAMILY, "-size", "13"});
  // The root is a classic widget that ttk styles do not reach, so its colour is set directly.
  interp.eval({".", "configure", "-background", PAGE});

  // The option database is read when a widget is created, so these entries have no effect on
  // widgets that already exist; apply has to run before the pages are built.
  interp.eval({"option", "add", "*Toplevel.background", PAGE});
  for (const std::string kind : {"Text", "Listbox"}) {
    interp.eval({"option", "add", "*" + kind + ".font", body});
    const std::vector<std::pair<std::string, std::string>> options = {
        {"background", "#ffffff"},
        {"foreground", "#243c34"},
        {"selectBackground", "#d5e9df"},
        {"selectForeground", "#173e30"},
        {"borderWidth", "0"},
        {"highlightThickness", "1"},
        {"highlightBackground", "#d6dfd9"},
        {"highlightColor", "#39775b"}};
    // Each pair becomes a pattern such as *Text.background, which matches at any depth in the
    // widget tree. An option given when the widget is created still wins.
    for (const auto& [option, value] : options)
      interp.eval({"option", "add", "*" + kind + "." + option, value});
  }
  interp.eval({"option", "add", "*Text.padX", "12"});
  interp.eval({"option", "add", "*Text.padY", "10"});
  interp.eval({"option", "add", "*Scrollbar.width", "22"});

  // Must come before the styles: ttk stores style settings in the current theme, and settings made
  // earlier would stay with the previous one.
  interp.eval({"ttk::style", "theme", "use", "clam"});
  // The style "." supplies defaults to the others. In the same way a dotted name falls back on its
  // last part, so Page.TFrame sets just what differs from TFrame.
  style(interp, ".", {"-font", body, "-background", "#ffffff", "-foreground", "#20362b"});
  style(interp, "TFrame", {"-background", "#ffffff"});
  style(interp, "Page.TFrame", {"-background", PAGE});
  style(interp, "TNotebook", {"-background", PAGE, "-borderwidth", "0"});
  style(interp, "TNotebook.Tab",
        {"-padding", "18 12", "-font", strong, "-background", "#e8efeb", "-foreground", "#294436"});
  // Padding and expansion are the same for selected and unselected tabs, so a tab keeps its size
  // when it is chosen and its neighbours do not shift.
  map(interp, "TNotebook.Tab",
      {"-padding", "selected {18 12} !selected {18 12}", "-expand",
       "selected {0 0 0 0} !selected {0 0 0 0}", "-background",
       "selected #24583e !selected #e8efeb", "-foreground", "selected #ffffff !selected #294436",
       "-lightcolor", "selected #24583e !selected #d4dfd8"});
  style(interp, "TLabel", {"-background", "#ffffff", "-foreground", "#243c34"});
  style(interp, "Page.TLabel", {"-background", PAGE});
  style(interp, "Title.TLabel",
        {"-background", PAGE, "-font", font(interp, 24, true), "-foreground", "#1e3e31"});
  style(interp, "Section.TLabel", {"-font", font(interp, 16, true)});
  style(interp, "Muted.TLabel", {"-font", font(interp, 12), "-foreground", "#46564e"});
  // The light and dark edge colours equal the background, which leaves no visible bevel and gives
  // a flat button.
  style(interp, "TButton",
        {"-padding", "18 10", "-background", "#e9f0ec", "-foreground", "#203d2d", "-bordercolor",
         "#c6d5cb", "-lightcolor", "#e9f0ec", "-darkcolor", "#e9f0ec", "-focuscolor", "#39775b",
         "-relief", "flat"});
  // The first matching state wins, so pressed stands before active: a button held down under the
  // pointer is in both states.
  map(interp, "TButton",
      {"-background", "pressed #d3e4d8 active #e0ebe3", "-foreground", "disabled #78877e",
       "-bordercolor", "focus #39775b"});
  style(interp, "Primary.TButton",
        {"-background", "#24583e", "-foreground", "#ffffff", "-lightcolor", "#24583e", "-darkcolor",
         "#24583e", "-bordercolor", "#24583e", "-font", strong});
  // Needs its own disabled text colour, because the grey inherited from TButton is meant for a
  // light background.
  map(interp, "Primary.TButton",
      {"-background", "pressed #19432e active #347553", "-foreground",
       "disabled #d4ded8 !disabled #ffffff"});
  for (const char* field : {"TEntry", "TCombobox"}) {
    style(interp, field,
          {"-padding", "12 10", "-fieldbackground", "#ffffff", "-foreground", "#20362b",
           "-bordercolor", "#b8c9bd", "-lightcolor", "#ffffff", "-darkcolor", "#ffffff",
           "-arrowsize", "20"});
    // The readonly entries keep a combobox that only offers choices as white as an editable one.
    // The selection colours repeat those given to Text and Listbox above.
    map(interp, field,
        {"-bordercolor", "focus #39775b", "-fieldbackground", "readonly #ffffff", "-foreground",
         "readonly #243c34", "-selectbackground", "!disabled #d5e9df", "-selectforeground",
         "!disabled #173e30"});
  }
  style(interp, "TLabelframe",
        {"-background", "#ffffff", "-bordercolor", "#d5dfd7", "-relief", "solid"});
  style(interp, "TLabelframe.Label",
        {"-background", "#ffffff", "-foreground", "#365440", "-font", strong});
  style(interp, "TCheckbutton", {"-padding", "4 6", "-indicatorsize", "20"});
  // Treeview rows do not grow with the font, so the height is worked out from the body font
  // configured above plus 12 pixels: a line space of 20 gives rows of 32.
  const int linespace = std::stoi(interp.eval({"font", "metrics", "TkDefaultFont", "-linespace"}));
  style(interp, "Treeview",
        {"-font", body, "-rowheight", std::to_string(linespace + 12), "-background", "#ffffff",
         "-fieldbackground", "#ffffff", "-foreground", "#20362b"});
  style(interp, "Treeview.Heading",
        {"-font", strong, "-padding", "10 8", "-background", "#e8efeb", "-foreground", "#20362b"});
  map(interp, "Treeview", {"-background", "selected #24583e", "-foreground", "selected #ffffff"});

  for (const std::string bar : {"Vertical.TScrollbar", "Horizontal.TScrollbar"}) {
    // Turns Vertical.TScrollbar into Vertical.Scrollbar.thumb, the element name that the scroll
    // bar's layout looks up.
    const std::string thumb = bar.substr(0, bar.find(".TScrollbar")) + ".Scrollbar.thumb";
    const auto names = interp.split(interp.eval({"ttk::style", "element", "names"}));
    // Creating an element that the theme already has is an error, so it is made only if missing;
    // this also lets apply run a second time.
    if (std::find(names.begin(), names.end(), thumb) == names.end())
      interp.eval({"ttk::style", "element", "create", thumb, "from", "clam", "slider"});
    style(interp, bar,
          {"-background", "#718c7c", "-troughcolor", "#edf2ee", "-bordercolor", "#526f5f",
           "-lightcolor", "#718c7c", "-darkcolor", "#718c7c", "-arrowcolor", "#203d2d",
           "-arrowsize", "24", "-sliderlength", "44", "-gripcount", "0"});
    // The edges change together with the background in each state, so the thumb stays flat while
    // it is pressed, hovered or disabled.
    map(interp, bar,
        {"-background", "pressed #365d47 active #52745f disabled #ced8d1", "-lightcolor",
         "pressed #365d47 active #52745f disabled #ced8d1", "-darkcolor",
         "pressed #365d47 active #52745f disabled #ced8d1", "-arrowcolor", "disabled #91a196"});
  }
  desktop_ime::install(interp);
}

}  // namespace velmora::desktop_theme
