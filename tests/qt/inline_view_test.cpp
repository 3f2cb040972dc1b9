// The candidate popup on the simulated desktop: presentation, placement
// without focus, selection, font steps and failed saves.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include "engine/clock.h"
#include "foundation/errors.h"
#include "qt/desktop_modern_inline.h"
#include "tests/qt/popup_fixture.h"
#include "windows/win32/api.h"
#include "windows/win32/constants.h"

namespace velmora::testing {
namespace {

using desktop_modern_inline::InlineView;

// Reads the platform window's state at the moment Qt shows the popup.
class ShowProbe : public QObject {
 public:
  // Attach the probe after the popup exists and before it is first shown; a later one would miss
  // the event. Qt drops the filter by itself when the probe is destroyed.
  ShowProbe(InlineView* view, win32::SimDesktop& sim) : view_(view), sim_(sim) {
    view->installEventFilter(this);
  }
  bool eventFilter(QObject*, QEvent* event) override {
    // An event filter runs before the popup handles the event itself. The first Show alone is
    // kept, so later ones cannot overwrite the state under test.
    if (event->type() == QEvent::Show && !at_first_show)
      at_first_show = sim_.window_state(view_->native_handle());
    // Lets the event go on to the popup.
    return false;
  }
  std::optional<win32::WindowState> at_first_show;

