// The showcase page and its coming-soon page in the fit table: in the main
// window's page stack at every width and font step (on both sides of each
// layout threshold) and on both screens, with the supplies list, the
// medicine directory, a maker's products and a product's detail.
#include <QApplication>
#include <QScreen>
#include <QTest>

#include "pages/desktop_showcase_page.h"
#include "pages/desktop_showcase_soon.h"
#include "tests/fit/page_fit.h"
#include "tests/pages/showcase_fixture.h"
#include "tests/qt/picture.h"

namespace velmora::testing {
namespace {

class ShowcaseFitTest : public PageFitTest {
 protected:
  ShowcaseFitTest() {
    write_file(work / "catalog.json", shop_catalog({30, 26, 3}).dump());
    page = new desktop_showcase::ShowcasePage(*window);
    page->catalog_path = work / "catalog.json";
    soon = new desktop_showcase::ShowcaseComingSoonPage(*window, [] {});
    window->stack->addWidget(soon);
  }

  void settle() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
  }

  void page_cells(const QString& where) {
    window->stack->setCurrentWidget(page);
    page->set_section("supplies");
    settle();
    cell("showcase supplies" + where);
    page->set_section("medicines");
    settle();
    cell("showcase directory" + where);
    page->choose_manufacturer("maker-1");
    settle();
    cell("showcase maker" + where);
    page->show_product(page->matches().front());
    settle();
    cell("showcase detail" + where);
    page->back_to_list();
    window->stack->setCurrentWidget(soon);
    settle();
    cell("coming soon" + where);
  }

  desktop_showcase::ShowcasePage* page;
  desktop_showcase::ShowcaseComingSoonPage* soon;
};

// Either side of each layout threshold.
constexpr int WIDTHS[] = {820, 999, 1000, 1119, 1120, 1249, 1250, 1366};

TEST_F(ShowcaseFitTest, BothPagesAtEveryWidthFontStepAndScreen) {
  host(page);
  page->on_enter();
  every_size([&](const QString& where) { page_cells(where); }, WIDTHS);
  report("showcase");
}

TEST_F(ShowcaseFitTest, PicturesOnTheLaptopAtTheLargestStep) {
  scale(130);
  host(page);
  window_on(laptop_125());
  page->on_enter();
  settle();
  QTest::qWait(60);
  save_picture(*window, picture_name("fit-showcase"));
  window->stack->setCurrentWidget(soon);
  QTest::qWait(60);
  save_picture(*window, picture_name("fit-showcase-coming-soon"));
}

}  // namespace
}  // namespace velmora::testing
