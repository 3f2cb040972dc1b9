/*
 * Fills the showcase entries in a set of page factories and leaves the others as passed in. Both
 * page factories first turn the plain window into its services. The open one attaches the window's
 * sync to a new page and starts it; the closed one builds a page whose way out runs home.
 */
#include "pages/desktop_showcase_page_makers.h"

#include "foundation/errors.h"
#include "pages/desktop_showcase_page.h"
#include "pages/desktop_showcase_page_sync.h"
#include "pages/desktop_showcase_soon.h"
#include "showcase/product_showcase_constants.h"

namespace velmora::desktop_showcase {
namespace {

// Throws for a window that doesn't implement the services, so callers get a valid reference.
desktop_modern::WindowServices& services(QWidget& window) {
  auto* host = dynamic_cast<desktop_modern::WindowServices*>(&window);
  if (host == nullptr) throw RuntimeError("the showcase needs a window with page services");
  return *host;
}

}  // namespace

edition_pages::PageMakers with_shop_makers(edition_pages::PageMakers makers,
                                           std::function<void(QWidget& window)> home) {
  makers.is_open = [] { return product_showcase::is_open(); };
  makers.showcase = [](QWidget& window) -> QWidget* {
    desktop_modern::WindowServices& host = services(window);
    ShowcaseSync& sync = ShowcaseSync::of(host);
    auto* page = new ShowcasePage(host, &sync);
    // The first sync runs on the window's job pool; the page re-reads its
    // catalog when the sync delivers.
    sync.start();
    return page;
  };
  makers.coming_soon = [home = std::move(home)](QWidget& window) -> QWidget* {
    QWidget* target = &window;
    return new ShowcaseComingSoonPage(services(window), [home, target] {
      if (home) home(*target);
    });
  };
  return makers;
}

}  // namespace velmora::desktop_showcase
