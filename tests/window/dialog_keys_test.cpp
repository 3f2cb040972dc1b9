// Enter, the first focus and the standard buttons of the window's dialogs,
// and the shortcut dialog fed the key events of a Linux desktop (X key
// symbols as the native key).
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include "tests/support/sandbox.h"
#include "tests/window/fakes.h"
#include "window/desktop_modern_fill_dialog.h"
#include "window/desktop_modern_prompts.h"
#include "window/desktop_shortcuts_dialog.h"

namespace velmora::desktop_modern {
namespace {

// Holds one fill dialog with two blanks, and a list that collects each text the dialog hands to
// its copy callback.
class FillDialogKeysTest : public ::testing::Test {
 protected:
  // ASSERT_TRUE returns from open() only, so after a failed wait the test body still goes on with
  // the dialog.
  void open() {
    dialog = std::make_unique<FillDialog>(&owner, "[환자명]님, [일수]일분입니다.",
                                          std::vector<std::string>{"환자명", "일수"},
                                          [this](const QString& text) { copied << text; });
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    // Focus and default-button checks need an active window, so the dialog is made active here
    // instead of waiting for the desktop to do it.
    QApplication::setActiveWindow(dialog.get());
  }

  // Members are destroyed in reverse order, so the dialog goes before the list its callback writes
  // to and before the owner it was given.
  QWidget owner;
  QStringList copied;
  std::unique_ptr<FillDialog> dialog;
};

TEST_F(FillDialogKeysTest, OpensOnTheFirstBlankWithCopyAsDefault) {
  open();
  EXPECT_TRUE(dialog->copy_button->isDefault());
  EXPECT_EQ(dialog->focusWidget(), dialog->fields.front().second);
}

TEST_F(FillDialogKeysTest, EnterCopiesTheSentenceAndNeverDropsTheInput) {
  open();
  QLineEdit* first = dialog->fields[0].second;
  first->setText("김하나");
  // Return with the second blank still empty has to keep the dialog open, keep the typed name,
  // show an error and copy nothing.
  QTest::keyClick(first, Qt::Key_Return);
  EXPECT_TRUE(dialog->isVisible()) << "a blank is still empty";
  EXPECT_EQ(first->text(), "김하나");
  EXPECT_EQ(dialog->error->objectName(), "error");
  EXPECT_FALSE(dialog->error->text().isEmpty());
  EXPECT_TRUE(copied.isEmpty());

  QLineEdit* second = dialog->fields[1].second;
  QTest::keyClicks(second, "3");
  // Key_Enter is the keypad key and Key_Return, used above, the main one, so between them the two
  // steps cover both. With 김하나 and 3 in the blanks, the template becomes "김하나님, 3일분입니다.".
  QTest::keyClick(second, Qt::Key_Enter);
  EXPECT_EQ(copied, QStringList{"김하나님, 3일분입니다."});
  EXPECT_EQ(dialog->result(), QDialog::Accepted);
}

// Every standard button of the message boxes reads Korean.
TEST(MessageBoxTest, StandardButtonsReadKorean) {
  // An empty hook lets the prompts open real message boxes. The hook that was set before is kept
  // and put back at the end, so other tests get it again.
  auto previous = prompts::set_hook({});
  struct Case {
    std::function<void()> ask;
    QStringList texts;
    QString default_text;
  } cases[] = {
      {[] { prompts::question(nullptr, "질문", "계속할까요?"); }, {"예", "아니요"}, "아니요"},
      {[] { prompts::ok_cancel(nullptr, "확인", "진행할까요?"); }, {"확인", "취소"}, "취소"},
      {[] { prompts::warning(nullptr, "경고", "확인하세요."); }, {"확인"}, "확인"},
      {[] { prompts::information(nullptr, "안내", "알림입니다."); }, {"확인"}, "확인"},
      {[] { prompts::critical(nullptr, "오류", "실패했습니다."); }, {"확인"}, "확인"},
  };
  for (const Case& each : cases) {
    bool seen = false;
    // The prompt blocks in its own event loop until the box closes, so the checks are queued first
    // and run from inside that loop.
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      seen = true;
      QStringList texts;
      for (QAbstractButton* button : box->buttons())
        texts << button->text();
      // Button order differs between platform styles, so both lists are sorted and only the set of
      // texts is compared.
      texts.sort();
      QStringList expected = each.texts;
      expected.sort();
      EXPECT_EQ(texts, expected);
      ASSERT_NE(box->defaultButton(), nullptr);
      EXPECT_EQ(box->defaultButton()->text(), each.default_text);
      // Closes the box, which ends the modal loop and lets ask() below return.
      box->reject();
    });
    each.ask();
    // Shows that the queued checks got as far as finding a message box.
    EXPECT_TRUE(seen);
  }
  prompts::set_hook(std::move(previous));
}

}  // namespace
}  // namespace velmora::desktop_modern

