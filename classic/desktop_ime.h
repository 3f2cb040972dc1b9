#pragma once
// Keeps the input method's composition font equal to the font of the Tk
// input field the user types in, so Hangul still being composed looks like
// the field's own text.
#include <map>
#include <memory>
#include <string>

#include "classic/tk/native_window.h"
#include "classic/tk/tcl_interp.h"
#include "windows/win32/types.h"

namespace velmora::desktop_ime {

// The widget's current font as the composition font. TclError passes.
win32::LOGFONTW input_font(classic_tk::Interp& interp, const std::string& widget);

class CompositionFont {
 public:
  // Appends its handler to the tag "all" for <FocusIn> and <KeyPress>.
  explicit CompositionFont(classic_tk::Interp& interp);

  // Applies the widget's font to its toplevel's input context; true only
  // when the font was set.
  bool sync(const std::string& widget);
  // The handler: sync, with every failure swallowed.
  void on_input(const std::string& widget);

 private:
  classic_tk::Interp& interp_;
  std::map<std::string, std::unique_ptr<classic_tk::NativeWindow>> windows_;
};

// Gives the interpreter's root exactly one CompositionFont.
void install(classic_tk::Interp& interp);

}  // namespace velmora::desktop_ime
