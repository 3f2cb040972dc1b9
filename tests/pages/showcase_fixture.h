#pragma once
// The showcase page in the stand-in window over a catalog file written for
// the test: supplies of several makers and medicines of several companies.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/json.h"
#include "pages/desktop_showcase_page.h"
#include "tests/support/sandbox.h"
#include "tests/window/fakes.h"

namespace velmora::testing {

struct ShopShape {
  int supplies = 30;        // spread over three makers and the five categories
  int medicine_makers = 3;  // 가나 제약, 나라 제약, ...
  int medicines_each = 4;
};

// A valid real catalog of that shape; ids "supply-<n>" and "medicine-<m>-<n>".
Json shop_catalog(const ShopShape& shape = {});

class ShowcasePageTest : public ::testing::Test {
 protected:
  explicit ShowcasePageTest(const ShopShape& shape = {});
  ~ShowcasePageTest() override;

  // Writes the catalog as the built-in file and makes a new page on it.
  void make_page(const Json& catalog);
  // Sizes the window and adapts the page as the host does.
  void size(int width, int height);
  // Ids of the product cards' titles, in card order (the title labels).
  std::vector<std::string> card_titles() const;
  void set_font_scale(int scale);

  Sandbox sandbox;
  TempDir folder;
  FakeController controller;
  FakeWindow window;
  desktop_showcase::ShowcasePage* page = nullptr;
};

}  // namespace velmora::testing
