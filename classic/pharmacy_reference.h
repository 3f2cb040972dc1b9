#pragma once
// The classic pharmacy reference page: search drug products in the knowledge
// service, read one product's description, see the collection date, and open
// the product's official item page. Every request runs on the page's one
// worker; the Tk timer collects the results.
#include <functional>
#include <memory>
#include <string>

#include "classic/tk/tcl_interp.h"
#include "foundation/timer_host.h"

namespace velmora::pharmacy_reference {

// What the page needs of its window: Tk, the UI timer, and opening a link in
// the default browser (given only links that passed the official-address check).
struct PageHost {
  classic_tk::Interp& interp;
  TimerHost& timers;
  std::function<void(const std::string& url)> open_link;
};

// The page's widgets and state, for the tests; the page keeps itself alive
// until its frame is destroyed.
struct PageView {
  std::string frame;
  std::string notice;  // the label shown when the coverage cannot be read
  std::string coverage;
  std::string entry;
  std::string search_button;
  std::string tree;
  std::string detail;  // the text widget
  std::string link_button;
  std::function<std::string()> status;
  std::function<std::string()> opened;
  std::function<bool()> searching;
};

// A toplevel "약품 자료 · 식약처 공식 수집본" owned by `parent` with the page in it.
std::string open_window(PageHost host, const std::string& parent);

// Builds the page into the container; `section` is accepted for the classic
// window's call and not used.
std::shared_ptr<const PageView> build_page(PageHost host, const std::string& window,
                                           const std::string& section = "product");
std::shared_ptr<const PageView> build_legacy_page(PageHost host, const std::string& window);

}  // namespace velmora::pharmacy_reference
