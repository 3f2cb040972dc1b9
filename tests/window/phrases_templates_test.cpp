/*
 * Drives the phrases page against a fake controller and window. A template is loaded into the
 * editor as unsaved text, with its shortcut made distinct from the stored ones, and a text with
 * bracketed blanks is completed in a modal dialog before it is copied. Results are read from the
 * page's widgets, from the questions, messages and copies the window records, and from the
 * controller's settings. The fill dialog blocks its caller, so its steps are queued before it
 * opens, and scripted answers are set before the call that asks.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>

#include "pharmacy/pharmacy_workflow_templates.h"
#include "tests/support/sandbox.h"
#include "tests/window/fakes.h"
#include "window/desktop_modern_fill_dialog.h"

namespace velmora::desktop_modern {
namespace {

const QString STOCK_BODY = "[약품명]의 현재 주문 가능 여부와 입고 예정일을 확인 부탁드립니다.";

class TemplatesTest : public ::testing::Test {
 protected:
  PhrasesPage& page() { return *window.phrases_page(); }
  // Replaces the whole phrase list in a copy of the settings and has the controller adopt it.
  // Adopting does not count in controller.writes, so a zero there still speaks for the page alone.
  void store(Json phrases) {
    Json settings = controller.settings();
    settings["phrases"] = std::move(phrases);
    controller.adopt_settings(settings);
  }
  // Runs fill_and_copy and hands its dialog to `act` once it is open.
  void with_fill_dialog(const std::function<void(FillDialog&)>& act) {
    // Queued first, because fill_and_copy does not return while its dialog is open; the timer
    // fires in the dialog's own event loop.
    QTimer::singleShot(0, [&] {
      auto* dialog = dynamic_cast<FillDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      act(*dialog);
      // A failed ASSERT in act only returns from act, so a dialog left open is closed here;
      // otherwise fill_and_copy would keep waiting.
      if (dialog->isVisible()) dialog->reject();
    });
    page().fill_and_copy();
  }

  // Declaration order matters: the controller's path lies in folder, and the window is built on
  // the controller.
  testing::TempDir folder;
  testing::FakeController controller{testing::fresh_settings(), folder / "settings.json"};
  testing::FakeWindow window{controller};
};

TEST_F(TemplatesTest, ChoosingATemplateLoadsItUnsaved) {
  store(Json::array());
  // Seven templates after a heading at entry 0, so entry n loads template n - 1: entry 2 below is
  // the one prepare(1) loads.
  EXPECT_EQ(page().templates->count(), 8);
  EXPECT_EQ(page().templates->itemText(0), "문장 예시 가져오기");
  page().template_selected(0);
  EXPECT_TRUE(page().shortcut->text().isEmpty());

  page().template_selected(2);
  // The box goes back to its heading once the template is in the editor.
  EXPECT_EQ(page().templates->currentIndex(), 0);
  EXPECT_EQ(page().shortcut->text(), "입고문의");
  EXPECT_EQ(page().body->toPlainText(), STOCK_BODY);
  EXPECT_EQ(page().message->text(), "내용을 확인하고 문장 저장을 눌러 주세요.");
  EXPECT_TRUE(page().dirty());
  EXPECT_TRUE(window.has_unsaved_work());
  EXPECT_EQ(controller.writes, 0);
}

TEST_F(TemplatesTest, ShortcutsAreMadeUnique) {
  // The second shortcut ends in a full-width ２. It still counts as taken when 입고문의2 is tried, so
  // the next free name is 입고문의3.
  store({{{"shortcut", "입고문의"}, {"body", "a"}}, {{"shortcut", "입고문의２"}, {"body", "b"}}});
  ASSERT_TRUE(page().prepare(1));
  EXPECT_EQ(page().shortcut->text(), "입고문의3");
  EXPECT_EQ(
      page().message->text(),
      "내용을 확인하고 문장 저장을 눌러 주세요. 같은 단축어가 있어 ‘입고문의3’로 가져왔습니다.");
  ASSERT_TRUE(page().save());
  // Index 2, since the saved phrase is appended after the two stored ones.
  EXPECT_EQ(controller.settings()["phrases"][2]["shortcut"], "입고문의3");
}

TEST_F(TemplatesTest, AProductFillsItsBlank) {
  // The product replaces the bracketed blank and nothing else; the particle behind it stays.
  ASSERT_TRUE(page().prepare(1, "타이레놀정"));
  EXPECT_EQ(page().body->toPlainText(),
            "타이레놀정의 현재 주문 가능 여부와 입고 예정일을 확인 부탁드립니다.");
}

TEST_F(TemplatesTest, AnUnchangedTemplateIsReplacedAnEditedOneAsked) {
  ASSERT_TRUE(page().prepare(0));
  ASSERT_TRUE(page().prepare(4));
  // The first template was unsaved but untouched, so replacing it loses no work and needs no
  // question.
  EXPECT_TRUE(window.questions.isEmpty());
  EXPECT_EQ(page().shortcut->text(), "보관안내");
  page().body->setPlainText("내가 쓴 문장");
  // A refusal makes prepare return false and leaves the typed text alone; the same call with a yes
  // goes through.
  window.answers = {false};
  EXPECT_FALSE(page().prepare(2));
  EXPECT_EQ(window.questions.back(),
            "다른 예시 가져오기 | 저장하지 않은 내용을 지우고 선택한 예시를 가져올까요?");
  EXPECT_EQ(page().body->toPlainText(), "내가 쓴 문장");
  window.answers = {true};
  EXPECT_TRUE(page().prepare(2));
  EXPECT_EQ(page().shortcut->text(), "공급안내");
}

TEST_F(TemplatesTest, EveryTemplateInTurnThenSave) {
  // Each round replaces an untouched template, so no question may come up although nothing is
  // saved until the end. The save then stores the last one loaded, index 6.
  for (int index = 0; index < 7; ++index) {
    ASSERT_TRUE(page().prepare(index)) << index;
    EXPECT_EQ(page().body->toPlainText().toStdString(),
              pharmacy_workflow::TEMPLATES[static_cast<std::size_t>(index)].body);
  }
  EXPECT_TRUE(window.questions.isEmpty());
  ASSERT_TRUE(page().save());
  EXPECT_EQ(controller.settings()["phrases"].back()["shortcut"], "설명확인");
}

TEST_F(TemplatesTest, FillAndCopy) {
  // With an empty editor the hint appears on the page itself; a successful copy is reported
  // through the window instead.
  page().fill_and_copy();
  EXPECT_EQ(page().message->text(), "복사할 문장을 선택하거나 작성해 주세요.");

  // Without blanks no dialog opens, and the outer spaces are trimmed before copying.
  page().body->setPlainText("  감사합니다.  ");
  page().fill_and_copy();
  EXPECT_EQ(window.copied, QStringList{"감사합니다."});
  EXPECT_EQ(window.messages.back(), "복사했습니다. 필요한 곳에 붙여 넣으세요.");

  page().body->setPlainText(
      "[약품명]은 [안내 방법]으로 안내드립니다. [약품명] 확인 후 연락드립니다.");
  with_fill_dialog([](FillDialog& dialog) {
    EXPECT_EQ(dialog.windowTitle(), "문장 빈칸 채우기");
    // Three brackets but two names: a repeated blank is asked once, in order of first appearance,
    // and its value fills both places.
    ASSERT_EQ(dialog.fields.size(), 2u);
    EXPECT_EQ(dialog.fields[0].first, "약품명");
    EXPECT_EQ(dialog.fields[1].first, "안내 방법");
    dialog.fields[0].second->setText("타이레놀");
    // Spaces alone count as an empty blank, so the dialog stays open with its error.
    dialog.fields[1].second->setText("   ");
    dialog.copy_filled();
    EXPECT_EQ(dialog.error->text(), "모든 빈칸을 직접 입력하세요. 입력하지 않았다면 취소하세요.");
    EXPECT_TRUE(dialog.isVisible());
    // The value is trimmed, so no spaces surround it in the copied sentence.
    dialog.fields[1].second->setText(" 문자 ");
    dialog.copy_filled();
    EXPECT_FALSE(dialog.isVisible());
  });
  EXPECT_EQ(window.copied.back(),
            "타이레놀은 문자으로 안내드립니다. 타이레놀 확인 후 연락드립니다.");

  const int copies = window.copied.size();
  with_fill_dialog([](FillDialog& dialog) { dialog.reject(); });
  EXPECT_EQ(window.copied.size(), copies) << "cancel copies nothing";
}

// Enter does what the focused control says: in a blank it copies, as the main
// button does; on a focused button it presses that button, never the copy
// behind "취소". Real key events, Tab by Tab, on the dialog fill_and_copy opens.
TEST_F(TemplatesTest, EnterPressesTheFocusedButtonOfTheFillDialog) {
  const auto press = [](Qt::Key key) {
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    QTest::keyClick(focused, key);
  };
  // Tabs from the only blank to the button named text.
  const auto tab_to = [&press](FillDialog& dialog, const QString& text) {
    dialog.activateWindow();
    // Focus can be relied on only once the window is active, so the wait comes before the first
    // look at the focused widget.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    ASSERT_EQ(QApplication::focusWidget(), dialog.fields.front().second);
    dialog.fields.front().second->setText("타이레놀");
    // A stop that is not a button gives null and is passed over. The limit of three turns an
    // unreachable button into a failure instead of an endless loop.
    for (int stop = 0; stop < 3; ++stop) {
      press(Qt::Key_Tab);
      auto* focused = qobject_cast<QPushButton*>(QApplication::focusWidget());
      if (focused && focused->text() == text) return;
    }
    FAIL() << "Tab never reached " << text.toStdString();
  };
  page().body->setPlainText(STOCK_BODY);

  with_fill_dialog([&](FillDialog& dialog) {
    // A fatal failure inside tab_to only leaves tab_to, so this check is what stops the scenario
    // before a key goes to the wrong control.
    ASSERT_NO_FATAL_FAILURE(tab_to(dialog, "취소"));
    press(Qt::Key_Return);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
  });
  EXPECT_TRUE(window.copied.isEmpty()) << "Enter on 취소 copies nothing";

  with_fill_dialog([&](FillDialog& dialog) {
    ASSERT_NO_FATAL_FAILURE(tab_to(dialog, "완성 문장 복사"));
    press(Qt::Key_Enter);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
  });
  // Comparing the whole list shows one copy in total, made by the button and not by the cancelled
  // round.
  EXPECT_EQ(window.copied,
            QStringList{"타이레놀의 현재 주문 가능 여부와 입고 예정일을 확인 부탁드립니다."});

  // Tab goes round from the last button to the blank, with no stop that shows
  // nothing, and Enter there copies again.
  with_fill_dialog([&](FillDialog& dialog) {
    ASSERT_NO_FATAL_FAILURE(tab_to(dialog, "완성 문장 복사"));
    press(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), dialog.fields.front().second);
    press(Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
  });
  EXPECT_EQ(window.copied.size(), 2);
}

}  // namespace
}  // namespace velmora::desktop_modern
