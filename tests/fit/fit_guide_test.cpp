// The guide page in the fit table: every lesson at every width, font step
// and screen.
#include "pages/desktop_modern_guide_page.h"
#include "tests/fit/page_fit.h"
#include "tests/qt/picture.h"

namespace velmora::testing {
namespace {

class GuideFitTest : public PageFitTest {
 protected:
  GuideFitTest() : page(new desktop_modern::GuidePage(*window)) { host(page); }
  desktop_modern::GuidePage* page;
};

TEST_F(GuideFitTest, EveryLessonAtEveryWidthFontStepAndScreen) {
  every_size([&](const QString& where) {
    for (int lesson = 0; lesson < 4; ++lesson) {
      page->show_lesson(lesson);
      cell(QString("guide lesson %1").arg(lesson + 1) + where);
    }
  });
  report("guide");
}

TEST_F(GuideFitTest, PictureOnTheLaptopAtTheLargestStep) {
  scale(130);
  window_on(laptop_125());
  page->show_lesson(1);
  QTest::qWait(60);
  save_picture(*window, picture_name("fit-guide"));
}

}  // namespace
}  // namespace velmora::testing
