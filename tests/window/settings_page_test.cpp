/*
 * Checks the settings page through a fake window and controller: what the built form contains, how
 * it decides that it has unsaved edits, when the source hint shows, and where a mouse wheel turn
 * goes. The tests drive the real widgets and then read raw(), which gives the form as JSON, and
 * dirty(), which tells whether that form holds an edit. Nothing is saved here. The visibility and
 * wheel tests show the window first, because their results depend on real layout.
 */
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include "tests/support/sandbox.h"
#include "tests/window/fakes.h"
#include "window/desktop_shortcuts_editor.h"

namespace velmora::desktop_modern {
namespace {

// The members build on each other in declaration order: the folder gives the path, the controller
// feeds the window, and the window supplies the page. Moving one up would use an object that is
// not yet built.
class SettingsPageTest : public ::testing::Test {
 protected:
  testing::TempDir folder;
  testing::FakeController controller{testing::fresh_settings(), folder / "settings.json"};
  testing::FakeWindow window{controller};
  SettingsPage& page = *window.settings_page();
};

QStringList items(QComboBox* list) {
  QStringList texts;
  for (int index = 0; index < list->count(); ++index)
    texts << list->itemText(index);
  return texts;
}

TEST_F(SettingsPageTest, ControlsOfThisEdition) {
  // The comparison is sensitive to order, and the expected order is not alphabetical, so
  // page.controls has to keep its own sequence and not sort by key.
  std::vector<std::string> keys;
  for (const auto& [key, widget] : page.controls)
    keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"font_scale", "popup_size", "popup_font_scale",
                                            "pharmacy_language", "pharmacy_hotkey", "accept_key"}));
  EXPECT_EQ(page.title->text(), "자동완성 설정");
  EXPECT_EQ(page.control("pharmacy_language")->accessibleName(), "약사용 입력 언어");
  EXPECT_EQ(page.control("pharmacy_hotkey")->accessibleName(), "약사용 켜기·끄기 단축키");
  EXPECT_EQ(
      dynamic_cast<desktop_shortcuts::ShortcutEditor*>(page.control("pharmacy_hotkey"))->title,
      "약사용");
  EXPECT_EQ(page.columns->count(), 1) << "one input card";

  QStringList texts;
  for (QLabel* each : page.findChildren<QLabel*>())
    texts << each->text();
  EXPECT_TRUE(texts.contains("입력 설정"));
  EXPECT_TRUE(texts.contains("제품명과 성분명을 함께 찾습니다."));
  EXPECT_FALSE(texts.contains("진료과"));
  EXPECT_FALSE(texts.contains("의사용"));

  // The page's own font scale list is still filled and reachable by key, but it is hidden and sits
  // directly under the page.
  SettingsCombo* font = page.combo("font_scale");
  EXPECT_TRUE(font->isHidden());
  EXPECT_EQ(font->parentWidget(), &page);
  // Steps rise by 5 from 80 to 120, then the last one jumps to 130. Index 9 is therefore "10단계
  // (130%)", and its item data is the bare number 130.
  const QStringList steps{"1단계 (80%)",  "2단계 (85%)",  "3단계 (90%)",  "4단계 (95%)",
                          "5단계 (100%)", "6단계 (105%)", "7단계 (110%)", "8단계 (115%)",
                          "9단계 (120%)", "10단계 (130%)"};
  EXPECT_EQ(items(font), steps);
  EXPECT_EQ(items(page.combo("popup_font_scale")), steps);
  EXPECT_EQ(page.combo("popup_font_scale")->itemData(9).toInt(), 130);
  EXPECT_EQ(items(page.combo("popup_size")),
            QStringList({"아주 작게", "작게", "보통 (기본)", "크게", "아주 크게"}));
  EXPECT_EQ(items(page.combo("accept_key")),
            QStringList({"화살표로 고른 뒤 Enter (기본)", "Enter로 바로 확정",
                         "Tab 또는 Enter로 확정", "마우스로만 확정"}));
  EXPECT_EQ(items(page.combo("pharmacy_language")),
            QStringList({"한국어", "영어", "영어 + 한국어"}));

  // Buttons whose direct parent is a ShortcutEditor belong to that field, so they are left out of
  // the count.
  int buttons = 0;
  for (QPushButton* each : page.findChildren<QPushButton*>())
    if (!dynamic_cast<desktop_shortcuts::ShortcutEditor*>(each->parentWidget())) ++buttons;
  EXPECT_EQ(buttons, 3);
  EXPECT_EQ(page.tabs->count(), 2);
  EXPECT_EQ(page.tabs->tabText(0), "단어 · 단축키");
  EXPECT_EQ(page.tabs->tabText(1), "자동완성 창");
  EXPECT_TRUE(page.tabs->styleSheet().contains("#087f6d"));
}

