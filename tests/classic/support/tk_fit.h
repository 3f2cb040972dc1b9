#pragma once
// What a user of the classic window sees cut off, as the Qt fit check sees it
// for the main window: the toplevel on its screen; every visible label,
// button and field at least as large as it asks to be and inside the window;
// scrolling text and lists at least half as high as they ask; no widget the
// layout left without room; no button cut by the edge of the scrolling page
// it lies on. Each finding names the widget, its text and the sizes involved.
#include <string>
#include <vector>

#include "classic/tk/tcl_interp.h"

namespace velmora::classic_test {

// The findings for the toplevel and everything shown inside it, as laid out
// now (the caller lets Tk finish its layout first).
std::vector<std::string> fit_findings(classic_tk::Interp& interp, const std::string& toplevel);

}  // namespace velmora::classic_test
