#pragma once
// The fit table's frame for one information page hosted in the real main
// window: the widths, font steps and screens, and the cell bookkeeping.
#include <QApplication>
#include <QScreen>
#include <QStringList>
#include <QTest>
#include <cstdio>
#include <functional>
#include <span>

#include "tests/excel/ui/dialog_fixture.h"
#include "tests/fit/screens.h"
#include "tests/qt/fit_check.h"

namespace velmora::testing {

inline constexpr int PAGE_WIDTHS[] = {820, 840, 900, 1000, 1050, 1100, 1180, 1200, 1366};
inline constexpr int PAGE_SCALES[] = {100, 115, 130};
inline constexpr int PAGE_WINDOW_HEIGHT = 690;

class PageFitTest : public DialogTest {
 protected:
  // Puts page into the window's stack and shows it there.
  void host(QWidget* page) {
    window->stack->addWidget(page);
    window->stack->setCurrentWidget(page);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  }

  void scale(int percent) { ASSERT_TRUE(window->set_font_scale(percent)); }

  // Resizes the window and lets the page adapt as the host does.
  void resize(QSize size) {
    window->resize(size);
    QTRY_COMPARE(window->size(), size);
    adapt();
  }

  // The main window filling the work area of screen.
  void window_on(QScreen* screen) {
    const QRect area = screen->availableGeometry();
    const QRect outer = window->frameGeometry(), inner = window->geometry();
    const QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(),
                         outer.right() - inner.right(), outer.bottom() - inner.bottom());
    window->setGeometry(area.marginsRemoved(frame));
    QTRY_COMPARE(window->size(), area.marginsRemoved(frame).size());
    adapt();
  }

  // Every width at the laptop height and both screens, at every font step;
  // states(where) records the page's cells at each.
  void every_size(const std::function<void(const QString&)>& states,
                  std::span<const int> widths = PAGE_WIDTHS) {
    for (int percent : PAGE_SCALES) {
      scale(percent);
      for (int width : widths) {
        resize({width, PAGE_WINDOW_HEIGHT});
        states(QString(" at %1 px, %2 %").arg(width).arg(percent));
      }
      for (QScreen* screen : QGuiApplication::screens()) {
        window_on(screen);
        states(QString(" on %1, %2 %").arg(screen->name()).arg(percent));
      }
    }
  }

  // The window as it stands now.
  void cell(const QString& name) {
    QApplication::processEvents();
    cell(name, fit_violations(*window));
  }

  void cell(const QString& name, const QStringList& found) {
    ++cells;
    if (!found.isEmpty())
      failures << name + ": " + QString::number(found.size()) + " findings\n    " +
                      found.mid(0, 6).join("\n    ");
  }

  void report(const char* table) {
    std::printf("%s fit table: %d cells, %lld failing\n", table, cells,
                static_cast<long long>(failures.size()));
    EXPECT_TRUE(failures.isEmpty()) << failures.join("\n").toStdString();
  }

  int cells = 0;
  QStringList failures;

 private:
  // As the window does for its registered pages: every page in the stack.
  void adapt() {
    for (int i = 0; i < window->stack->count(); ++i)
      if (auto* adaptable = dynamic_cast<desktop_modern::Adaptable*>(window->stack->widget(i)))
        adaptable->adapt(window->height() < 780);
    QApplication::processEvents();
  }
};

}  // namespace velmora::testing
