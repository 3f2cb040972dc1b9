#pragma once
// The classic window's look: one Korean font family, muted greens on a pale
// page, the "clam" theme with the named styles every classic page uses,
// option-database defaults for the classic widgets, and the composition font.
#include <string>

#include "classic/tk/tcl_interp.h"

namespace velmora::desktop_theme {

inline constexpr char FAMILY[] = "맑은 고딕";
inline constexpr char PAGE[] = "#f2f5f3";

// Once, before the widgets that should take the look are made.
void apply(classic_tk::Interp& interp);

// Tk font descriptions of the five forms.
std::string font(classic_tk::Interp& interp, int size, bool bold = false);

}  // namespace velmora::desktop_theme
