#pragma once
// The showcase page fitted to the window: rows of controls side by side or
// stacked, the supplies filters folded behind a toggle on short windows, one
// or two card columns, and the base heading kept hidden.
#include <QBoxLayout>
#include <QWidget>
#include <string>

#include "pages/desktop_showcase_host.h"
#include "pages/desktop_showcase_soon.h"

namespace velmora::desktop_showcase {

inline constexpr int NARROW_BELOW = 1000;
inline constexpr int TABS_STACK_BELOW = 760;
inline constexpr int TWO_COLUMNS_FROM = 1250;
inline constexpr int LARGE_FONT = 120;

// The decisions of one call, from width, font scale and the page's state.
struct LayoutRules {
  bool narrow = false;
  bool tabs_stacked = false;
  bool toggle_shown = false;
  bool filters_shown = false;
  int columns = 1;
};
LayoutRules layout_rules(int width, int font_scale, bool compact, const std::string& section,
                         bool filters_open);

// The page's rows and filter widgets that adapt turns; any may be null.
struct ShowcaseRows {
  QBoxLayout* dev_row = nullptr;
  QBoxLayout* tabs = nullptr;
  QBoxLayout* filter_row = nullptr;
  QBoxLayout* medicine_filter_row = nullptr;
  QBoxLayout* medicine_views = nullptr;
  QBoxLayout* detail_actions = nullptr;
  QWidget* filter_toggle = nullptr;
  QWidget* filter_fields = nullptr;
};

// Hides the page's base title and subtitle (the masthead stands there).
void refresh_heading(ShowcaseHost& host);
// The page's adapt: stores compact, passes the call on to the preview, sets
// the rows and the filters, and re-lays the cards only when the column count
// changes.
void adapt(ShowcaseHost& host, bool compact, const ShowcaseRows& rows,
           ShowcaseComingSoonPage* release_preview);

}  // namespace velmora::desktop_showcase
