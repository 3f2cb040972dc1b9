#pragma once
// The classic window's two scrolling building blocks: a Text with a themed
// scroll bar, and a vertically scrolling page whose content frame always
// spans its viewport, follows the focus and takes the mouse wheel.
#include <string>

#include "classic/tk/tcl_interp.h"

namespace velmora::desktop_scroll {

// A Tk Text inside a frame of its own with a ttk scroll bar. Geometry
// commands go to frame(); everything else to text().
class ScrolledText {
 public:
  // options are Text options ("-height", "3", "-wrap", "word", ...).
  ScrolledText(classic_tk::Interp& interp, const std::string& master,
               const classic_tk::Args& options = {});

  const std::string& frame() const { return frame_; }
  const std::string& text() const { return text_; }
  const std::string& vbar() const { return vbar_; }

 private:
  std::string frame_;
  std::string text_;
  std::string vbar_;
};

// Builds a scrolling page in parent (packed) and returns its content frame,
// whose master is the page canvas. padding is any ttk frame padding.
std::string scroll_content(classic_tk::Interp& interp, const std::string& parent,
                           const std::string& padding = "0");

// Appends one handler script to a binding and removes exactly that one
// again; other handlers of the same sequence stay.
void append_binding(classic_tk::Interp& interp, const std::string& tag, const std::string& sequence,
                    const std::string& script);
void remove_binding(classic_tk::Interp& interp, const std::string& tag, const std::string& sequence,
                    const std::string& script);

}  // namespace velmora::desktop_scroll
