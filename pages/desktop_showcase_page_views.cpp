// The page's side of its parts: the directory moves, the detail article,
// saved products, the store column and the responsive layout. Every address
// the page opens goes through the links part and its catalog check.
#include "foundation/app_paths.h"
#include "pages/desktop_showcase_directory.h"
#include "pages/desktop_showcase_layout.h"
#include "pages/desktop_showcase_page.h"

namespace velmora::desktop_showcase {

void ShowcasePage::set_query_now(const QString& text) {
  query->setText(text);
  debounce->stop();
}

void ShowcasePage::set_medicine_view(const std::string& view) {
  desktop_showcase::set_medicine_view(*this, view);
}

void ShowcasePage::choose_manufacturer(const std::string& key) {
  desktop_showcase::choose_manufacturer(*this, key);
}

void ShowcasePage::clear_manufacturer() {
  desktop_showcase::clear_manufacturer(*this);
}

void ShowcasePage::show_product(const ShowcaseProduct* row) {
  if (row) detail->show_product(*row);
}

void ShowcasePage::back_to_list() {
  detail->back_to_list();
}

void ShowcasePage::toggle_saved(const ShowcaseProduct* row) {
  // A copy: the render that follows releases the card that holds row.
  if (row) detail->toggle_saved(ShowcaseProduct(*row));
}

void ShowcasePage::render_stores() {
  links.render_stores(stores_column, stores_panel);
}

void ShowcasePage::refresh_heading() {
  desktop_showcase::refresh_heading(*this);
}

void ShowcasePage::adapt(bool is_compact) {
  ShowcaseRows rows;
  rows.dev_row = previews->dev_row;
  rows.tabs = tabs;
  rows.filter_row = filter_row;
  rows.medicine_filter_row = medicine_filter_row;
  rows.medicine_views = medicine_views;
  rows.detail_actions = detail->detail_actions;
  rows.filter_toggle = filter_toggle;
  rows.filter_fields = filter_fields;
  desktop_showcase::adapt(*this, is_compact, rows, previews->release_preview);
}

}  // namespace velmora::desktop_showcase
