#pragma once
// The main window's pages, each made the first time its key is read: added
// to the window's page stack and fitted to a short window. The news and
// showcase page makers live in higher libraries, which install them here.
#include <QStackedWidget>
#include <QWidget>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace velmora::edition_pages {

// Makes a new page for the window.
using PageFactory = std::function<QWidget*(QWidget& window)>;

class LazyPages {
 public:
  // window: what the pages are made for; its height() decides compact.
  LazyPages(QWidget& window, QStackedWidget& stack, std::map<std::string, PageFactory> factories);

  // The page of key, made on the first read: KeyError without a factory; a
  // factory's failure reaches the caller and the next read tries again.
  QWidget& operator[](const std::string& key);

  // These see only the pages made so far and make none.
  bool contains(const std::string& key) const;
  QWidget* get(const std::string& key, QWidget* fallback = nullptr) const;
  std::size_t size() const { return pages_.size(); }
  // (key, page) in the order the pages were made.
  const std::vector<std::pair<std::string, QWidget*>>& items() const { return pages_; }
  auto begin() const { return pages_.begin(); }
  auto end() const { return pages_.end(); }

 private:
  QWidget& window_;
  QStackedWidget& stack_;
  std::map<std::string, PageFactory> factories_;
  std::vector<std::pair<std::string, QWidget*>> pages_;
};

// Pages below this height are compact.
inline constexpr int COMPACT_BELOW = 780;

// The page makers of the news and showcase libraries, installed at start.
struct PageMakers {
  PageFactory news;               // NewsPage
  PageFactory showcase;           // ShowcasePage
  PageFactory coming_soon;        // ShowcaseComingSoonPage
  std::function<bool()> is_open;  // whether the showcase is open
};
void install_page_makers(PageMakers makers);

// A new medical news page. RuntimeError when no news library installed one.
QWidget* news_page(QWidget& window);
// The showcase when it is open at the moment of the call, else its
// under-construction page.
QWidget* shop_page(QWidget& window);

}  // namespace velmora::edition_pages
