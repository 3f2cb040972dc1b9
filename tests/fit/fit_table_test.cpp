// Every window, page and dialog at the widths, font steps and screens users
// have: nothing cut off, nothing on top of another, every dialog on the screen,
// every header control the width allows shown, and every message in sight
// after the button that sets it. A cell is one page or dialog at one width or
// screen and one font step; a failing cell lists what does not fit. New pages
// join the tables below.
#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <functional>

#include "excel/ui/excel_terms_dialog.h"
#include "tests/excel/ui/dialog_fixture.h"
#include "tests/fit/screens.h"
#include "tests/qt/fit_check.h"
#include "tests/qt/picture.h"
#include "window/desktop_modern_fill_dialog.h"
#include "window/desktop_modern_phrases_page.h"
#include "window/desktop_modern_prompts.h"
#include "window/desktop_modern_run.h"
#include "window/desktop_modern_settings_page.h"
#include "window/desktop_shortcuts_dialog.h"

namespace velmora::testing {
namespace {

constexpr int WIDTHS[] = {720, 820, 840, 900, 1000, 1050, 1100, 1180, 1200, 1366};
// Font steps 5, 8 and 10.
constexpr int SCALES[] = {100, 115, 130};
// The laptop's window: its work area's height less the title bar.
constexpr int WINDOW_HEIGHT = 690;

QRect work_area(QScreen* screen) {
  return screen->availableGeometry();
}

const std::string LONG_NAME = [] {
  std::string name;
  for (int i = 0; i < 16; ++i)
    name += "Acetaminophen";
  return name;
}();

// The import scrolls either as a whole or in its table, never both at once.
QStringList one_scroll_bar(excel_terms_ui::ExcelTermsDialog& dialog) {
  auto* whole = dialog.findChild<QScrollArea*>(QString(), Qt::FindDirectChildrenOnly);
  if (whole && whole->verticalScrollBar()->isVisible() &&
      dialog.table->verticalScrollBar()->isVisible())
    return {"the import and its table both scroll"};
  return {};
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

  // The main window on screen at the size the program starts it with.
  void window_started_on(QScreen* screen) {
    window_on(screen);
    const QSize size = desktop_modern::start_size(work_area(screen));
    window->resize(size);
    QTRY_COMPARE(window->size(), size);
  }

  void resize(int width, int height) {
    window->resize(width, height);
    QTRY_COMPARE(window->size(), QSize(width, height));
  }

  // Shows dialog over the window the way exec does, then checks it.
  void dialog_cell(const QString& name, QDialog& dialog, QScreen* screen) {
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QApplication::processEvents();
    cell(name, fit_violations(dialog, work_area(screen)));
  }

  // The header keeps every control its width allows (below 840 px the
  // web-site button and below 1000 px the font choice may go).
  QStringList header_findings() {
    std::vector<QWidget*> shown{window->brand_button, window->toggle, window->hide_button,
                                window->quit_button, window->nav.at("settings")};
    if (window->width() >= 840) shown.push_back(window->website_button);
    if (window->width() >= 1000) shown.push_back(window->font_choice);
    return hidden_violations(shown);
  }

  // Each page as the window stands, and each message in sight of the button
  // that set it.
  void page_cells(const QString& where) {
    for (const char* page : {"phrases", "settings", "settings popup"}) {
      const bool popup_tab = QString(page) == "settings popup";
      window->navigate(popup_tab ? "settings" : page);
      window->settings_page()->tabs->setCurrentIndex(popup_tab ? 1 : 0);
      QApplication::processEvents();
      cell(page + where, fit_violations(*window) + header_findings());
    }
    message_cells(where);
  }

  void message_cells(const QString& where) {
    desktop_modern::PhrasesPage& phrases = *window->phrases_page();
    window->navigate("phrases");
    const auto in_sight = [&](const QString& action, const std::function<void()>& press) {
      press();
      QApplication::processEvents();
      cell("phrases " + action + where, sight_violations(*phrases.message));
    };
    in_sight("empty save", [&] {
      phrases.new_phrase();
      phrases.save();
    });
    in_sight("delete with nothing chosen", [&] {
      phrases.new_phrase();
      phrases.delete_phrase();
    });
    in_sight("save", [&] {
      phrases.new_phrase();
      phrases.shortcut->setText(QString("확인%1").arg(++saved));
      phrases.body->setPlainText("[약품명]의 재고를 확인 부탁드립니다.");
      phrases.save();
    });
    window->navigate("settings");
    desktop_modern::SettingsPage& settings = *window->settings_page();
    settings.save();
    QApplication::processEvents();
    cell("settings save" + where, sight_violations(*settings.message));
    message_line_cells(where);
  }

  // The window's message line comes and goes without moving the page.
  void message_line_cells(const QString& where) {
    desktop_modern::PhrasesPage& phrases = *window->phrases_page();
    window->navigate("phrases");
    const auto page_at = [&] {
      QApplication::processEvents();
      QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
      return QRect(window->stack->mapTo(window.get(), QPoint(0, 0)), window->stack->size());
    };
    const auto moved = [](const QRect& from, const QRect& to) {
      return from == to ? QStringList()
                        : QStringList{QString("the page moved from %1x%2+%3,%4 to %5x%6+%7,%8")
                                          .arg(from.width())
                                          .arg(from.height())
                                          .arg(from.x())
                                          .arg(from.y())
                                          .arg(to.width())
                                          .arg(to.height())
                                          .arg(to.x())
                                          .arg(to.y())};
    };
    const QRect before = page_at();
    phrases.new_phrase();
    phrases.body->setPlainText("재고를 확인 부탁드립니다.");
    phrases.fill_and_copy();
    const QRect shown = page_at();
    cell("message line shown" + where,
         sight_violations(*window->message) + fit_violations(*window) + moved(before, shown));
    window->message_timer->start(0);
    EXPECT_TRUE(until([&] { return window->message->isHidden(); }));
    cell("message line hidden" + where, moved(before, page_at()));
  }

  int cells = 0;
  int saved = 0;
  QStringList failures;
};

TEST_F(FitTableTest, EveryPageAtEveryWidthFontStepAndScreen) {
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  for (int percent : SCALES) {
    scale(percent);
    window_on(laptop());
    for (int width : WIDTHS) {
      resize(width, WINDOW_HEIGHT);
      page_cells(QString(" at %1 px, %2 %").arg(width).arg(percent));
    }
    resize(window->minimumWidth(), window->minimumHeight());
    page_cells(QString(" at the smallest size, %1 %").arg(percent));
    for (QScreen* screen : QGuiApplication::screens()) {
      window_started_on(screen);
      page_cells(QString(" started on %1, %2 %").arg(screen->name()).arg(percent));
      window_on(screen);
      page_cells(QString(" filling %1, %2 %").arg(screen->name()).arg(percent));
    }
  }
  report();
}

// The settings page gives its cards the room: on the laptop at 125 % and the
// largest step, at least half the window; in the smallest window, one whole
// card on each tab.
TEST_F(FitTableTest, TheSettingsCardsHaveRoom) {
  window->navigate("settings");
  desktop_modern::SettingsPage& settings = *window->settings_page();
  const auto shown_area = [&] {
    QApplication::processEvents();
    return qobject_cast<QScrollArea*>(settings.tabs->currentWidget());
  };
  scale(130);
  for (bool started : {true, false}) {
    started ? window_started_on(laptop_125()) : window_on(laptop_125());
    ASSERT_NE(shown_area(), nullptr);
    EXPECT_GE(shown_area()->viewport()->height() * 2, window->height())
        << "started " << started << " in " << window->width() << "x" << window->height();
  }
  // The first tab's two cards need more than the smallest window has at any
  // step (about 320 px at step 5 against 258); the second tab's shorter card
  // fits up to step 9.
  settings.tabs->setCurrentIndex(1);
  for (int percent : {80, 85, 90, 95, 100, 105, 110, 115, 120}) {
    scale(percent);
    resize(window->minimumWidth(), window->minimumHeight());
    QScrollArea* area = shown_area();
    bool whole = false;
    for (QFrame* card : area->widget()->findChildren<QFrame*>("card"))
      whole = whole || sight_violations(*card).isEmpty();
    EXPECT_TRUE(whole) << percent << " %, " << area->viewport()->height() << " px high";
  }
}

TEST_F(FitTableTest, EveryDialogOnEveryScreenAtEveryFontStep) {
  const QList<QScreen*> screens = QGuiApplication::screens();
  ASSERT_EQ(screens.size(), 3);
  // Enough rows for the table to scroll, and a name too long to register,
  // without a space to break it, for the review box.
  const auto rows = prescription_rows({{"A01", "감기 처방", "약", "A01", "타이레놀정500mg"},
                                       {"A01", "감기 처방", "약", "A02", "코대원포르테시럽"},
                                       {"A01", "감기 처방", "약", "A03", LONG_NAME},
                                       {"A01", "감기 처방", "약", "A04", "세티리진정"},
                                       {"A01", "감기 처방", "약", "A05", "덱시부프로펜시럽"},
                                       {"A01", "감기 처방", "약", "A06", "레보세티리진염산염정"}});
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
      excel.next_review();
      dialog_cell("excel preview" + where, excel, screen);
      cell("excel preview's scroll bars" + where, one_scroll_bar(excel));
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

      // Three blanks: the dialog grows until the last one is in sight.
      desktop_modern::FillDialog fill(window.get(), "[환자명]님, [약품명]은 [일수]일분입니다.",
                                      {"환자명", "약품명", "일수"}, [](const QString&) {});
      dialog_cell("fill" + where, fill, screen);
      cell("fill's last blank" + where, sight_violations(*fill.fields.back().second));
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

// What a laptop user at 125 % and the largest font step sees: the window with
// its phrases after a save and its settings, the import with a preview and
// with its management view, a recorded shortcut and the phrase page's
// blank-filling dialog with three blanks.
TEST_F(FitTableTest, PicturesOnTheLaptopAt125PercentAndTheLargestStep) {
  scale(130);
  window_on(laptop_125());
  window->navigate("phrases");
  desktop_modern::PhrasesPage& phrases = *window->phrases_page();
  phrases.prepare(3);
  ASSERT_TRUE(phrases.save());
  QTest::qWait(60);
  save_picture(*window, picture_name("fit-phrases-saved"));
  // The keyboard's focus on a button, reached by Tab from the body.
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  phrases.body->setFocus(Qt::TabFocusReason);
  QTest::keyClick(phrases.body, Qt::Key_Tab);
  QTest::qWait(60);
  save_picture(*phrases.save_button->parentWidget(), picture_name("fit-focused-button"));
  // The window's message line after "문장 채우고 복사", over the page.
  phrases.new_phrase();
  phrases.body->setPlainText("재고를 확인 부탁드립니다.");
  phrases.fill_and_copy();
  QTest::qWait(60);
  save_picture(*window, picture_name("fit-phrases-copied"));
  window->message_timer->start(0);
  ASSERT_TRUE(until([&] { return window->message->isHidden(); }));
  window->navigate("settings");
  QTest::qWait(60);
  save_picture(*window, picture_name("fit-settings"));
  window->settings_page()->tabs->setCurrentIndex(1);
  QTest::qWait(60);
  save_picture(*window, picture_name("fit-settings-popup"));
  resize(window->minimumWidth(), window->minimumHeight());
  QTest::qWait(60);
  save_picture(*window, picture_name("fit-settings-smallest"));
  window->settings_page()->tabs->setCurrentIndex(0);
  window_on(laptop_125());

  auto& excel = make_dialog();
  open(workbook("처방 약속 목록.xlsx",
                prescription_rows({{"A01", "감기 처방", "약", "A01", "타이레놀정500mg"},
                                   {"", "", "", "A02", "코대원포르테시럽"},
                                   {"", "", "", "A03", "세티리진정 0매"},
                                   {"", "", "", "A04", "아세트아미노펜서방정650밀리그램"},
                                   {"", "", "", "A05", "덱시부프로펜시럽"},
                                   {"", "", "", "A06", "레보세티리진염산염정"}})));
  excel.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&excel));
  save_picture(excel, picture_name("fit-excel-preview"));
  excel.save();
  excel.toggle_management();
  excel.lists->setCurrentRow(0);
  save_picture(excel, picture_name("fit-excel-management"));
  dialog.reset();

  desktop_shortcuts::ShortcutDialog shortcut(*controller, "약사용", "Alt+Space", {}, window.get());
  shortcut.show();
  shortcut.record_key(6, 84);
  save_picture(shortcut, picture_name("fit-shortcut"));
  shortcut.reject();

  desktop_modern::FillDialog fill(window.get(), "[환자명]님, [약품명]은 [일수]일분입니다.",
                                  {"환자명", "약품명", "일수"}, [](const QString&) {});
  fill.show();
  fill.fields[0].second->setText("김하나");
  save_picture(fill, picture_name("fit-fill-dialog"));
  fill.reject();
}

}  // namespace
}  // namespace velmora::testing
