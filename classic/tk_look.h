#pragma once
// Small Tk helpers the classic pages share: the window's font as a Tcl font
// description, a widget's children, and a read-only text replaced as a whole.
#include <string>

#include "classic/tk/tcl_interp.h"

namespace velmora::classic {

inline constexpr const char* FONT_FAMILY = "맑은 고딕";

// {"맑은 고딕" size} or {"맑은 고딕" size bold}, as one Tcl list.
std::string font(classic_tk::Interp& interp, int size, bool bold = false);

// The children of a widget, in stacking order.
std::vector<std::string> children(classic_tk::Interp& interp, const std::string& widget);

// Enables the text widget, puts `content` in place of everything and disables it again.
void replace_text(classic_tk::Interp& interp, const std::string& text, const std::string& content);

// The failure's kind name, ": " and its message.
std::string failure_text(const std::exception& failure);

}  // namespace velmora::classic
