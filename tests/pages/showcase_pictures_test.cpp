// Pictures of the showcase as a pharmacist sees it: the shop, the medicine
// directory, one maker's products, a product's detail, the narrow layout and
// the coming-soon page.
#include <QApplication>
#include <QTest>

#include "pages/desktop_showcase_soon.h"
#include "qt/desktop_modern_style.h"
#include "tests/pages/showcase_fixture.h"
#include "tests/qt/picture.h"

namespace velmora::testing {
namespace {

// Each test brings the window to one state, lets it settle and saves a picture under its own file
// name. The checks cover only that the window is exposed; what the pages contain is not asserted
// here.
class ShowcasePictures : public ShowcasePageTest {
 protected:
  void show_window(int width, int height) {
    window.setObjectName("modernWindow");
    window.setStyleSheet(QString::fromStdString(desktop_modern_style::STYLE()));
    window.resize(width, height);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    size(width, height);
  }
  static void settle() {
    // A null receiver means all objects: widgets given to deleteLater() by the last step are
    // destroyed now, so they cannot linger in the picture. The wait then leaves time for layout
    // and painting.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QTest::qWait(60);
  }
};

TEST_F(ShowcasePictures, TheShopItsDirectoryAMakerAndADetail) {
  show_window(1300, 820);
  page->on_enter();
  settle();
  save_picture(window, "showcase-shop");

  page->set_section("medicines");
  settle();
  save_picture(window, "showcase-medicine-directory");

  page->choose_manufacturer("maker-1");
  settle();
  save_picture(window, "showcase-maker-products");

  // The list is still narrowed to maker-1 from the step before, and front() needs at least one
  // match there.
  page->show_product(page->matches().front());
  settle();
  save_picture(window, "showcase-detail");
}

TEST_F(ShowcasePictures, TheNarrowLayout) {
  show_window(900, 700);
  page->on_enter();
  settle();
  save_picture(window, "showcase-narrow");
}

TEST_F(ShowcasePictures, TheComingSoonPage) {
  window.setObjectName("modernWindow");
  window.setStyleSheet(QString::fromStdString(desktop_modern_style::STYLE()));
  // A layout gives hidden widgets no room, so the coming-soon page gets the space of the fixture's
  // page.
  page->hide();
  auto* soon = new desktop_showcase::ShowcaseComingSoonPage(window, [] {});
  window.layout()->addWidget(soon);
  window.resize(1200, 820);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  soon->adapt(false);
  QTest::qWait(60);
  save_picture(window, "showcase-coming-soon");
  window.resize(900, 700);
  soon->adapt(true);
  QTest::qWait(60);
  save_picture(window, "showcase-coming-soon-narrow");
}

}  // namespace
}  // namespace velmora::testing
