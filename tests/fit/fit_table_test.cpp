// Every window, page and dialog at the widths, font steps and screens users
// have: nothing cut off, nothing on top of another, every dialog on the screen.
// A cell is one page or dialog at one width or screen and one font step; a
// failing cell lists what does not fit. New pages join the tables below.
#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <functional>

#include "excel/ui/excel_terms_dialog.h"
#include "tests/excel/ui/dialog_fixture.h"
#include "tests/qt/fit_check.h"
#include "tests/qt/picture.h"
#include "window/desktop_modern_fill_dialog.h"
#include "window/desktop_modern_prompts.h"
#include "window/desktop_shortcuts_dialog.h"

namespace velmora::testing {
namespace {

constexpr int WIDTHS[] = {820, 840, 900, 1000, 1050, 1100, 1180, 1200, 1366};
// Font steps 5, 8 and 10.
constexpr int SCALES[] = {100, 115, 130};
// The laptop's window: its work area's height less the title bar.
constexpr int WINDOW_HEIGHT = 690;

QRect work_area(QScreen* screen) {
  return screen->availableGeometry();
}

class FitTableTest : public DialogTest {
 protected:
  void scale(int percent) { ASSERT_TRUE(window->set_font_scale(percent)); }

  // Records one cell; true when it fits.
  bool cell(const QString& name, const QStringList& found) {
    ++cells;
    if (found.isEmpty()) return true;
    failures << name + ": " + QString::number(found.size()) + " findings\n    " +
                    found.mid(0, 6).join("\n    ");
    return false;
  }

  void report() {
    std::printf("fit table: %d cells, %lld failing\n", cells,
                static_cast<long long>(failures.size()));
    EXPECT_TRUE(failures.isEmpty()) << failures.join("\n").toStdString();
  }

  // The main window filling the work area of screen.
  void window_on(QScreen* screen) {
    const QRect area = work_area(screen);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    const QRect outer = window->frameGeometry(), inner = window->geometry();
    const QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(),
                         outer.right() - inner.right(), outer.bottom() - inner.bottom());
    window->setGeometry(area.marginsRemoved(frame));
    QTRY_COMPARE(window->size(), area.marginsRemoved(frame).size());
  }

  // Shows dialog over the window the way exec does, then checks it.
  void dialog_cell(const QString& name, QDialog& dialog, QScreen* screen) {
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QApplication::processEvents();
    cell(name, fit_violations(dialog, work_area(screen)));
  }

  int cells = 0;
  QStringList failures;
};

TEST_F(FitTableTest, EveryPageAtEveryWidthAndFontStep) {
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  for (int percent : SCALES) {
    scale(percent);
    for (int width : WIDTHS) {
      window->resize(width, WINDOW_HEIGHT);
      QTRY_COMPARE(window->size(), QSize(width, WINDOW_HEIGHT));
      for (const char* page : {"phrases", "settings", "settings popup"}) {
        const bool popup_tab = QString(page) == "settings popup";
        window->navigate(popup_tab ? "settings" : page);
        window->settings_page()->tabs->setCurrentIndex(popup_tab ? 1 : 0);
        QApplication::processEvents();
        cell(QString("%1 at %2 px, %3 %").arg(page).arg(width).arg(percent),
             fit_violations(*window));
      }
    }
  }
  report();
}

TEST_F(FitTableTest, EveryDialogOnBothScreensAtEveryFontStep) {
  const QList<QScreen*> screens = QGuiApplication::screens();
  ASSERT_EQ(screens.size(), 2);
  const auto rows = prescription_rows({{"A01", "감기 처방", "약", "A01", "타이레놀정500mg"},
                                       {"A01", "감기 처방", "약", "A02", "코대원포르테시럽"}});
  const auto book = workbook("처방 약속 목록.xlsx", rows);
  for (QScreen* screen : screens) {
    for (int percent : SCALES) {
      scale(percent);
      window_on(screen);
      const QString where = QString(" on %1, %2 %").arg(screen->name()).arg(percent);

      auto& excel = make_dialog();
      dialog_cell("excel import" + where, excel, screen);
      excel.toggle_management();
      dialog_cell("excel management" + where, excel, screen);
      excel.toggle_management();
      open(book);
      dialog_cell("excel preview" + where, excel, screen);
      QTimer::singleShot(0, [&] {
        auto* guide = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!guide) return;
        dialog_cell("excel guide" + where, *guide, screen);
        guide->accept();
      });
      excel.show_guide();
      dialog.reset();

      desktop_shortcuts::ShortcutDialog shortcut(*controller, "약사용", "Alt+Space", {},
                                                 window.get());
      shortcut.record_key(6, 84);
      dialog_cell("shortcut" + where, shortcut, screen);
      shortcut.reject();

      desktop_modern::FillDialog fill(window.get(), "[환자명]님 [일수]일분 복용하세요",
                                      {"환자명", "일수"}, [](const QString&) {});
      dialog_cell("fill" + where, fill, screen);
      fill.reject();

      auto scripted = desktop_modern::prompts::set_hook({});
      QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        dialog_cell("question box" + where, *box, screen);
        box->reject();
      });
      desktop_modern::prompts::question(window.get(), "저장하지 않은 변경",
                                        "저장하지 않은 변경이 있습니다. 화면을 숨길까요?");
      desktop_modern::prompts::set_hook(std::move(scripted));
    }
  }
  report();
}

// What a laptop user at the largest font step sees: the window, the import
// with a preview and with its management view, a recorded shortcut and the
// phrase page's blank-filling dialog.
TEST_F(FitTableTest, PicturesOnTheLaptopAtTheLargestStep) {
  QScreen* laptop = QGuiApplication::screens().front();
  scale(130);
  window_on(laptop);
  window->navigate("phrases");
  save_picture(*window, "fit-window-1366-step10");

  auto& excel = make_dialog();
  open(workbook("처방 약속 목록.xlsx",
                prescription_rows({{"A01", "감기 처방", "약", "A01", "타이레놀정500mg"},
                                   {"", "", "", "A02", "코대원포르테시럽"},
                                   {"", "", "", "A03", "세티리진정 0매"}})));
  excel.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&excel));
  save_picture(excel, "fit-excel-preview-1366-step10");
  excel.toggle_management();
  save_picture(excel, "fit-excel-management-1366-step10");
  dialog.reset();

  desktop_shortcuts::ShortcutDialog shortcut(*controller, "약사용", "Alt+Space", {}, window.get());
  shortcut.show();
  shortcut.record_key(6, 84);
  save_picture(shortcut, "fit-shortcut-1366-step10");
  shortcut.reject();

  desktop_modern::FillDialog fill(window.get(), "[환자명]님, [약품명]은 [일수]일분입니다.",
                                  {"환자명", "약품명", "일수"}, [](const QString&) {});
  fill.show();
  fill.fields[0].second->setText("김하나");
  save_picture(fill, "fit-fill-dialog-1366-step10");
  fill.reject();
}

}  // namespace
}  // namespace velmora::testing
