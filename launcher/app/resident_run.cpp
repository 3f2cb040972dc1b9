// The resident desktop: the window library's entry builds the application
// object, the controller and the main window, and runs the event loop. The
// pages that live in higher libraries are installed before the window exists.
#include "launcher/app/desktop_run.h"
#include "pages/desktop_news_page.h"
#include "pages/desktop_showcase_page_makers.h"
#include "qt/edition_pages.h"
#include "window/desktop_modern_run.h"
#include "window/desktop_modern_window.h"

namespace velmora::app_entry {

void install_pages() {
  edition_pages::PageMakers makers;
  makers.news = desktop_modern::make_news_page;
  makers = desktop_showcase::with_shop_makers(std::move(makers), [](QWidget& window) {
    if (auto* main = dynamic_cast<desktop_modern::ModernWindow*>(&window)) main->navigate("home");
  });
  edition_pages::install_page_makers(std::move(makers));
}

void desktop_run(const std::vector<std::string>& arguments) {
  install_pages();
  desktop_modern::run(arguments);
}

}  // namespace velmora::app_entry
