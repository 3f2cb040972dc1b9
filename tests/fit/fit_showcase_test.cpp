// The showcase page and its coming-soon page in the fit table: in the main
// window's page stack at every width and font step (on both sides of each
// layout threshold) and on both screens, with the supplies list, the
// medicine directory, a maker's products and a product's detail.
#include <QApplication>
#include <QScreen>
#include <QTest>

#include "pages/desktop_showcase_page.h"
#include "pages/desktop_showcase_soon.h"
#include "tests/excel/ui/dialog_fixture.h"
#include "tests/pages/showcase_fixture.h"
#include "tests/qt/fit_check.h"
#include "tests/qt/picture.h"

namespace velmora::testing {
namespace {

constexpr int WIDTHS[] = {820, 999, 1000, 1119, 1120, 1249, 1250, 1366};
constexpr int SCALES[] = {100, 115, 130};
constexpr int WINDOW_HEIGHT = 690;

class ShowcaseFitTest : public DialogTest {
 protected:
  ShowcaseFitTest() {
    write_file(work / "catalog.json", shop_catalog({30, 26, 3}).dump());
    page = new desktop_showcase::ShowcasePage(*window);
    page->catalog_path = work / "catalog.json";
    soon = new desktop_showcase::ShowcaseComingSoonPage(*window, [] {});
    window->stack->addWidget(page);
    window->stack->addWidget(soon);
    window->stack->setCurrentWidget(page);
  }

  void scale(int percent) { ASSERT_TRUE(window->set_font_scale(percent)); }

  void adapt() {
    page->adapt(window->height() < 780);
    soon->adapt(window->height() < 780);
    QApplication::processEvents();
  }

  void resize(QSize size) {
    window->resize(size);
    QTRY_COMPARE(window->size(), size);
    adapt();
  }

  void window_on(QScreen* screen) {
    const QRect area = screen->availableGeometry();
    const QRect outer = window->frameGeometry(), inner = window->geometry();
    const QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(),
                         outer.right() - inner.right(), outer.bottom() - inner.bottom());
    window->setGeometry(area.marginsRemoved(frame));
    QTRY_COMPARE(window->size(), area.marginsRemoved(frame).size());
    adapt();
  }

  void settle() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
  }

  void page_cells(const QString& where) {
    window->stack->setCurrentWidget(page);
    page->set_section("supplies");
    settle();
    cell("showcase supplies" + where, fit_violations(*window));
    page->set_section("medicines");
    settle();
    cell("showcase directory" + where, fit_violations(*window));
    page->choose_manufacturer("maker-1");
    settle();
    cell("showcase maker" + where, fit_violations(*window));
    page->show_product(page->matches().front());
    settle();
    cell("showcase detail" + where, fit_violations(*window));
    page->back_to_list();
    window->stack->setCurrentWidget(soon);
    settle();
    cell("coming soon" + where, fit_violations(*window));
  }

  void cell(const QString& name, const QStringList& found) {
    ++cells;
    if (!found.isEmpty())
      failures << name + ": " + QString::number(found.size()) + " findings\n    " +
                      found.mid(0, 6).join("\n    ");
  }

  void report() {
    std::printf("showcase fit table: %d cells, %lld failing\n", cells,
                static_cast<long long>(failures.size()));
    EXPECT_TRUE(failures.isEmpty()) << failures.join("\n").toStdString();
  }

  desktop_showcase::ShowcasePage* page;
  desktop_showcase::ShowcaseComingSoonPage* soon;
  int cells = 0;
  QStringList failures;
};

TEST_F(ShowcaseFitTest, BothPagesAtEveryWidthFontStepAndScreen) {
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  page->on_enter();
  for (int percent : SCALES) {
    scale(percent);
    for (int width : WIDTHS) {
      resize({width, WINDOW_HEIGHT});
      page_cells(QString(" at %1 px, %2 %").arg(width).arg(percent));
    }
    for (QScreen* screen : QGuiApplication::screens()) {
      window_on(screen);
      page_cells(QString(" on %1, %2 %").arg(screen->name()).arg(percent));
    }
  }
  report();
}

TEST_F(ShowcaseFitTest, PicturesOnTheLaptopAtTheLargestStep) {
  scale(130);
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  window_on(QGuiApplication::screens().front());
  page->on_enter();
  settle();
  QTest::qWait(60);
  save_picture(*window, "fit-showcase-1366-step10");
  window->stack->setCurrentWidget(soon);
  QTest::qWait(60);
  save_picture(*window, "fit-showcase-coming-soon-1366-step10");
}

}  // namespace
}  // namespace velmora::testing