// On Windows the native key is the virtual key itself (see keys_test).
#ifndef _WIN32
namespace velmora::desktop_shortcuts {
namespace {

// X key symbols, as the native key of Qt's key events on Linux.
constexpr quint32 XK_Escape = 0xff1b, XK_F5 = 0xffc2, XK_Control_L = 0xffe3, XK_Shift_L = 0xffe1,
                  XK_T = 0x54, XK_KP_1 = 0xffb1;

// Sends a press and then its release straight to the widget. The symbol goes in as the native
// virtual key, while scan code and native modifiers stay 0. sendEvent delivers at once, so callers
// can check the dialog right after.
void press(QWidget& target, int key, Qt::KeyboardModifiers modifiers, quint32 native,
           const QString& text = {}) {
  QKeyEvent down(QEvent::KeyPress, key, modifiers, 0, native, 0, text);
  QApplication::sendEvent(&target, &down);
  QKeyEvent up(QEvent::KeyRelease, key, modifiers, 0, native, 0, text);
  QApplication::sendEvent(&target, &up);
}

// Opens the shortcut dialog on a fake controller that counts the starts and ends of key capture.
class LinuxKeysTest : public ::testing::Test {
 protected:
  // The folder is declared before the controller because the settings path is built from it here.
  LinuxKeysTest() : controller(testing::fresh_settings(), folder / "settings.json") {}
  std::unique_ptr<ShortcutDialog> open() {
    auto dialog = std::make_unique<ShortcutDialog>(controller, "약사용", "Alt+Space",
                                                   [] { return std::string("Ctrl+Space"); });
    dialog->show();
    return dialog;
  }

  testing::TempDir folder;
  testing::FakeController controller;
};

TEST_F(LinuxKeysTest, EscCancels) {
  auto dialog = open();
  press(*dialog, Qt::Key_Escape, Qt::NoModifier, XK_Escape);
  EXPECT_EQ(dialog->result(), QDialog::Rejected);
  EXPECT_FALSE(dialog->isVisible());
  // Cancelling ends the key capture exactly once; a second call would make this 2.
  EXPECT_EQ(controller.ended, 1);
}

// One dialog takes all the keys in turn, so each press also shows that a new combination replaces
// the one chosen before.
TEST_F(LinuxKeysTest, FunctionKeyKeypadAndCtrlShiftT) {
  auto dialog = open();
  press(*dialog, Qt::Key_F5, Qt::NoModifier, XK_F5);
  EXPECT_EQ(dialog->chosen, "F5");
  EXPECT_EQ(dialog->preview->text(), "F5");

  // The keypad flag turns the digit into Num1 but does not appear as a modifier of its own.
  press(*dialog, Qt::Key_1, Qt::ControlModifier | Qt::KeypadModifier, XK_KP_1, "1");
  EXPECT_EQ(dialog->chosen, "Ctrl+Num1");

  // As X reports them: the state before the press, Qt adds the key's own modifier.
  QKeyEvent control(QEvent::KeyPress, Qt::Key_Control, Qt::NoModifier, 0, XK_Control_L, 0);
  // Only the press is sent, so Ctrl counts as held and the preview ends in "…". The event carries
  // no modifier, so "Ctrl" has to come from the key itself.
  QApplication::sendEvent(dialog.get(), &control);
  EXPECT_EQ(dialog->preview->text(), "Ctrl + …");
  QKeyEvent shift(QEvent::KeyPress, Qt::Key_Shift, Qt::ControlModifier, 0, XK_Shift_L, 0);
  QApplication::sendEvent(dialog.get(), &shift);
  EXPECT_EQ(dialog->preview->text(), "Ctrl + Shift + …");
  // The chosen value is written without spaces, while the preview puts spaces around each plus
  // sign.
  press(*dialog, Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier, XK_T, "T");
  EXPECT_EQ(dialog->chosen, "Ctrl+Shift+T");
  EXPECT_EQ(dialog->preview->text(), "Ctrl + Shift + T");
  EXPECT_TRUE(dialog->save->isEnabled());
  dialog->save->click();
  EXPECT_EQ(dialog->result(), QDialog::Accepted);
}

}  // namespace
}  // namespace velmora::desktop_shortcuts
#endif