 private:
  InlineView* view_;
  win32::SimDesktop& sim_;
};

QString caption(QPushButton* row, int line = 0) {
  return row->findChildren<QLabel*>().at(line)->text();
}

using PopupTest = PopupFixture;

TEST_F(PopupTest, ShowsBesideTheCaretWithoutTakingTheFocus) {
  start();
  // Must stand between start(), which makes the popup, and shown(), which first presents it.
  ShowProbe probe(popup, *sim);
  ASSERT_TRUE(shown());
  EXPECT_EQ(popup->heading->text(), "약사용 자동완성 · 2개");
  ASSERT_EQ(popup->widgets.size(), 2u);
  EXPECT_EQ(caption(popup->widgets[0]), "타이놀");
  EXPECT_EQ(popup->footer->text(), "↑ ↓로 고른 뒤 Enter   Esc 닫기 · 휠로 더 보기");

  // No-activate tool window and topmost before Qt showed it.
  ASSERT_TRUE(probe.at_first_show);
  const auto wanted =
      static_cast<win32::LONG_PTR>(win32::WS_EX_NOACTIVATE | win32::WS_EX_TOOLWINDOW);
  // Comparing the masked value with the mask requires both bits; a plain non-zero test would pass
  // with one.
  EXPECT_EQ(probe.at_first_show->ex_style & wanted, wanted);
  EXPECT_TRUE(probe.at_first_show->topmost);
  EXPECT_EQ(set_window_pos_calls(), 2);

  // Below the caret (300, 200)-(301, 216), 10 px apart, medium width.
  const win32::WindowState state = native_state();
  EXPECT_TRUE(state.visible);
  EXPECT_EQ(state.rect.left, 300);
  // The caret's bottom at 216 plus the gap of 10.
  EXPECT_EQ(state.rect.top, 226);
  EXPECT_EQ(state.rect.right - state.rect.left, 520);
  // Native and Qt sizes can be compared directly because the scale here is 1: both widths are 520.
  EXPECT_EQ(state.rect.bottom - state.rect.top, popup->height());
  EXPECT_EQ(popup->width(), 520);

  // The program typed in keeps the foreground and its field the focus.
  EXPECT_EQ(win32::api().GetForegroundWindow(), window);
  EXPECT_EQ(QApplication::focusWidget(), nullptr);
  EXPECT_FALSE(popup->isActiveWindow());

  // The same rows again: no Windows call but the style read.
  tick();
  EXPECT_EQ(set_window_pos_calls(), 2);
}

TEST_F(PopupTest, DownRestylesTheRowsWithoutRebuildingThem) {
  start();
  ASSERT_TRUE(shown());
  // A copy of the button pointers. Equality further down means the same objects in the same order,
  // so the rows were restyled in place.
  const std::vector<QPushButton*> before = popup->widgets;
  const auto signature = popup->signature();
  const int calls = set_window_pos_calls();
  press_down();  // the first Down makes the choice at the first row
  press_down();
  ASSERT_EQ(engine->selected(), 1);
  EXPECT_EQ(popup->widgets, before);
  EXPECT_EQ(popup->signature(), signature);
  // The chosen row carries the highlight colour and the other goes back to white; -1 would mean
  // the text is not in the style sheet.
  EXPECT_NE(popup->widgets[1]->styleSheet().indexOf("#e3e7f1"), -1);
  EXPECT_NE(popup->widgets[0]->styleSheet().indexOf("background: white"), -1);
  EXPECT_EQ(set_window_pos_calls(), calls);
  EXPECT_TRUE(engine->keys().armed().has_value());
}

TEST_F(PopupTest, HidesWithoutCaretRoomOrWidth) {
  start();
  // With no caret there is nothing to place the popup beside, so it must stay hidden.
  text->caret.reset();
  tick_until_shown();
  EXPECT_FALSE(popup->isVisible());

  text->caret = win32::POINT{300, 200};
  // Replaces the monitor with one whose work area is too narrow by a few pixels; the wider one
  // below brings the same popup back at 300 - 16 = 284.
  sim->clear_monitors();
  sim->add_monitor({0, 0, 290, 1080}, {0, 0, 290, 1040}, 96, u"\\\\.\\DISPLAY1", true);
  tick_until_shown();
  EXPECT_FALSE(popup->isVisible());  // 274 < 280
  EXPECT_FALSE(engine->shown());

  sim->clear_monitors();
  sim->add_monitor({0, 0, 300, 1080}, {0, 0, 300, 1040}, 96, u"\\\\.\\DISPLAY1", true);
  ASSERT_TRUE(shown());
  EXPECT_EQ(popup->width(), 284);
}

TEST_F(PopupTest, RowsShowPhrasesAndCategories) {
  // One row for each kind of detail line: a phrase with its line count, a category, and an empty
  // category that must add no label.
  lookup_rows = [](const std::string&, const Json&) {
    return inline_assist::LookupResult{
        {row("하루 세 번\n식후 30분\n물과 함께", {{"personal", true}, {"shortcut", "타이복약"}}),
         row("타이레놀정", {{"category", "해열진통제"}}), row("타이로신", {{"category", ""}})},
        {}};
  };
  start();
  ASSERT_TRUE(shown());
  ASSERT_EQ(popup->widgets.size(), 3u);
  EXPECT_EQ(caption(popup->widgets[0]), "타이복약 → 하루 세 번 / 식후 30분…");
  EXPECT_EQ(caption(popup->widgets[0], 1), "내 문장 · 3줄");
  EXPECT_EQ(caption(popup->widgets[1], 1), "해열진통제");
  EXPECT_EQ(popup->widgets[2]->findChildren<QLabel*>().size(), 1);
  for (QPushButton* row : popup->widgets)
    EXPECT_GE(row->height(), 49);
}

TEST_F(PopupTest, TenRowsScrollTheSelectionIntoView) {
  settings["popup_size"] = "small";
  lookup_rows = [](const std::string& query, const Json&) {
    inline_assist::LookupResult result;
    for (int i = 0; i < 10; ++i)
      result.rows.push_back(row(query + std::to_string(i)));
    return result;
  };
  start();
  ASSERT_TRUE(shown());
  EXPECT_EQ(popup->heading->text(), "약사용 자동완성 · 10개");
  // Confirms that the ten rows really overflow the small popup; otherwise the scrolling checks
  // below would prove nothing.
  EXPECT_LT(popup->scroll->viewport()->height(), popup->content->height());
  // The first press chooses row 0, so seven presses reach index 6.
  for (int i = 0; i < 7; ++i)
    press_down();
  ASSERT_EQ(engine->selected(), 6);
  const QPushButton* seventh = popup->widgets[6];
  // A row's y counts from the top of the scrolled content. Taking off the scroll bar's value gives
  // its place in the viewport, where both its top and bottom must lie.
  const int top = seventh->y() - popup->scroll->verticalScrollBar()->value();
  EXPECT_GE(top, 0);
  EXPECT_LE(top + seventh->height(), popup->scroll->viewport()->height());
}

TEST_F(PopupTest, FontStepSavesOneKeyAndRedraws) {
  start();
  ASSERT_TRUE(shown());
  EXPECT_NE(popup->font_larger->styleSheet().indexOf("font-size:15px"), -1);
  // A QPointer turns null when its button is deleted, so a new button that happens to get the same
  // address cannot be mistaken for the old one.
  const QPointer<QPushButton> first_row = popup->widgets[0];
  popup->font_larger->click();
  ASSERT_EQ(saved.size(), 1u);
  // The save holds the changed key alone, so other settings are not written back with it. One step
  // up from 100 is 105.
  EXPECT_EQ(saved[0], (Json{{"popup_font_scale", 105}}));
  EXPECT_EQ(popup->font_scale(), 105);
  EXPECT_NE(popup->font_larger->styleSheet().indexOf("font-size:16px"), -1);
  EXPECT_NE(popup->widgets[0], first_row.data());  // rebuilt at the new size
  EXPECT_TRUE(popup->styleSheet().contains("border:1px solid #8092b1"));
  EXPECT_TRUE(popup->isVisible());
  EXPECT_EQ(QApplication::focusWidget(), nullptr);
}

TEST_F(PopupTest, FontStepsStopAtBothEnds) {
  for (int scale : {80, 130}) {
    settings["popup_font_scale"] = scale;
    start();
    ASSERT_TRUE(shown());
    EXPECT_EQ(popup->font_smaller->isEnabled(), scale != 80);
    EXPECT_EQ(popup->font_larger->isEnabled(), scale != 130);
    // Called directly because a click on a disabled button does nothing; the method itself must
    // also refuse to step past either end.
    popup->change_font(scale == 80 ? -1 : +1);
    EXPECT_TRUE(saved.empty());
    // The engine goes before the popup it presents, and both must be gone before start() builds
    // the next pair. Deleting through the QPointer leaves it null.
    engine.reset();
    delete popup.data();
  }
}

TEST_F(PopupTest, WithoutCallbackTheFontButtonsStayDisabled) {
  start(false);
  // Nothing has been shown yet, so this must cope with a popup that has no rows.
  popup->change_font(+1);  // before any presentation: nothing
  ASSERT_TRUE(shown());
  EXPECT_FALSE(popup->font_smaller->isEnabled());
  EXPECT_FALSE(popup->font_larger->isEnabled());
  popup->change_font(+1);
  EXPECT_EQ(popup->font_scale(), 100);
}

TEST_F(PopupTest, FailedSaveShowsInTheFooterUntilASaveSucceeds) {
  start();
  ASSERT_TRUE(shown());
  save_failure = [] { throw ValueError("자동완성 글자 크기를 확인하세요."); };
  popup->font_larger->click();
  EXPECT_EQ(popup->footer->text(),
            "크기 설정을 저장하지 못했습니다. 자동완성 글자 크기를 확인하세요.");
  // A failed save leaves the scale as it was, so the popup never shows a size that was not saved.
  EXPECT_EQ(popup->font_scale(), 100);
  EXPECT_TRUE(popup->isVisible());
  tick();  // later presentations keep the message
  EXPECT_TRUE(popup->footer->text().startsWith("크기 설정을 저장하지 못했습니다. "));

  // Lets the next save through; its success is what brings the key hint back.
  save_failure = nullptr;
  popup->font_larger->click();
  EXPECT_EQ(popup->footer->text(), "↑ ↓로 고른 뒤 Enter   Esc 닫기 · 휠로 더 보기");
}

TEST_F(PopupTest, ClickingARowAcceptsIt) {
  start();
  ASSERT_TRUE(shown());
  popup->widgets[1]->click();
  ASSERT_EQ(text->inserted.size(), 1u);
  EXPECT_EQ(text->inserted[0].second, "타이민");
  EXPECT_FALSE(popup->isVisible());

  // A writer's refusal stays inside the click and becomes the engine's last failure.
  inline_assist::advance_manual_clock(1.0);
  ASSERT_TRUE(shown());
  text->insert_failure = [] { throw ValueError("키를 모두 놓은 뒤 다시 선택하세요."); };
  popup->widgets[0]->click();
  // The stored text has the error's type name in front, as in the event host's failure reports.
  EXPECT_EQ(engine->last_error(), "ValueError: 키를 모두 놓은 뒤 다시 선택하세요.");
}

TEST_F(PopupTest, EngineCloseDeletesThePopupLater) {
  start();
  ASSERT_TRUE(shown());
  engine->close();
  EXPECT_FALSE(popup->isVisible());
  // Deferred deletes are asked for by type, since no event loop runs here to carry them out. The
  // popup's QPointer then reads null.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(popup.isNull());
}

}  // namespace
}  // namespace velmora::testing
