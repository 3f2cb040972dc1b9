// The showcase's coming-soon page in the fit table: in the main window's page
// stack at every width and font step and on both screens, narrow and wide.
#include <QApplication>
#include <QScreen>
#include <QTest>

#include "pages/desktop_showcase_soon.h"
#include "tests/excel/ui/dialog_fixture.h"
#include "tests/qt/fit_check.h"

namespace velmora::testing {
namespace {

constexpr int WIDTHS[] = {820, 900, 1000, 1119, 1120, 1200, 1366};
constexpr int SCALES[] = {100, 115, 130};

class ComingSoonFitTest : public DialogTest {
 protected:
  ComingSoonFitTest() {
    page =
        new desktop_showcase::ShowcaseComingSoonPage(*window, [this] { window->navigate("home"); });
    window->stack->addWidget(page);
    window->stack->setCurrentWidget(page);
  }

  void cell(const QString& name) {
    ++cells;
    const QStringList found = fit_violations(*window);
    if (!found.isEmpty())
      failures << name + ": " + QString::number(found.size()) + " findings\n    " +
                      found.mid(0, 6).join("\n    ");
  }

  desktop_showcase::ShowcaseComingSoonPage* page;
  int cells = 0;
  QStringList failures;
};

TEST_F(ComingSoonFitTest, ThePageAtEveryWidthFontStepAndScreen) {
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  for (int percent : SCALES) {
    ASSERT_TRUE(window->set_font_scale(percent));
    for (int width : WIDTHS) {
      const QSize size(width, 690);
      window->resize(size);
      QTRY_COMPARE(window->size(), size);
      page->adapt(true);
      QApplication::processEvents();
      cell(QString("coming soon at %1 px, %2 %").arg(width).arg(percent));
    }
    for (QScreen* screen : QGuiApplication::screens()) {
      window->setGeometry(screen->availableGeometry().adjusted(8, 30, -8, -8));
      QApplication::processEvents();
      page->adapt(window->height() < 780);
      QApplication::processEvents();
      cell(QString("coming soon on %1, %2 %").arg(screen->name()).arg(percent));
    }
  }
  std::printf("coming-soon fit table: %d cells, %lld failing\n", cells,
              static_cast<long long>(failures.size()));
  EXPECT_TRUE(failures.isEmpty()) << failures.join("\n").toStdString();
}

}  // namespace
}  // namespace velmora::testing