TEST_F(SettingsPageTest, CleanAfterBuildAndAfterChangingBack) {
  EXPECT_FALSE(page.dirty());
  const Json form = page.raw();
  EXPECT_EQ(form["autocomplete_source"], "both");
  EXPECT_EQ(form["pharmacy_hotkey"], "Alt+Space");
  EXPECT_EQ(form["excluded"], "");
  // Pins the number of keys in the form, so adding a setting to raw() means changing this number
  // too.
  EXPECT_EQ(form.size(), 8u);
  SettingsCombo* accept = page.combo("accept_key");
  const int before = accept->currentIndex();
  accept->setCurrentIndex(3);
  EXPECT_TRUE(page.dirty());
  // Going back to the first index makes the page clean again: dirty() depends on the present
  // values, not on whether a control was touched.
  accept->setCurrentIndex(before);
  EXPECT_FALSE(page.dirty());

  // An exclusive group refuses to uncheck its checked button. Lifting that rule is the way to
  // reach a form with no source chosen, for which raw() falls back to "both".
  page.source_group->setExclusive(false);
  for (const auto& [value, radio] : page.source_buttons)
    radio->setChecked(false);
  EXPECT_EQ(page.raw()["autocomplete_source"], "both");
}

TEST_F(SettingsPageTest, ExcelOnlyHint) {
  // isVisible() is false for any widget in an unshown window, so without this the first hint check
  // would pass for the wrong reason.
  window.show();
  int refreshed = 0;
  QObject::connect(page.source_group, &QButtonGroup::buttonToggled, [&] { ++refreshed; });
  EXPECT_FALSE(page.source_hint->isVisible());
  page.source_buttons[2].second->click();
  EXPECT_EQ(refreshed, 2) << "once for the button turned off, once for the one turned on";
  EXPECT_EQ(page.source_hint->text(),
            "엑셀을 등록해야 단어가 나옵니다. 기본 단어는 표시하지 않습니다.");
  EXPECT_TRUE(page.source_hint->isVisibleTo(&page));
  EXPECT_TRUE(page.dirty());
  page.source_buttons[1].second->click();
  EXPECT_EQ(page.source_hint->text(), "");
  EXPECT_FALSE(page.source_hint->isVisibleTo(&page));
}

TEST_F(SettingsPageTest, TheWheelScrollsThePageNotAClosedList) {
  // The low height makes the second tab's content overflow. Without a scroll range the wheel could
  // move nothing, which the ASSERT_GT below guards against.
  window.resize(900, 420);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  page.tabs->setCurrentIndex(1);
  SettingsCombo* accept = page.combo("accept_key");
  QScrollArea* area = nullptr;
  for (QWidget* up = accept->parentWidget(); up && !area; up = up->parentWidget())
    area = qobject_cast<QScrollArea*>(up);
  ASSERT_NE(area, nullptr);
  ASSERT_GT(area->verticalScrollBar()->maximum(), 0);
  // A focused closed combo box normally steps to its next item on a wheel turn, so focus makes
  // this the hardest case for the list to resist.
  accept->setFocus();
  const int before = accept->currentIndex();
  const QPoint inside = accept->rect().center();
  // An angle delta of -120 is one notch downwards, so the scroll bar should leave 0 while the list
  // keeps its index.
  QWheelEvent turn(inside, accept->mapToGlobal(inside), {}, QPoint(0, -120), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(accept, &turn);
  EXPECT_EQ(accept->currentIndex(), before);
  EXPECT_GT(area->verticalScrollBar()->value(), 0);
  EXPECT_TRUE(turn.isAccepted());

  // With no scroll area above it the list has nothing to pass the turn to. It leaves the event
  // unaccepted and still does not step from "a" to "b".
  SettingsCombo alone;
  alone.addItems({"a", "b"});
  QWheelEvent lost(QPointF(5, 5), QPointF(5, 5), {}, QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
  QApplication::sendEvent(&alone, &lost);
  EXPECT_FALSE(lost.isAccepted());
  EXPECT_EQ(alone.currentIndex(), 0);
}

}  // namespace
}  // namespace velmora::desktop_modern
