/*
 * Checks the container that builds a page the first time its name is read, and the installable
 * makers behind the news and shop pages. Reading by index runs the maker, adds the page to the
 * stack and tells an adaptable page whether the window is low; lookups by get() and contains()
 * build nothing. The fixture counts maker calls and has one maker that fails once.
 */
#include <gtest/gtest.h>

#include <QStackedWidget>
#include <memory>
#include <optional>
#include <vector>

#include "foundation/errors.h"
#include "qt/edition_pages.h"
#include "qt/kit/desktop_modern_page.h"

namespace velmora::edition_pages {
namespace {

// Records each adapt() call and its flag, so that a test sees both how often and with what value
// it came.
class AdaptingPage : public QWidget, public desktop_modern::Adaptable {
 public:
  void adapt(bool compact) override { calls.push_back(compact); }
  std::vector<bool> calls;
};

class LazyPagesTest : public ::testing::Test {
 protected:
  // The makers use makes and failures, which are declared after pages and so get their values
  // later. This works only because no maker runs while the container is being constructed.
  LazyPagesTest()
      : pages(window, stack,
              {{"phrases", [this](QWidget& w) { return made(w, new AdaptingPage); }},
               {"settings", [this](QWidget& w) { return made(w, new QWidget); }},
               {"flaky", [this](QWidget& w) -> QWidget* {
                  // failures starts at 1: the first call throws and leaves 0, the second makes the
                  // page.
                  if (failures-- > 0) throw OsError("not yet");
                  return made(w, new QWidget);
                }}}) {}

  QWidget* made(QWidget& w, QWidget* page) {
    EXPECT_EQ(&w, &window);
    ++makes;
    return page;
  }

  QWidget window;
  QStackedWidget stack;
  LazyPages pages;
  int makes = 0;
  int failures = 1;
};

TEST_F(LazyPagesTest, PagesAreMadeOnFirstReadOnly) {
  EXPECT_EQ(pages.size(), 0u);
  EXPECT_EQ(pages.begin(), pages.end());
  EXPECT_FALSE(pages.contains("settings"));
  QWidget fallback;
  // get() hands back the fallback and leaves the page unmade, as the count of 0 confirms.
  EXPECT_EQ(pages.get("settings", &fallback), &fallback);
  EXPECT_EQ(makes, 0);

  QWidget& settings = pages["settings"];
  EXPECT_EQ(stack.count(), 1);
  EXPECT_EQ(stack.widget(0), &settings);
  EXPECT_EQ(&pages["settings"], &settings);
  EXPECT_EQ(stack.count(), 1);
  EXPECT_EQ(makes, 1);
  EXPECT_TRUE(pages.contains("settings"));
  EXPECT_EQ(pages.items().front().first, "settings");
}

TEST_F(LazyPagesTest, NewPagesAdaptToTheWindowHeight) {
  // 780 is the limit: a height of 779 counts as compact, and 780 below no longer does. The size
  // can be read without showing the window.
  window.resize(900, 779);
  auto& compact = dynamic_cast<AdaptingPage&>(pages["phrases"]);
  EXPECT_EQ(compact.calls, std::vector<bool>{true});
  pages["phrases"];
  EXPECT_EQ(compact.calls.size(), 1u);  // only when made

  QWidget tall;
  tall.resize(900, 780);
  QStackedWidget other;
  LazyPages second(tall, other, {{"phrases", [](QWidget&) { return new AdaptingPage; }}});
  EXPECT_EQ(dynamic_cast<AdaptingPage&>(second["phrases"]).calls, std::vector<bool>{false});
}

TEST_F(LazyPagesTest, FailuresLeaveNothingBehind) {
  EXPECT_THROW(pages["news"], KeyError);
  // The maker's own exception comes through unchanged, while an unknown name gives a KeyError.
  // Neither may leave an entry or a stack page, or the retry below would find a broken one.
  EXPECT_THROW(pages["flaky"], OsError);
  EXPECT_FALSE(pages.contains("flaky"));
  EXPECT_EQ(stack.count(), 0);
  QWidget& flaky = pages["flaky"];  // the next read tries again
  EXPECT_EQ(stack.indexOf(&flaky), 0);
}

TEST(PageMakersTest, ShopPageAsksWhetherTheShowcaseIsOpenEachTime) {
  QWidget window;
  // The makers are kept outside the test and outlive it, so it starts from an empty set and clears
  // them again at the end. Otherwise later tests would call lambdas whose captured locals are
  // gone.
  install_page_makers({});
  EXPECT_THROW(news_page(window), RuntimeError);
  EXPECT_THROW(shop_page(window), RuntimeError);

  bool open = false;
  std::vector<std::string> made;
  auto maker = [&made](const char* name) {
    return [&made, name](QWidget&) {
      made.push_back(name);
      return new QWidget;
    };
  };
  install_page_makers(
      {maker("news"), maker("showcase"), maker("coming soon"), [&] { return open; }});
  std::unique_ptr<QWidget> first(shop_page(window));
  // The flag flips between two calls with the same makers installed, so an answer remembered from
  // the first call would show up as a second "coming soon".
  open = true;
  std::unique_ptr<QWidget> second(shop_page(window));
  std::unique_ptr<QWidget> news(news_page(window));
  EXPECT_EQ(made, (std::vector<std::string>{"coming soon", "showcase", "news"}));
  install_page_makers({});
}

}  // namespace
}  // namespace velmora::edition_pages
