/*
 * Builds each page on the first read of its key and afterwards returns the same widget. Separately
 * it holds one process-wide set of page makers, which must be installed before the news or
 * showcase pages are asked for, since the makers are looked up at each call.
 */
#include "qt/edition_pages.h"

#include "foundation/errors.h"
#include "qt/kit/desktop_modern_page.h"

namespace velmora::edition_pages {
namespace {

PageMakers& makers() {
  static PageMakers installed;
  return installed;
}

QWidget* make(const PageFactory& factory, QWidget& window, const char* what) {
  if (!factory) throw RuntimeError(std::string("no page maker installed for ") + what);
  return factory(window);
}

}  // namespace

LazyPages::LazyPages(QWidget& window, QStackedWidget& stack,
                     std::map<std::string, PageFactory> factories)
    : window_(window), stack_(stack), factories_(std::move(factories)) {}

QWidget& LazyPages::operator[](const std::string& key) {
  if (QWidget* page = get(key)) return *page;
  auto factory = factories_.find(key);
  if (factory == factories_.end()) throw KeyError(key);
  QWidget* page = factory->second(window_);
  if (page == nullptr) throw RuntimeError("page factory returned nothing: " + key);
  // Recorded only after the factory has delivered, so a throw or a null leaves no entry behind.
  pages_.emplace_back(key, page);
  stack_.addWidget(page);
  // The height is read once, here: a window 779 high gives a compact page, 780 a full one.
  if (auto* adaptable = dynamic_cast<desktop_modern::Adaptable*>(page))
    adaptable->adapt(window_.height() < COMPACT_BELOW);
  return *page;
}

bool LazyPages::contains(const std::string& key) const {
  return get(key) != nullptr;
}

QWidget* LazyPages::get(const std::string& key, QWidget* fallback) const {
  for (const auto& [made, page] : pages_)
    if (made == key) return page;
  return fallback;
}

void install_page_makers(PageMakers installed) {
  makers() = std::move(installed);
}

QWidget* news_page(QWidget& window) {
  return make(makers().news, window, "the news page");
}

QWidget* shop_page(QWidget& window) {
  const PageMakers& installed = makers();
  // With no is_open installed the showcase counts as closed.
  const bool open = installed.is_open && installed.is_open();
  return open ? make(installed.showcase, window, "the showcase page")
              : make(installed.coming_soon, window, "the showcase's coming-soon page");
}

}  // namespace velmora::edition_pages
