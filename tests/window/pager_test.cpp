/*
 * Tests CatalogPager, which counts pages from 0 in its data and callback but shows them from 1.
 * Results come in through present, which updates the controls without calling back; clicks and
 * typed numbers go out through the callback.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include "foundation/errors.h"
#include "window/desktop_modern_pager.h"

namespace velmora::desktop_modern {
namespace {

TEST(CatalogPagerTest, HiddenUntilAskedAndPresentsPages) {
  std::vector<int> asked;
  CatalogPager pager([&](int page) { asked.push_back(page); });
  EXPECT_TRUE(pager.isHidden());
  EXPECT_EQ(pager.number->value(), 1);
  EXPECT_EQ(pager.caption->text(), "/ 1쪽");
  EXPECT_EQ(pager.previous->accessibleName(), "이전 쪽");
  EXPECT_EQ(pager.number->toolTip(), "쪽 번호를 입력하고 Enter를 누르면 이동합니다.");

  pager.present({{"page", 0}, {"pages", 1}});
  EXPECT_FALSE(pager.isHidden());
  EXPECT_FALSE(pager.previous->isEnabled());
  EXPECT_FALSE(pager.next->isEnabled());
  EXPECT_FALSE(pager.number->isEnabled());

  pager.present({{"page", 0}, {"pages", 3}});
  EXPECT_FALSE(pager.previous->isEnabled());
  EXPECT_TRUE(pager.next->isEnabled());
  pager.next->click();
  // Page 2 shows as 3, the last of three. Next asked for page 1 from page 0, and previous asks for
  // page 1 from page 2.
  pager.present({{"page", 2}, {"pages", 3}});
  EXPECT_EQ(pager.number->value(), 3);
  EXPECT_FALSE(pager.next->isEnabled());
  pager.previous->click();
  EXPECT_EQ(asked, (std::vector<int>{1, 1})) << "present never calls the action";

  EXPECT_EQ(page_caption(12345), "/ 12,345쪽");
  EXPECT_EQ(page_caption(1234), "/ 1,234쪽");
  EXPECT_EQ(page_caption(999), "/ 999쪽");
  EXPECT_EQ(page_caption(1000000), "/ 1,000,000쪽");

  // A result without its numbers changes nothing.
  EXPECT_THROW(pager.present({{"page", 1}}), ValueError);
  // The incomplete result was refused before anything was changed.
  EXPECT_EQ(pager.page, 2);
  EXPECT_EQ(pager.caption->text(), "/ 3쪽");
}

TEST(CatalogPagerTest, TypedNumbersAndLoading) {
  std::vector<int> asked;
  CatalogPager pager([&](int page) { asked.push_back(page); });
  pager.present({{"page", 0}, {"pages", 7}});
  pager.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&pager));
  pager.number->setFocus();
  // Selecting the old number makes the typed 5 replace it instead of being added to it.
  pager.number->selectAll();
  QTest::keyClicks(pager.number, "5");
  EXPECT_TRUE(asked.empty()) << "keyboard tracking is off";
  QTest::keyClick(pager.number, Qt::Key_Return);
  // The typed 5 is reported as page 4, and only once Return is pressed.
  EXPECT_EQ(asked, std::vector<int>{4});
  EXPECT_EQ(pager.number->maximum(), 7);

  pager.loading();
  EXPECT_TRUE(pager.isVisible());
  EXPECT_FALSE(pager.isEnabled());
  pager.next->click();  // a disabled pager does nothing
  EXPECT_EQ(asked.size(), 1u);
}

}  // namespace
}  // namespace velmora::desktop_modern
