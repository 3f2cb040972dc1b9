// Pictures of the supply notices page as a pharmacist sees it: wide with a
// notice open, compact with the list and with the reading card, and the
// watch-word dialog.
#include <QApplication>
#include <QTest>
#include <QTimer>

#include "pages/desktop_modern_supply_watchwords.h"
#include "qt/desktop_modern_style.h"
#include "tests/pages/supply_fixture.h"
#include "tests/qt/picture.h"

namespace velmora::testing {
namespace {

TEST_F(SupplyPageTest, PicturesAtTheNormalAndTheCompactSize) {
  answer([](const Json&) {
    Json rows = Json::array();
    const char* names[] = {"타이레놀정500밀리그램(아세트아미노펜)", "코대원포르테시럽",
                           "아모크라정375밀리그램", "세티리진정10밀리그램", "부루펜시럽"};
    int id = 0;
    for (const char* name : names) {
      // Ids run from 1 to 5: odd ones get the first status and even ones the second, and each id
      // is also the last digit of its date, so row 3 is dated 2024-03-03.
      ++id;
      rows.push_back(supply_notice(id, name, id % 2 ? "공급부족" : "공급중단",
                                   "2024-03-0" + std::to_string(id)));
    }
    Json result = supply_result(rows, 0, 3);
    // Raises the counts alone; the list still holds five rows.
    result["total"] = 1234;
    result["end"] = 100;
    return result;
  });
  window.setObjectName("modernWindow");
  window.setStyleSheet(QString::fromStdString(desktop_modern_style::STYLE()));
  window.resize(1200, 820);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // Runs the event loop for 60 ms so that pending layout and painting finish before the window is
  // saved.
  const auto settle = [] { QTest::qWait(60); };

  size(1200, 820);
  search();
  page->rows->setCurrentRow(0);
  settle();
  save_picture(window, "supply-page-wide");

  size(1000, 700);
  page->back_to_list();
  settle();
  save_picture(window, "supply-page-compact-list");
  page->rows->setCurrentRow(1);
  settle();
  save_picture(window, "supply-page-compact-reading");

  window.preferences().save("watchwords", Json::array({"타이레놀", "코대원", "세티리진"}));
  // Queued before edit_watchwords, because that call blocks while the dialog is open; the callback
  // runs inside it and has to close the dialog for the test to go on.
  QTimer::singleShot(0, [&] {
    auto* dialog =
        dynamic_cast<desktop_modern::WatchwordDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    dialog->editor->appendPlainText("Aspirin\naspirin");
    // The two spellings differ only in case, so the save is refused and the picture shows the
    // dialog still open.
    dialog->save();
    settle();
    save_picture(*dialog, "supply-watchwords-dialog");
    dialog->reject();
  });
  page->edit_watchwords();
}

}  // namespace
}  // namespace velmora::testing
