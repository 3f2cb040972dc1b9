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
#include "tests/fit/page_fit.h"
#include "tests/qt/picture.h"
#include "tests/support/shared_service.h"

namespace velmora::testing {
namespace {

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

class SupplyFitTest : public PageFitTest {
 protected:
  SupplyFitTest() : service([](const std::string&, const Json&) { return notices(); }) {
    page = new desktop_modern::SupplyPage(*window);
  }

  void load() {
    page->search();
    ASSERT_TRUE(until([&] { return page->loaded; }));
  }

  // The notices wholly in sight in the list.
  int whole_rows() {
    int whole = 0;
    for (int row = 0; row < page->rows->count(); ++row)
      whole += page->rows->viewport()->rect().contains(
          page->rows->visualItemRect(page->rows->item(row)));
    return whole;
  }

  // The page with its list, then with the first notice open. The list keeps
  // three whole notices at the usual step in every window; at the larger
  // steps a notice is up to 118 px high, and the 125 % laptop has room for
  // two beside the search bar and the pager.
  void page_cells(const QString& where) {
    page->back_to_list();
    cell("supply list" + where);
    const int least = window->property("font_scale").toInt() == 100 ? 3 : 2;
    QApplication::processEvents();
    QStringList few;
    if (const int whole = whole_rows(); whole < least)
      few << QString("%1 whole notices in a list %2 px high, fewer than %3")
                 .arg(whole)
                 .arg(page->rows->viewport()->height())
                 .arg(least);
    cell("supply list's rows" + where, few);
    page->select(page->rows->item(2));
    cell("supply notice" + where);
  }

  SharedService service;
  desktop_modern::SupplyPage* page;
};

TEST_F(SupplyFitTest, ThePageAtEveryWidthFontStepAndScreen) {
  host(page);
  load();
  every_size([&](const QString& where) { page_cells(where); });
  report("supply");
}

TEST_F(SupplyFitTest, TheDialogOnBothScreensAtEveryFontStep) {
  window->preferences().save("watchwords", Json::array({"타이레놀", "코대원", "아목시실린"}));
  host(page);
  for (QScreen* screen : QGuiApplication::screens()) {
    for (int percent : PAGE_SCALES) {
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
  report("watch-word dialog");
}

// The laptop at the largest font step: the page with a notice open, and the
// compact reading view.
TEST_F(SupplyFitTest, PicturesOnTheLaptopAtTheLargestStep) {
  scale(130);
  host(page);
  window_on(laptop_125());
  load();
  page->rows->setCurrentRow(0);
  QTest::qWait(60);
  save_picture(*window, picture_name("fit-supply-reading"));
  page->back_to_list();
  QTest::qWait(60);
  save_picture(*window, picture_name("fit-supply-list"));
  window_on(wide_screen());
  QTest::qWait(60);
  save_picture(*window, "fit-supply-wide-screen-step10");
}

}  // namespace
}  // namespace velmora::testing
