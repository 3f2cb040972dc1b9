#pragma once
// The base sheet: the main window, pages, dialogs and popup, with the news
// and showcase rules in their places, before the asset rules and the
// edition's colours.
#include <string>

namespace velmora::desktop_modern_style {

// One rule per line: "Selector { declarations }".
std::string base_sheet();

}  // namespace velmora::desktop_modern_style
