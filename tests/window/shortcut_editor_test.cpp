/*
 * Tests the field that shows a shortcut and opens the recording dialog to change it. The field
 * keeps the compact text, such as "Alt+F9", and shows a spaced form. It looks up the other mode's
 * key so that the dialog can refuse a duplicate. An accepted key changes the field alone; writing
 * it is left to the settings page.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>

#include "tests/support/sandbox.h"
#include "tests/window/fakes.h"
#include "window/desktop_shortcuts_dialog.h"
#include "window/desktop_shortcuts_editor.h"

namespace velmora::desktop_shortcuts {
namespace {

class ShortcutEditorTest : public ::testing::Test {
 protected:
  testing::TempDir folder;
  testing::FakeController controller{testing::fresh_settings(), folder / "settings.json"};
};

TEST_F(ShortcutEditorTest, TextAndDisplayForms) {
  ShortcutEditor field(controller, "의사용");
  EXPECT_EQ(field.text(), "");
  EXPECT_EQ(field.display->text(), "");
  field.setText("Ctrl+Shift+T");
  EXPECT_EQ(field.display->text(), "Ctrl + Shift + T");
  EXPECT_EQ(field.text(), "Ctrl+Shift+T");
  field.setText("F8");
  EXPECT_EQ(field.display->text(), "F8");
  EXPECT_TRUE(field.display->isReadOnly());
  EXPECT_EQ(field.display->accessibleName(), "의사용 현재 단축키");
  EXPECT_EQ(field.change->accessibleName(), "의사용 단축키 변경");
  // Focus given to the field goes on to its change button, since the display is read-only.
  EXPECT_EQ(field.focusProxy(), field.change);
}

TEST_F(ShortcutEditorTest, OtherValue) {
  // No window: the saved settings.
  EXPECT_EQ(ShortcutEditor(controller, "의사용").other_value(), "Alt+Space");
  EXPECT_EQ(ShortcutEditor(controller, "약사용").other_value(), "Ctrl+Space");
  // A title that matches neither mode gets the physician key, as the pharmacist field does.
  EXPECT_EQ(ShortcutEditor(controller, "기타").other_value(), "Ctrl+Space");

  // This edition's page has only the pharmacist field: the physician key
  // comes from the saved record, the pharmacist key from the unsaved field.
  testing::FakeWindow window(controller);
  auto* pharmacist =
      dynamic_cast<ShortcutEditor*>(window.settings_page()->control("pharmacy_hotkey"));
  ASSERT_NE(pharmacist, nullptr);
  EXPECT_EQ(pharmacist->other_value(), "Ctrl+Space");
  pharmacist->setText("F8");
  // This editor stands outside the window and yet returns F8, not the saved Alt+Space, so it finds
  // the page's field by way of the shared controller.
  EXPECT_EQ(ShortcutEditor(controller, "의사용").other_value(), "F8");
}

TEST_F(ShortcutEditorTest, RecordTakesAnAcceptedKeyOnly) {
  ShortcutEditor field(controller, "약사용");
  field.setText("Alt+Space");
  // Becomes null by itself when the dialog is destroyed, which the last check waits for.
  QPointer<ShortcutDialog> seen;
  // record() blocks while its dialog is open, so the answer is queued beforehand and runs inside
  // the dialog's own event loop. The accept flag is captured by copy because the parameter is gone
  // when the timer fires.
  const auto answer = [&](bool accept) {
    QTimer::singleShot(0, [&, accept] {
      seen = dynamic_cast<ShortcutDialog*>(QApplication::activeModalWidget());
      ASSERT_TRUE(seen);
      if (accept) {
        seen->select_preset(4);  // Alt + F9
        seen->save->click();
      } else {
        seen->cancel->click();
      }
    });
  };
  answer(false);
  field.record();
  EXPECT_EQ(field.text(), "Alt+Space");
  answer(true);
  field.record();
  EXPECT_EQ(field.text(), "Alt+F9");
  EXPECT_EQ(field.display->text(), "Alt + F9");
  // The cancelled round counts too: capture mode began and ended once for each dialog.
  EXPECT_EQ(controller.begun, 2);
  EXPECT_EQ(controller.ended, 2);
  EXPECT_EQ(controller.writes, 0) << "nothing is saved before the page saves";
  ASSERT_TRUE(seen);
  QTRY_VERIFY(seen.isNull());  // deleted once the event loop runs
}

}  // namespace
}  // namespace velmora::desktop_shortcuts
