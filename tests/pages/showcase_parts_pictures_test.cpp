// Pictures of the showcase parts as a pharmacist sees them: the medicine
// directory, a detail article with its photo, a medicine article on a narrow
// window, and the coming-soon page wide and narrow.
#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QTest>
#include <fstream>

#include "pages/desktop_showcase_directory.h"
#include "pages/desktop_showcase_soon.h"
#include "qt/desktop_modern_style.h"
#include "tests/pages/showcase_parts_fixture.h"
#include "tests/qt/picture.h"

namespace velmora::testing {
namespace {

namespace ds = velmora::desktop_showcase;

class ShowcasePicturesTest : public ShowcasePartsTest {
 protected:
  // The base fixture has already put the page into this window, and a Qt style sheet set on the
  // window also applies to its children.
  ShowcasePicturesTest() {
    window.setObjectName("modernWindow");
    window.setStyleSheet(QString::fromStdString(desktop_modern_style::STYLE()));
    window.layout()->setContentsMargins(16, 16, 16, 16);
  }
  // A failed assertion here leaves this helper only, not the calling test. A height under 780
  // counts as compact: 860 is not, 760 is.
  void size(int width, int height) {
    window.resize(width, height);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ds::ShowcaseRows rows{.dev_row = page->previews->dev_row,
                          .detail_actions = page->detail->detail_actions};
    ds::adapt(*page, height < 780, rows, nullptr);
    // The page's arrange() merely counts, so a new column count from adapt() reaches the grid
    // through this render. An open article stays in front, since render() does not switch the
    // stack.
    page->render();
    QTest::qWait(60);
  }
};

TEST_F(ShowcasePicturesTest, TheDirectoryAndTheArticles) {
  // A photo among the catalog's own files for the glove.
  const auto assets = folder / "assets";
  // QImage does not create folders when saving, so the path must exist first.
  std::filesystem::create_directories(assets / "product-images");
  QImage photo(900, 600, QImage::Format_RGB32);
  photo.fill(QColor("#dfe7e1"));
  // Paints a 400 by 300 block in the centre, with 250 pixels free on the left and right and 150
  // above and below, so cropping or stretching is easy to see.
  for (int y = 150; y < 450; ++y)
    for (int x = 250; x < 650; ++x)
      photo.setPixel(x, y, qRgb(74, 122, 92));
  photo.save(QString::fromStdString((assets / "product-images/glove.png").string()));
  Json catalog = showcase_catalog();
  catalog["products"][0]["image"] = "product-images/glove.png";
  page->state().preferences_path = folder / "product-showcase.json";
  // Comes after the photo is written, because the catalog is validated against this assets folder.
  page->show_catalog(catalog, assets);

  page->set_section("medicines");
  size(1300, 860);
  save_picture(window, "showcase-directory");

  page->set_section("supplies");
  page->detail->show_product(page->row("glove-100"));
  size(1300, 860);
  save_picture(window, "showcase-detail-article");

  page->set_section("medicines");
  ds::set_medicine_view(*page, "products");
  page->detail->show_product(page->row("stomach-5"));
  size(900, 760);
  save_picture(window, "showcase-detail-medicine-narrow");
}

TEST_F(ShowcasePicturesTest, TheComingSoonPageWideAndNarrow) {
  auto* soon = new ds::ShowcaseComingSoonPage(window, [] {});
  // Both pages share the window's layout, so the showcase page must make room.
  page->hide();
  window.layout()->addWidget(soon);
  window.resize(1200, 860);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  soon->adapt(false);
  QTest::qWait(60);
  save_picture(window, "showcase-coming-soon-wide");
  window.resize(900, 860);
  // The columns follow the window's width when adapt() runs, hence the second call after the
  // resize.
  soon->adapt(false);
  QTest::qWait(60);
  save_picture(window, "showcase-coming-soon-narrow");
}

}  // namespace
}  // namespace velmora::testing
