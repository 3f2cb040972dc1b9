#pragma once
// Seller, source and store links of the showcase. The browser only ever gets
// a link that the catalog shown lists for the user's role and that passes the
// catalog's own host check (safe_url), or, in a development build only, the
// local example seller page for the one complete example product. Every
// other link is refused without a word.
#include <QBoxLayout>
#include <QString>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "pages/desktop_showcase_host.h"

namespace velmora::desktop_showcase {

// The id of the complete example catalog's one product.
inline constexpr std::string_view EXAMPLE_PRODUCT = "demo-complete-pouch";

// The rows of either section that the catalog offers to role, whatever the
// page's search and filters ("supplies", then "medicines").
std::vector<const ShowcaseProduct*> listed_rows(const ShowcaseCatalog* catalog,
                                                const std::string& role);

// The catalog whose stores the page offers: the real one when it is known
// (also while an example is shown), else the one shown.
const ShowcaseCatalog* stores_catalog(const ShowcaseState& state);

// Whether the product's seller page may be opened (no side effect).
bool can_open_product(const ShowcaseState& state, const ShowcaseProduct& row);

// The development example seller page, written below the configuration
// folder; ValueError outside a development build, OsError when it cannot be
// written.
std::filesystem::path seller_page();

// The link operations of the page; host gives the state and the window.
class ShowcaseLinks {
 public:
  explicit ShowcaseLinks(ShowcaseHost& host) : host_(host) {}

  bool can_open_product(const ShowcaseProduct& row) const;
  // A listed row whose id and link still match, through the check again.
  void open_product(const ShowcaseProduct& row);
  void open_selected();
  void open_source();
  // A product link known to the catalog for the role and passing the check.
  void open_external(const std::string& url);
  // A store equal to one of the catalog's stores, passing the check.
  void open_store(const ShowcaseStore& store);
  // Rebuilds the store column from stores_catalog; the panel shows only on
  // the supplies tab with at least one store offered to the role.
  void render_stores(QBoxLayout* column, QWidget* panel);
  // Hands a checked link to the default browser; a failure is reported.
  void launch(const QString& url);

 private:
  ShowcaseHost& host_;
};

}  // namespace velmora::desktop_showcase
