/*
 * Runs the shortcut recording dialog against scripted key events. Showing the dialog starts the
 * controller's capture mode and creates a capture through a factory; poll() then drains queued
 * events, which the dialog turns into a preview, a candidate in chosen, or a refusal. A candidate
 * can be accepted once all keys are up, and closing the dialog by whatever route ends the capture
 * mode once. Most tests push events and poll by hand, so they do not depend on the timer. The last
 * test uses Qt key events, for a dialog with no capture or one whose capture failed to start.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <deque>
#include <memory>

#include "foundation/errors.h"
#include "tests/support/sandbox.h"
#include "tests/window/fakes.h"
#include "window/desktop_shortcuts_dialog.h"

namespace velmora::desktop_shortcuts {
namespace {

using inline_assist::EventKind;
using inline_assist::KeyEvent;

// What the dialog's capture saw and was told; outlives the capture.
struct Script {
  // Taken from the front by the capture. Events the dialog did not take stay here, where a test
  // can count them.
  std::deque<KeyEvent> events;
  bool enabled = true;
  int closes = 0;
  // The native window handle given to the factory. Zero means the factory has not run.
  std::intptr_t window = 0;
};

// Plays a Script in place of a system capture. It shares ownership of the script because the
// dialog destroys its capture on ending, while the test still reads the counters afterwards.
class ScriptedCapture : public CaptureSource {
 public:
  explicit ScriptedCapture(std::shared_ptr<Script> script) : script_(std::move(script)) {}
  void set_enabled(bool enabled) override { script_->enabled = enabled; }
  std::optional<KeyEvent> take_event() override {
    // An empty result is how the dialog learns that the queue is drained.
    if (script_->events.empty()) return std::nullopt;
    KeyEvent next = script_->events.front();
    script_->events.pop_front();
    return next;
  }
  // Counts calls instead of guarding against repeats, so closing twice would show up as 2.
  void close() override { ++script_->closes; }

 private:
  std::shared_ptr<Script> script_;
};

// The flags are a bit set; the tests here use 1 for Alt, 2 for Ctrl and 4 for Shift. The vk
// argument is a Windows virtual-key code, such as 17 for Ctrl or 32 for Space.
KeyEvent modifier(int flags, int vk) {
  return {EventKind::modifier, {}, flags, vk, false};
}
KeyEvent key(int flags, int vk) {
  return {EventKind::key, {}, flags, vk, false};
}
// The all argument tells whether every key is now up. False means that one was let go while
// another is still held.
KeyEvent released(bool all) {
  return {EventKind::released, {}, 0, 0, all};
}

class ShortcutDialogTest : public ::testing::Test {
 protected:
  ShortcutDialogTest() : controller(testing::fresh_settings(), folder / "settings.json") {}

  // A shown dialog whose capture plays the script; other is the other mode's key.
  std::unique_ptr<ShortcutDialog> open(std::string other = "Ctrl+Space",
                                       QString current = "Alt+Space") {
    // The callback copies other, since the parameter is gone by the time the dialog asks for it.
    // The factory reaches the script through the fixture, so dialogs opened in one test share its
    // queue and its close count.
    auto dialog = std::make_unique<ShortcutDialog>(
        controller, "약사용", current, [other] { return other; }, nullptr,
        [this](std::intptr_t window) {
          script->window = window;
          return std::make_unique<ScriptedCapture>(script);
        });
    dialog->show();
    return dialog;
  }

  // Appends the events and drains them in the same call. The timer needs a running event loop, so
  // it does not step in between.
  void play(ShortcutDialog& dialog, std::initializer_list<KeyEvent> events) {
    script->events.insert(script->events.end(), events);
    dialog.poll();
  }

  testing::TempDir folder;
  testing::FakeController controller;
  std::shared_ptr<Script> script = std::make_shared<Script>();
};

TEST_F(ShortcutDialogTest, BuiltAsAsked) {
  auto dialog = open();
  EXPECT_EQ(dialog->windowTitle(), "약사용 단축키 변경");
  EXPECT_TRUE(dialog->isModal());
  EXPECT_FALSE(dialog->testAttribute(Qt::WA_InputMethodEnabled));
  EXPECT_EQ(dialog->minimumWidth(), 420);
  EXPECT_EQ(dialog->preview->text(), "키 입력을 기다리는 중…");
  EXPECT_EQ(dialog->preview->objectName(), "shortcutPreview");
  EXPECT_EQ(dialog->message->text(),
            "Ctrl을 눌렀다 놓고, 다음 키를 누르세요.\n두 키를 함께 눌러도 됩니다.");
  QStringList items;
  for (int index = 0; index < dialog->presets->count(); ++index)
    items << dialog->presets->itemText(index);
  EXPECT_EQ(items, QStringList({"단축키 선택…", "Alt + Space", "Ctrl + Space", "Ctrl + Shift + T",
                                "Alt + F9", "F8"}));
  // Nothing has been chosen yet, so there is nothing to accept.
  EXPECT_FALSE(dialog->save->isEnabled());
  EXPECT_EQ(controller.begun, 1);
  EXPECT_TRUE(dialog->timer->isActive());
  EXPECT_EQ(dialog->timer->interval(), 15);
  EXPECT_NE(script->window, 0);

  // Showing again starts nothing more.
  dialog->hide();
  dialog->show();
  EXPECT_EQ(controller.begun, 1);

  // The current key is listed first after the placeholder, then the fixed choices without
  // duplicates. Ctrl+Space is both, so the list has 5 entries against 6 above.
  ShortcutDialog same(controller, "약사용", "Ctrl+Space", [] { return std::string(); });
  EXPECT_EQ(same.presets->count(), 5);  // "Ctrl+Space" only once, at its first place
  EXPECT_EQ(same.presets->itemData(1).toString(), "Ctrl+Space");
}

TEST_F(ShortcutDialogTest, CtrlThenSpaceAndTogether) {
  // The other mode is given Alt+Space here, because the default Ctrl+Space would make the key
  // under test a conflict.
  auto dialog = open("Alt+Space");
  // Ctrl goes down and up again before any main key. The dialog remembers it, and the preview
  // waits for the rest.
  play(*dialog, {modifier(2, 162), released(true)});
  EXPECT_EQ(dialog->preview->text(), "Ctrl + …");
  EXPECT_EQ(dialog->message->text(),
            "이제 영문·숫자 또는 Space를 누르세요.\n앞서 누른 Ctrl·Alt·Shift 키는 놓아도 됩니다.");
  // Flags are 0 because Ctrl is already up, so the Ctrl in the result comes from the remembered
  // press.
  play(*dialog, {key(0, 32)});
  EXPECT_EQ(dialog->chosen, "Ctrl+Space");
  EXPECT_EQ(dialog->preview->text(), "Ctrl + Space");
  EXPECT_FALSE(dialog->save->isEnabled()) << "keys still down";
  // One key is up but not all, so accepting stays blocked until released(true) arrives.
  play(*dialog, {released(false)});
  EXPECT_FALSE(dialog->save->isEnabled());
  play(*dialog, {released(true)});
  EXPECT_TRUE(dialog->save->isEnabled());

  // Pressed together; a modifier after a candidate drops it.
  play(*dialog, {modifier(2, 17), key(2, 32)});
  EXPECT_EQ(dialog->chosen, "Ctrl+Space");
  // A Shift press after the candidate starts a new combination, so the finished one is dropped and
  // cannot be accepted by mistake.
  play(*dialog, {modifier(4, 16)});
  EXPECT_FALSE(dialog->chosen);
  EXPECT_FALSE(dialog->save->isEnabled());
}

TEST_F(ShortcutDialogTest, CtrlAltKPreviewThenResult) {
  auto dialog = open();
  // Modifiers tapped one after another add up: Ctrl (2), then Alt (1), are both pending when K
  // arrives with no flags of its own. Using them sets pending_modifiers back to 0.
  play(*dialog, {modifier(2, 17), released(true), modifier(1, 18), released(true)});
  EXPECT_EQ(dialog->preview->text(), "Ctrl + Alt + …");
  EXPECT_FALSE(dialog->chosen);
  play(*dialog, {key(0, 75)});
  EXPECT_EQ(dialog->chosen, "Ctrl+Alt+K");
  EXPECT_EQ(dialog->preview->text(), "Ctrl + Alt + K");
  EXPECT_EQ(dialog->message->text(),
            "키를 모두 놓은 뒤 「이 키로 지정」을 누르세요.\n지정 후 설정 화면에서 「설정 저장」을 "
            "누르면 적용됩니다.");
  EXPECT_EQ(dialog->pending_modifiers, 0);
}

TEST_F(ShortcutDialogTest, RefusalsAndFunctionKeys) {
  auto dialog = open();
  const QString plain = "일반 글자 입력과 겹치지 않도록 Ctrl·Alt·Win 중 하나를 함께 눌러 주세요.";
  struct Case {
    int flags, vk;
    std::optional<std::string> chosen;
    QString refusal;
  };
  // Shift alone does not make a letter acceptable, while F5 needs no modifier at all. Key 20 is
  // Caps Lock, refused even with Ctrl. Ctrl+Space belongs to the other mode. Key 27 with Ctrl is a
  // combination like the others, not a cancel.
  for (const Case& c :
       {Case{0, 65, {}, plain}, Case{4, 65, {}, plain}, Case{0, 116, "F5", {}},
        Case{4, 116, "Shift+F5", {}},
        Case{2, 20, {}, "이 키는 단축키로 지원하지 않습니다. 다른 키를 눌러 주세요."},
        Case{
            2, 32, {}, "다른 모드와 같은 단축키입니다. 의사용·약사용은 서로 다르게 지정해 주세요."},
        Case{2, 27, "Ctrl+Esc", {}}}) {
    // The closing release leaves no key held, so each case starts afresh in the same dialog.
    play(*dialog, {key(c.flags, c.vk), released(true)});
    EXPECT_EQ(dialog->chosen, c.chosen) << c.vk;
    if (c.chosen) continue;
    EXPECT_EQ(dialog->preview->text(), "다른 키 조합을 눌러 주세요");
    EXPECT_EQ(dialog->message->text(), c.refusal);
    EXPECT_FALSE(dialog->save->isEnabled());
  }
  // The dialog is still open after Ctrl+Esc, so Esc cancels when pressed without a modifier but
  // not here.
  EXPECT_TRUE(dialog->isVisible());
}

TEST_F(ShortcutDialogTest, TheOtherModesKeyInAnyWriting) {
  // The other mode's key is compared after normalising, so spaces, case and the long names
  // "control" and "SPACEBAR" still count as Ctrl+Space. An empty key, as in the second dialog,
  // conflicts with nothing.
  auto dialog = open(" control + SPACEBAR ");
  play(*dialog, {key(2, 32)});
  EXPECT_FALSE(dialog->chosen);
  auto free = open("");
  play(*free, {key(2, 32)});
  EXPECT_EQ(free->chosen, "Ctrl+Space");
}

TEST_F(ShortcutDialogTest, EscCancelsEvenWithACandidate) {
  auto dialog = open();
  // Ctrl+T is ready when plain Esc arrives, and Esc still rejects. Ctrl+K is queued behind it and
  // must stay unread, which is the one event counted below.
  play(*dialog, {key(2, 84), released(true), key(0, 27), key(2, 75)});
  EXPECT_EQ(dialog->result(), QDialog::Rejected);
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_EQ(script->events.size(), 1u) << "draining stops once the dialog ended";
  EXPECT_EQ(controller.ended, 1);
  EXPECT_EQ(script->closes, 1);
  EXPECT_FALSE(dialog->capture);
}

TEST_F(ShortcutDialogTest, EnterAcceptsOnlyOnceEverythingIsUp) {
  auto dialog = open();
  // With no candidate, Enter is an ordinary key without a modifier and is refused as one.
  play(*dialog, {key(0, 13)});
  EXPECT_EQ(dialog->message->text(),
            "일반 글자 입력과 겹치지 않도록 Ctrl·Alt·Win 중 하나를 함께 눌러 주세요.");
  // Enter arrives with no release after Ctrl+T, so it neither accepts nor replaces the candidate.
  play(*dialog, {key(2, 84), key(0, 13)});
  EXPECT_TRUE(dialog->isVisible()) << "T is still held";
  play(*dialog, {released(true), key(0, 13)});
  EXPECT_EQ(dialog->result(), QDialog::Accepted);
  EXPECT_EQ(dialog->chosen, "Ctrl+T");
  EXPECT_EQ(controller.ended, 1);
  EXPECT_EQ(script->closes, 1);
}

TEST_F(ShortcutDialogTest, TabStopsRecordingAndFocusesSave) {
  auto dialog = open();
  // Tab after a finished candidate ends recording and turns the capture off, but keeps Ctrl+T, so
  // the user can go on to the buttons by keyboard.
  play(*dialog, {key(2, 84), released(true), key(0, 9)});
  EXPECT_FALSE(dialog->recording);
  EXPECT_FALSE(script->enabled);
  EXPECT_TRUE(dialog->save->isDefault());
  EXPECT_EQ(dialog->chosen, "Ctrl+T");
  // Restarting undoes each of these effects, the candidate included. Its message has a space where
  // the opening text breaks the line.
  dialog->restart();
  EXPECT_TRUE(dialog->recording);
  EXPECT_TRUE(script->enabled);
  EXPECT_FALSE(dialog->chosen);
  EXPECT_FALSE(dialog->save->isDefault());
  EXPECT_EQ(dialog->message->text(),
            "Ctrl을 눌렀다 놓고, 다음 키를 누르세요. 두 키를 함께 눌러도 됩니다.");
}

// Once the Tab rule has stopped recording, Enter presses the focused button,
// never "이 키로 지정" behind it; a restart leaves no default button.
TEST_F(ShortcutDialogTest, EnterPressesTheFocusedButtonAfterTheTabRule) {
  const struct {
    int back_tabs;  // Shift+Tab presses from "이 키로 지정"
    const char* button;
    int result;  // -1: still open
  } cases[] = {{0, "이 키로 지정", QDialog::Accepted},
               {1, "취소", QDialog::Rejected},
               {2, "다시 누르기", -1}};
  for (const auto& c : cases) {
    auto dialog = open();
    // Qt reports a focus widget for the active window, so the focus checks below have to wait
    // until this dialog is active.
    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    play(*dialog, {key(2, 84), released(true), key(0, 9)});
    ASSERT_EQ(QApplication::focusWidget(), dialog->save);
    // Moving back from save reaches cancel after one press and retry after two, which is the tab
    // order the table relies on.
    for (int i = 0; i < c.back_tabs; ++i)
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    auto* focused = qobject_cast<QPushButton*>(QApplication::focusWidget());
    ASSERT_NE(focused, nullptr) << c.button;
    ASSERT_EQ(focused->text(), c.button);
    QTest::keyClick(focused, Qt::Key_Return);
    // Rejected is 0 and Accepted is 1, so a negative value cannot be a real dialog result.
    if (c.result < 0) {
      EXPECT_TRUE(dialog->isVisible());
      EXPECT_TRUE(dialog->recording);
      EXPECT_FALSE(dialog->chosen);
      for (QPushButton* each : {dialog->retry, dialog->cancel, dialog->save})
        EXPECT_FALSE(each->isDefault()) << each->text().toStdString();
    } else {
      EXPECT_FALSE(dialog->isVisible()) << c.button;
      EXPECT_EQ(dialog->result(), c.result) << c.button;
    }
  }
}

TEST_F(ShortcutDialogTest, Presets) {
  auto dialog = open();
  // Index 0 is the placeholder, so picking it changes nothing and recording goes on.
  dialog->select_preset(0);
  EXPECT_TRUE(dialog->recording);
  // Queued but not polled, so it is still waiting when the preset is picked. If it were read
  // later, Ctrl+K would replace F8.
  script->events.push_back(key(2, 75));
  dialog->select_preset(5);  // F8
  EXPECT_EQ(dialog->chosen, "F8");
  // A preset can be accepted at once, with no release to wait for.
  EXPECT_TRUE(dialog->save->isEnabled());
  EXPECT_FALSE(dialog->recording);
  EXPECT_FALSE(script->enabled);
  EXPECT_TRUE(script->events.empty()) << "queued keys are discarded";
  EXPECT_EQ(dialog->message->text(),
            "「이 키로 지정」을 누른 뒤, 설정 화면에서 「설정 저장」을 누르세요.");
  // Presets pass the same conflict check as recorded keys. The refusal also clears F8, so the
  // earlier choice cannot be accepted under the new message.
  dialog->select_preset(2);  // Ctrl + Space: the physician's key
  EXPECT_FALSE(dialog->chosen);
  EXPECT_FALSE(dialog->save->isEnabled());
  EXPECT_EQ(dialog->message->text(),
            "다른 모드와 같은 단축키입니다. 의사용·약사용은 서로 다르게 지정해 주세요.");
  dialog->select_preset(4);
  dialog->save->click();
  EXPECT_EQ(dialog->result(), QDialog::Accepted);
  EXPECT_EQ(dialog->chosen, "Alt+F9");
}

TEST_F(ShortcutDialogTest, EveryEndingEndsTheCaptureModeOnce) {
  // Cancel button, window close, reject() and acceptance. The controller and script are shared by
  // the rounds, so each counter must equal the round number: a lower one means an ending was
  // missed, a higher one that it ran twice.
  const std::vector<std::function<void(ShortcutDialog&)>> endings{
      [](ShortcutDialog& d) { d.cancel->click(); },
      [](ShortcutDialog& d) { d.close(); },
      [](ShortcutDialog& d) { d.reject(); },
      [](ShortcutDialog& d) {
        d.select_preset(5);
        d.save->click();
      },
  };
  int round = 0;
  for (const auto& end : endings) {
    ++round;
    auto dialog = open();
    end(*dialog);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(controller.ended, round);
    EXPECT_EQ(controller.begun, round);
    EXPECT_EQ(script->closes, round);
    dialog->done(QDialog::Rejected);  // ending twice does not end the mode twice
    EXPECT_EQ(controller.ended, round);
  }
}

TEST_F(ShortcutDialogTest, TheTimerDrainsTheCapture) {
  auto dialog = open();
  script->events = {modifier(2, 17), key(2, 32), released(true)};
  // Nothing calls poll() here. The waiting macro runs the event loop, which lets the dialog's own
  // timer do the draining.
  QTRY_VERIFY_WITH_TIMEOUT(dialog->save->isEnabled(), 2000);
  EXPECT_EQ(dialog->chosen, "Ctrl+Space");
}

TEST_F(ShortcutDialogTest, QtKeysInTestModeAndAfterAFailedCapture) {
  // Test mode, no factory: no capture, Qt's key events are recorded.
  ShortcutDialog dialog(controller, "약사용", "Alt+Space",
                        [] { return std::string("Ctrl+Space"); });
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  EXPECT_FALSE(dialog.capture);
  QTest::keyPress(&dialog, Qt::Key_Control, Qt::ControlModifier);
  EXPECT_EQ(dialog.preview->text(), "Ctrl + …");
  // Ctrl is let go before K is pressed with Alt, so the result joins a remembered modifier with
  // one that is held: Ctrl+Alt+K.
  QTest::keyRelease(&dialog, Qt::Key_Control);
  QTest::keyPress(&dialog, Qt::Key_K, Qt::AltModifier);
  EXPECT_EQ(dialog.chosen, "Ctrl+Alt+K");
  QTest::keyRelease(&dialog, Qt::Key_K, Qt::AltModifier);
  EXPECT_TRUE(dialog.save->isEnabled());
  QTest::keyClick(&dialog, Qt::Key_Escape);
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  // The capture mode began and ended on the controller even though this dialog had no capture
  // object.
  EXPECT_EQ(controller.ended, 1);

  // The capture cannot start: the reason shows; "다시 누르기" records through Qt.
  ShortcutDialog failed(
      controller, "약사용", "Alt+Space", [] { return std::string(); }, nullptr,
      [](std::intptr_t) -> std::unique_ptr<CaptureSource> {
        // The dialog catches this while being shown and puts the error's text on a line below its
        // own message.
        throw RuntimeError("자동완성 확정 키를 등록하지 못했습니다.");
      });
  failed.show();
  EXPECT_FALSE(failed.recording);
  EXPECT_EQ(failed.message->text(),
            "키 입력을 준비하지 못했습니다. 취소한 뒤 다시 시도해 주세요.\n자동완성 확정 키를 "
            "등록하지 못했습니다.");
  EXPECT_FALSE(failed.timer->isActive());
  // After the failure no capture is there to feed events, so from here on the key events Qt
  // delivers to the dialog are recorded.
  failed.restart();
  QTest::keyClick(&failed, Qt::Key_F5);
  EXPECT_EQ(failed.chosen, "F5");
  EXPECT_TRUE(failed.save->isEnabled());
  failed.save->click();
  EXPECT_EQ(failed.result(), QDialog::Accepted);
  EXPECT_EQ(controller.ended, 2);
}

}  // namespace
}  // namespace velmora::desktop_shortcuts
