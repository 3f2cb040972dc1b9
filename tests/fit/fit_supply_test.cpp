// The supply notices page and its watch-word dialog in the fit table: the
// page in the main window's page stack at every width and font step, with
// the list and with a notice open, and on both screens; the dialog on both
// screens at every font step.
#include <QApplication>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include "pages/desktop_modern_supply_page.h"
#include "pages/desktop_modern_supply_watchwords.h"
#include "tests/excel/ui/dialog_fixture.h"
#include "tests/qt/fit_check.h"
#include "tests/qt/picture.h"
#include "tests/support/shared_service.h"

namespace velmora::testing {
namespace {

constexpr int WIDTHS[] = {820, 840, 900, 1000, 1050, 1100, 1180, 1200, 1366};
constexpr int SCALES[] = {100, 115, 130};
constexpr int WINDOW_HEIGHT = 690;

Json notices() {
  Json rows = Json::array();
  const char* names[] = {"타이레놀정500밀리그램(아세트아미노펜)", "코대원포르테시럽",
                         "아모크라정375밀리그램(아목시실린수화물·클라불란산칼륨)"};
  int id = 0;
  for (const char* name : names) {
    ++id;
    rows.push_back(Json{{"id", std::to_string(id)},
                        {"name", name},
                        {"ingredient", "아세트아미노펜, 클로르페니라민말레산염"},
                        {"kind", id % 2 ? "공급부족" : "공급중단"},
                        {"date", "2024-03-0" + std::to_string(id)},
                        {"form", "필름코팅정"},
                        {"url", "https://nedrug.mfds.go.kr/pbp/CCBAF10/getItem"}});
  }
  return Json{{"page", 0},     {"pages", 12},
              {"total", 1134}, {"start", 1},
              {"end", 100},    {"page_size", 100},
              {"rows", rows},  {"report", {{"fetchedAt", "2024-03-01T15:30:00Z"}}}};
}

class SupplyFitTest : public DialogTest {
 protected:
  SupplyFitTest() : service([](const std::string&, const Json&) { return notices(); }) {
    page = new desktop_modern::SupplyPage(*window);
    window->stack->addWidget(page);
    window->stack->setCurrentWidget(page);
  }

  void scale(int percent) { ASSERT_TRUE(window->set_font_scale(percent)); }

  void resize(QSize size) {
    window->resize(size);
    QTRY_COMPARE(window->size(), size);
    page->adapt(size.height() < 780);
    QApplication::processEvents();
  }

  void load() {
    page->search();
    ASSERT_TRUE(until([&] { return page->loaded; }));
  }

  // The page with its list, then with the first notice open.
  void page_cells(const QString& where) {
    page->back_to_list();
    QApplication::processEvents();
    cell("supply list" + where, fit_violations(*window));
    page->select(page->rows->item(2));
    QApplication::processEvents();
    cell("supply notice" + where, fit_violations(*window));
  }

  void cell(const QString& name, const QStringList& found) {
    ++cells;
    if (!found.isEmpty())
      failures << name + ": " + QString::number(found.size()) + " findings\n    " +
                      found.mid(0, 6).join("\n    ");
  }

  void report() {
    std::printf("supply fit table: %d cells, %lld failing\n", cells,
                static_cast<long long>(failures.size()));
    EXPECT_TRUE(failures.isEmpty()) << failures.join("\n").toStdString();
  }

  // The main window filling the work area of screen.
  void window_on(QScreen* screen) {
    const QRect area = screen->availableGeometry();
    const QRect outer = window->frameGeometry(), inner = window->geometry();
    const QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(),
                         outer.right() - inner.right(), outer.bottom() - inner.bottom());
    window->setGeometry(area.marginsRemoved(frame));
    QTRY_COMPARE(window->size(), area.marginsRemoved(frame).size());
    page->adapt(window->height() < 780);
    QApplication::processEvents();
  }

  SharedService service;
  desktop_modern::SupplyPage* page;
  int cells = 0;
  QStringList failures;
};

TEST_F(SupplyFitTest, ThePageAtEveryWidthFontStepAndScreen) {
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  load();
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

TEST_F(SupplyFitTest, TheDialogOnBothScreensAtEveryFontStep) {
  window->preferences().save("watchwords", Json::array({"타이레놀", "코대원", "아목시실린"}));
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  for (QScreen* screen : QGuiApplication::screens()) {
    for (int percent : SCALES) {
      scale(percent);
      window_on(screen);
      const QString where = QString(" on %1, %2 %").arg(screen->name()).arg(percent);
      desktop_modern::WatchwordDialog dialog(*window, [] {});
      dialog.editor->appendPlainText("Aspirin\naspirin");
      dialog.save();  // the refusal shows in the dialog
      dialog.show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
      QApplication::processEvents();
      cell("watch words" + where, fit_violations(dialog, screen->availableGeometry()));
      dialog.reject();
    }
  }
  report();
}

// The laptop at the largest font step: the page with a notice open, and the
// compact reading view.
TEST_F(SupplyFitTest, PicturesOnTheLaptopAtTheLargestStep) {
  scale(130);
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  window_on(QGuiApplication::screens().front());
  load();
  page->rows->setCurrentRow(0);
  QTest::qWait(60);
  save_picture(*window, "fit-supply-reading-1366-step10");
  page->back_to_list();
  QTest::qWait(60);
  save_picture(*window, "fit-supply-list-1366-step10");
  window_on(QGuiApplication::screens().back());
  QTest::qWait(60);
  save_picture(*window, "fit-supply-wide-screen-step10");
}

}  // namespace
}  // namespace velmora::testing
