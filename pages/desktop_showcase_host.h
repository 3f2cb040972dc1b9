#pragma once
// What the showcase page's parts (picture, detail article, directory views,
// links, development previews, layout) share with the page that holds them:
// the page's plain state and the few page operations they call back. The
// page owns both; the parts keep only a reference to the host.
#include <QScrollArea>
#include <QStackedWidget>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "qt/kit/desktop_modern_page.h"
#include "showcase/product_showcase.h"
#include "showcase/product_showcase_preferences.h"
#include "showcase/qt/desktop_showcase_images_queue.h"
#include "window/desktop_modern_services.h"

namespace velmora::desktop_showcase {

// Cards on one list or directory page, and the first cut of the supplies list.
inline constexpr int PAGE_SIZE = 24;

struct ShowcaseState {
  // The catalog shown (an example in demo mode), and the real one.
  std::shared_ptr<const ShowcaseCatalog> data;
  std::shared_ptr<const ShowcaseCatalog> actual;
  bool demo = false;
  // The example catalog demo mode loads.
  std::filesystem::path demo_path = product_showcase::demo_file();
  // The real saved-products file; the store in use (the demo file in demo mode).
  std::filesystem::path preferences_path;
  std::unique_ptr<product_showcase::Preferences> preferences;
  std::string role = "pharmacist";
  std::string section = "supplies";
  // The chosen manufacturer's company key, empty for none.
  std::string manufacturer;
  // A copy of the product in the detail article: rows die with their catalog.
  std::optional<ShowcaseProduct> selected;
  bool expanded = false;
  int limit = PAGE_SIZE;
  int columns = 1;
  bool compact = false;
  bool filters_open = false;
  bool previewing_release = false;
  std::string medicine_view = "makers";
  int medicine_page = 0;
};

// The page operations the parts call back; all on the UI thread.
class ShowcaseHost {
 public:
  virtual ~ShowcaseHost() = default;

  virtual ShowcaseState& state() = 0;
  virtual desktop_modern::WindowServices& services() = 0;
  // The page itself: its base heading stays hidden.
  virtual desktop_modern::Page& page() = 0;
  // The rows that pass the current section, role, search and filters.
  virtual std::vector<const ShowcaseProduct*> matches() = 0;
  virtual void render() = 0;
  virtual void reset_filters() = 0;
  // expanded from the state; the window's Back button follows it.
  virtual void sync_back() = 0;
  virtual void on_enter() = 0;
  virtual void reload() = 0;
  virtual void set_section(const std::string& section) = 0;
  virtual bool release_open() = 0;
  // Lays the cards out again in state().columns columns.
  virtual void arrange() = 0;
  // Puts text into the search field without starting the delayed search.
  virtual void set_query_now(const QString& text) = 0;
  // Page 0 the list, 1 the detail article; the release preview is added later.
  virtual QStackedWidget& stack() = 0;
  virtual QScrollArea& list_scroll() = 0;
  // The page's photo queue, or nullptr.
  virtual desktop_showcase_images::PhotoQueue* photos() = 0;
};

}  // namespace velmora::desktop_showcase
