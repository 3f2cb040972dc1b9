/*
 * Turns window width, font scale and page state into layout decisions and applies them to the
 * widgets. layout_rules only calculates, while adapt stores compact, hides the base heading, and
 * then sets visibility and row directions from the result. Cards are arranged last, once the new
 * column count is in the state.
 */
#include "pages/desktop_showcase_layout.h"

namespace velmora::desktop_showcase {

LayoutRules layout_rules(int width, int scale, bool compact, const std::string& section,
                         bool filters_open) {
  LayoutRules rules;
  const bool large = scale >= LARGE_FONT;
  rules.narrow = width < NARROW_BELOW || large;
  rules.tabs_stacked = width < TABS_STACK_BELOW && large;
  rules.toggle_shown = compact && section == "supplies";
  rules.filters_shown = section == "supplies" && (!compact || filters_open);
  // Width 1100 at scale 100 is not narrow, so its rows stay side by side, yet it gets one column;
  // width 1300 gets two, or one at scale 120.
  rules.columns = rules.narrow || width < TWO_COLUMNS_FROM ? 1 : 2;
  return rules;
}

void refresh_heading(ShowcaseHost& host) {
  desktop_modern::Page& page = host.page();
  if (page.title) page.title->hide();
  if (page.subtitle) page.subtitle->hide();
}

void adapt(ShowcaseHost& host, bool compact, const ShowcaseRows& rows,
           ShowcaseComingSoonPage* release_preview) {
  ShowcaseState& state = host.state();
  state.compact = compact;
  refresh_heading(host);
  if (release_preview) release_preview->adapt(compact);
  const LayoutRules rules =
      layout_rules(host.services().widget().width(), font_scale(host.services()), compact,
                   state.section, state.filters_open);
  if (rows.filter_toggle) rows.filter_toggle->setVisible(rules.toggle_shown);
  if (rows.filter_fields) rows.filter_fields->setVisible(rules.filters_shown);
  const auto stacked = [](bool yes) {
    return yes ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
  };
  if (rows.dev_row) rows.dev_row->setDirection(stacked(rules.narrow));
  if (rows.tabs) rows.tabs->setDirection(stacked(rules.tabs_stacked));
  for (QBoxLayout* row :
       {rows.filter_row, rows.medicine_filter_row, rows.medicine_views, rows.detail_actions})
    if (row) row->setDirection(stacked(rules.narrow));
  if (rules.columns != state.columns) {
    // Stored before the call, since arrange reads the count from the state.
    state.columns = rules.columns;
    host.arrange();
  }
}

}  // namespace velmora::desktop_showcase
