// The header is a function of the window's width, the font step and the
// screen's scale alone: swept a pixel at a time growing and then shrinking,
// every width gives the same controls at the same places, each shown whole.
#include <QApplication>
#include <QElapsedTimer>
#include <QFrame>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <cstdio>
#include <map>
#include <utility>
#include <vector>

#include "tests/excel/ui/dialog_fixture.h"
#include "tests/fit/screens.h"
#include "tests/qt/fit_check.h"
#include "tests/qt/picture.h"

namespace velmora::testing {
namespace {

constexpr int NARROWEST = 1000;
constexpr int WIDEST = 1400;
// Any height: the header follows the width alone.
constexpr int HEIGHT = 560;

// Holds back painting while it lives: the sweep needs the layout, not the
// pixels, and repainting a whole window at each of its widths would be most
// of its time.
class NoPainting : public QObject {
 public:
  explicit NoPainting(QWidget& window) : window_(window) {
    window_.installEventFilter(this);
    window_.windowHandle()->installEventFilter(this);
  }
  ~NoPainting() override {
    window_.windowHandle()->removeEventFilter(this);
    window_.removeEventFilter(this);
    window_.update();
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    return event->type() == QEvent::Expose || event->type() == QEvent::UpdateRequest;
  }

 private:
  QWidget& window_;
};

class HeaderFitTest : public DialogTest {
 protected:
  HeaderFitTest() : bar(window->header) {}

  // Resizes and handles what that brings, as the event loop would, without
  // waiting longer than the resize takes.
  void resize(int width) {
    window->resize(width, HEIGHT);
    for (int round = 0; window->width() != width && round < 1000; ++round)
      QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  }

  // Every header control: shown or not, its text and its place in the window.
  QStringList header() {
    const std::vector<std::pair<const char*, QWidget*>> controls{
        {"brand", window->brand_button},
        {"back", window->back},
        {"switch", window->toggle},
        {"hide", window->hide_button},
        {"quit", window->quit_button},
        {"font", window->font_choice},
        {"settings", window->nav.at("settings")},
        {"site", window->website_button}};
    QStringList state;
    for (const auto& [name, control] : controls) {
      if (!control->isVisible()) {
        state << QString(name) + " hidden";
        continue;
      }
      const auto* button = qobject_cast<QAbstractButton*>(control);
      const QRect at(control->mapTo(window.get(), QPoint(0, 0)), control->size());
      state << QString("%1 \"%2\" %3x%4+%5,%6")
                   .arg(name, button ? button->text().replace('\n', "⏎") : QString())
                   .arg(at.width())
                   .arg(at.height())
                   .arg(at.x())
                   .arg(at.y());
    }
    state << QString("bar %1 high").arg(bar->height());
    return state;
  }

  // Every control the width allows is shown and whole (the font choice and
  // the web-site button from 1000 px on).
  QStringList findings() {
    return fit_violations(*bar) +
           hidden_violations({window->brand_button, window->toggle, window->hide_button,
                              window->quit_button, window->font_choice, window->nav.at("settings"),
                              window->website_button});
  }

  // One sweep up and back down; each width's header must match both ways.
  void sweep(QScreen* screen, int percent, int step) {
    ASSERT_TRUE(window->set_font_scale(percent));
    const QRect area = screen->availableGeometry();
    window->move(area.topLeft());
    resize(WIDEST);
    ASSERT_EQ(window->screen(), screen);
    const QString where = QString(" on %1 at %2 %").arg(screen->name()).arg(percent);
    std::map<int, QStringList> grown;
    for (int width = NARROWEST; width <= WIDEST; width += step) {
      resize(width);
      grown[width] = header();
      if (const QStringList found = findings(); !found.isEmpty())
        failures << QString("%1 px growing%2: ").arg(width).arg(where) + found.join("; ");
    }
    for (int width = WIDEST; width >= NARROWEST; width -= step) {
      resize(width);
      if (const QStringList state = header(); state != grown[width])
        failures << QString("%1 px shrinking%2: ").arg(width).arg(where) + state.join(", ") +
                        "\n    growing: " + grown[width].join(", ");
      if (const QStringList found = findings(); !found.isEmpty())
        failures << QString("%1 px shrinking%2: ").arg(width).arg(where) + found.join("; ");
    }
    // And in one jump from either end: every 50 px, and the band a laptop at
    // 125 % starts in.
    for (const auto& [width, state] : grown) {
      if (width % 50 != 0 && (width < 1053 || width > 1059)) continue;
      for (int from : {NARROWEST, WIDEST}) {
        resize(from);
        resize(width);
        if (header() != state)
          failures << QString("%1 px straight from %2%3: ").arg(width).arg(from).arg(where) +
                          header().join(", ") + "\n    growing: " + state.join(", ");
      }
    }
    ASSERT_EQ(window->screen(), screen);
  }

  QFrame* bar;
  QStringList failures;
};

TEST_F(HeaderFitTest, TheSameWidthGivesTheSameHeaderGrowingOrShrinking) {
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  ASSERT_NE(bar, nullptr);
  QElapsedTimer clock;
  clock.start();
  NoPainting quick(*window);
  for (QScreen* screen : {laptop(), laptop_125()})
    for (int percent : {80, 100, 130}) {
      // Every pixel where the header is fullest; every fifth elsewhere.
      sweep(screen, percent, screen == laptop_125() && percent == 130 ? 1 : 5);
      if (HasFatalFailure()) return;
    }
  std::printf("header sweep: %lld ms, %lld failing\n", static_cast<long long>(clock.elapsed()),
              static_cast<long long>(failures.size()));
  EXPECT_TRUE(failures.isEmpty()) << failures.mid(0, 12).join("\n").toStdString();
}

// The band a laptop at 125 % starts in (1316 to 1324 screen pixels), at the
// largest step.
TEST_F(HeaderFitTest, PicturesOfTheBandTheProgramStartsIn) {
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  ASSERT_TRUE(window->set_font_scale(130));
  window->move(laptop_125()->availableGeometry().topLeft());
  for (int width : {1053, 1056, 1059}) {
    resize(width);
    EXPECT_EQ(findings().join("; ").toStdString(), "") << width;
    save_picture(*bar, "fit-header-" + std::to_string(width) + "-125-step10");
  }
}

}  // namespace
}  // namespace velmora::testing
