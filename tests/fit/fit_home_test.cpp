// The home card in the fit table, off and on, at every width, font step
// and screen.
#include "pages/desktop_modern_home_page.h"
#include "tests/fit/page_fit.h"
#include "tests/qt/picture.h"

namespace velmora::testing {
namespace {

class HomeFitTest : public PageFitTest {
 protected:
  HomeFitTest() : page(new desktop_modern::HomePage(*window)) { host(page); }
  desktop_modern::HomePage* page;
};

TEST_F(HomeFitTest, TheCardAtEveryWidthFontStepAndScreen) {
  every_size([&](const QString& where) {
    page->refresh();
    cell("home off" + where);
    page->enable->click();
    page->refresh();
    cell("home on" + where);
    page->enable->click();
  });
  report("home");
}

TEST_F(HomeFitTest, PictureOnTheLaptopAtTheLargestStep) {
  scale(130);
  window_on(laptop_125());
  page->refresh();
  QTest::qWait(60);
  save_picture(*window, picture_name("fit-home"));
}

}  // namespace
}  // namespace velmora::testing
