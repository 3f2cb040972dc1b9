// The showcase's coming-soon page in the fit table: in the main window's page
// stack at every width and font step and on both screens, narrow and wide.
#include "pages/desktop_showcase_soon.h"
#include "tests/fit/page_fit.h"

namespace velmora::testing {
namespace {

// Either side of the wide layout's threshold.
constexpr int WIDTHS[] = {820, 900, 1000, 1119, 1120, 1200, 1366};

class ComingSoonFitTest : public PageFitTest {
 protected:
  ComingSoonFitTest() {
    page =
        new desktop_showcase::ShowcaseComingSoonPage(*window, [this] { window->navigate("home"); });
  }

  desktop_showcase::ShowcaseComingSoonPage* page;
};

TEST_F(ComingSoonFitTest, ThePageAtEveryWidthFontStepAndScreen) {
  host(page);
  every_size([&](const QString& where) { cell("coming soon" + where); }, WIDTHS);
  report("coming-soon");
}

}  // namespace
}  // namespace velmora::testing
