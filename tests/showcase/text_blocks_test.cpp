// The rows' shared texts: what an arena made outlives it, copies share one
// block, and a row copied out of a catalog stays whole once the catalog is gone.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "showcase/product_showcase.h"
#include "showcase/showcase_text.h"
#include "tests/showcase/catalog_fixture.h"

namespace {

using namespace velmora;
namespace vt = velmora::testing;

TEST(ShowcaseTextBlocks, ArenaTextsOutliveTheirArenaOnAnyThread) {
  const std::string large(5000, 'x');  // past the largest text an arena shares
  std::vector<ShowcaseText> kept;
  {
    ShowcaseText::Arena outer;
    for (int i = 0; i < 20'000; ++i)  // more than one chunk
      kept.emplace_back("텍스트 " + std::to_string(i));
    {
      ShowcaseText::Arena inner;
      kept.emplace_back(large);
      kept.emplace_back("");
    }
    kept.emplace_back("after the inner arena");
  }
  ASSERT_EQ(kept.size(), 20'003u);
  EXPECT_EQ(kept[12'345], "텍스트 12345");
  EXPECT_EQ(kept[20'000], large);
  EXPECT_TRUE(kept[20'001].empty());
  EXPECT_STREQ(kept[20'002].c_str(), "after the inner arena");

  // Copies released on other threads while this one drops the originals.
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([copies = kept, t] {
      for (std::size_t i = t; i < copies.size(); i += 4)
        if (i < 20'000) EXPECT_EQ(copies[i], "텍스트 " + std::to_string(i));
    });
  kept.clear();
  for (std::thread& thread : threads)
    thread.join();
}

TEST(ShowcaseTextBlocks, ARowOutlivesItsCatalog) {
  std::vector<ShowcaseProduct> rows;
  {
    const ShowcaseCatalog catalog = product_showcase::validate(vt::real_catalog());
    ASSERT_FALSE(catalog.products.empty());
    rows = catalog.products;
    EXPECT_EQ(rows[0].name.data(), catalog.products[0].name.data());  // shared, not copied
  }
  const ShowcaseCatalog again = product_showcase::validate(vt::real_catalog());
  ASSERT_EQ(rows.size(), again.products.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].name, again.products[i].name);
    EXPECT_EQ(rows[i]._search, again.products[i]._search);
    EXPECT_EQ(rows[i].url, again.products[i].url);
  }
}

}  // namespace
