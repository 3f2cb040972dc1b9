// The blank-filling dialog: fields, preview, refusals, the delayed insertion
// into another program's classic edit control, and the one close step.
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>

#include "foundation/errors.h"
#include "qt/desktop_modern_inline.h"
#include "qt/desktop_modern_inline_phrase.h"
#include "qt/phrase_dialog.h"
#include "settings/desktop_settings.h"
#include "tests/engine/engine_fixture.h"
#include "windows/desktop/engine_text_access.h"
#include "windows/win32/constants.h"
#include "windows/win32/wide.h"

namespace velmora::testing {
namespace {

using desktop_modern_inline::InlineView;
using desktop_modern_inline::PhraseDialog;
using desktop_modern_inline::PhraseSession;

// A body with one blank, the bracketed word. The dialog asks for its value and puts it in place of
// the brackets.
constexpr const char* ORDER = "[약품명]의 주문 가능 여부와 입고 예정일을 확인 부탁드립니다.";
constexpr const char* INSERT_FAILED =
    "삽입하지 못했습니다. 원래 입력 칸을 확인하세요. 내용·커서가 바뀌었다면 취소 후 다시 "
    "시작하세요.";

// Runs the real engine, popup and dialog against a simulated desktop with one text field. Delays
// land in timers.pending, and nothing runs until a test fires them, so the state between the click
// and the insertion can be examined.
class PhraseDialogTest : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    settings = desktop_app::DEFAULTS();
    settings["enabled"] = true;
    // The field holds five characters with the caret at the end. The insertions below replace the
    // last word before the caret, so the first word and its space remain in front of the finished
    // sentence.
    sim->set_text(field, u"주문 약품");
    sim->set_selection(field, 5, 5);
    // Shared with the engine, so the targets captured in open() come from the same object that
    // later inserts the text.
    access = std::make_shared<desktop_win32::EngineTextAccess>();
    inline_assist::Inline::Neighbours parts;
    parts.uia = access;
    parts.warm_up = [] {};
    // The settings are fetched through a function, so the engine sees the current values on each
    // request.
    engine = std::make_unique<inline_assist::Inline>(
        timers, [this] { return settings; }, status, std::move(parts));
    popup = new InlineView();
    engine->set_modern_view(popup->port());
    engine->set_enabled(true);
  }
  void TearDown() override {
    // The engine goes first because it holds the popup's port. Deferred deletions are then
    // delivered by hand, or closed dialogs would linger among the top-level widgets of the next
    // test.
    engine.reset();
    delete popup.data();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EngineFixture::TearDown();
  }

  // Captures the field as it is now and opens the dialog for it. open_phrase returns nothing, so
  // the dialog is looked up among the top-level widgets; one that is already closed but not yet
  // deleted is passed over. Gives null if no dialog opened.
  PhraseSession* open(const std::string& body) {
    auto target = access->capture(window, false, settings);
    popup->open_phrase(*engine, target, body);
    dialog = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (auto* found = dynamic_cast<PhraseDialog*>(widget); found && found->winfo_exists())
        dialog = found;
    return dialog ? dialog->findChild<PhraseSession*>() : nullptr;
  }
  // Runs the timers pending with this delay, leaving the engine's ticks alone.
  int fire(int milliseconds) {
    int fired = 0;
    // The list is emptied before the loop, so a callback may start new timers without disturbing
    // the iteration. Those wait for the next call, and timers with another delay are put back as
    // they were.
    for (auto& [delay, callback] : std::exchange(timers.pending, {})) {
      if (delay == milliseconds) {
        callback();
        ++fired;
      } else {
        timers.pending.emplace_back(delay, std::move(callback));
      }
    }
    return fired;
  }
  std::string field_text() { return win32::narrow(sim->text(field)); }
  // Every attachment was undone: this thread no longer shares the field's input.
  void expect_detached() {
    EXPECT_GT(sim->calls("AttachThreadInput"), 0);
    // Each attachment needs its detachment, so the number of calls must be even.
    EXPECT_EQ(sim->calls("AttachThreadInput") % 2, 0);
    win32::api().SetLastError(0);
    // Windows lets a thread focus another thread's window only while their input is attached. A
    // refusal with ERROR_ACCESS_DENIED therefore shows that nothing stayed attached; the error is
    // cleared first so that an old one cannot count.
    EXPECT_EQ(win32::api().SetFocus(field), nullptr);
    EXPECT_EQ(win32::api().GetLastError(), win32::ERROR_ACCESS_DENIED);
  }

  std::shared_ptr<desktop_win32::EngineTextAccess> access;
  QPointer<InlineView> popup;
  QPointer<PhraseDialog> dialog;
};

TEST_F(PhraseDialogTest, OneFieldPerDistinctBlankAndALivePreview) {
  // The same blank occurs twice, so one field must fill both places.
  PhraseSession* session = open(std::string(ORDER) + " [약품명] 재고");
  ASSERT_NE(session, nullptr);
  EXPECT_EQ(dialog->windowTitle(), "문장 확인 · 빈칸 채우기");
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(engine->phrase_window()->winfo_exists(), true);
  ASSERT_EQ(session->fields.size(), 1u);
  EXPECT_EQ(session->fields[0].first, "약품명");
  EXPECT_EQ(session->fields[0].second->maxLength(), 1000);
  EXPECT_TRUE(session->preview->toPlainText().startsWith("[약품명]의 주문"));
  session->fields[0].second->setText(" 타이레놀 ");
  // The preview shows the value as typed, the space before "의" included.
  EXPECT_TRUE(session->preview->toPlainText().contains("타이레놀 의 주문 가능"));
  // The typed trailing space and the body's own space appear as a single one in the preview.
  EXPECT_TRUE(session->preview->toPlainText().endsWith("타이레놀 재고"));
  EXPECT_EQ(dialog->focusWidget(), session->fields[0].second);
}

TEST_F(PhraseDialogTest, MultiLineBodyWithoutBlanksFocusesInsert) {
  PhraseSession* session = open("식후 30분\n하루 세 번");
  ASSERT_NE(session, nullptr);
  EXPECT_TRUE(session->fields.empty());
  // With no blank to type in, focus goes to the insert button, so the keyboard can confirm at
  // once.
  EXPECT_EQ(dialog->focusWidget(), session->insert_button);
  // The note is not reachable through the session, so it is searched for by its opening words.
  bool note = false;
  for (QLabel* label : dialog->findChildren<QLabel*>())
    note = note || label->text().startsWith("여러 줄 입력을 지원하는 칸에만 직접 넣습니다.");
  EXPECT_TRUE(note);
}

TEST_F(PhraseDialogTest, RefusalsStayInTheDialog) {
  PhraseSession* session = open(ORDER);
  ASSERT_NE(session, nullptr);
  // Spaces alone count as not filled in. A value that is itself a bracketed word passes that first
  // check, so the completed sentence has to be examined for blanks again.
  const struct {
    const char* value;
    const char* message;
  } cases[] = {{"  ", "모든 빈칸을 직접 입력하세요. 입력하지 않았다면 취소하세요."},
               {"[약]", "완성 문구에 채우지 않은 빈칸이 남아 있습니다."}};
  for (const auto& c : cases) {
    session->fields[0].second->setText(QString::fromUtf8(c.value));
    session->insert_button->click();
    EXPECT_EQ(session->status->text(), QString::fromUtf8(c.message)) << c.value;
    EXPECT_TRUE(dialog->isVisible());
    // No timer with the insertion delay was started, so the refusal came before anything was
    // scheduled.
    EXPECT_EQ(fire(150), 0);
  }
  EXPECT_EQ(field_text(), "주문 약품");
}

// Enter in a blank does what "입력칸에 넣기" does; a refusal keeps the text.
TEST_F(PhraseDialogTest, EnterInABlankInserts) {
  PhraseSession* session = open(ORDER);
  ASSERT_NE(session, nullptr);
  // Qt passes Enter in a line edit on to the dialog's default button, which makes this property
  // the link between the two.
  EXPECT_TRUE(session->insert_button->isDefault());
  QLineEdit* blank = session->fields[0].second;
  blank->setText("  ");
  QTest::keyClick(blank, Qt::Key_Return);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(blank->text(), "  ");
  EXPECT_EQ(session->status->text(), "모든 빈칸을 직접 입력하세요. 입력하지 않았다면 취소하세요.");
  blank->setText("타이레놀");
  QTest::keyClick(blank, Qt::Key_Return);
  EXPECT_FALSE(dialog->isVisible()) << "hidden while it inserts";
  ASSERT_EQ(fire(150), 1);
  EXPECT_EQ(field_text(), "주문 타이레놀의 주문 가능 여부와 입고 예정일을 확인 부탁드립니다.");
}

TEST_F(PhraseDialogTest, InsertsAfter150MsAndAttachesInPairs) {
  PhraseSession* session = open(ORDER);
  ASSERT_NE(session, nullptr);
  // The spaces are trimmed on insertion, so the name joins directly to what follows it, unlike in
  // the preview.
  session->fields[0].second->setText(" 타이레놀 ");
  session->insert_button->click();
  // The dialog hides at once but stays alive, because it must be able to return if the insertion
  // fails. The field is untouched until the timer runs.
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_TRUE(dialog->winfo_exists());
  EXPECT_EQ(field_text(), "주문 약품");
  // Another program comes to the front during the wait, so the insertion has to bring the field's
  // window back before it can write.
  sim->activate(sim->add_window(sim->add_program(u"C:\\other.exe"), u"Other", {0, 0, 50, 50}));
  ASSERT_EQ(fire(150), 1);
  EXPECT_EQ(field_text(), "주문 타이레놀의 주문 가능 여부와 입고 예정일을 확인 부탁드립니다.");
  EXPECT_EQ(win32::api().GetForegroundWindow(), window);
  expect_detached();
  EXPECT_EQ(engine->phrase_window(), nullptr);
  // The dialog may be deleted already or only closed; the guarded pointer covers both.
  EXPECT_TRUE(dialog.isNull() || !dialog->winfo_exists());
}

TEST_F(PhraseDialogTest, FailedInsertShowsTheDialogAgain) {
  PhraseSession* session = open(ORDER);
  ASSERT_NE(session, nullptr);
  session->fields[0].second->setText("타이레놀");
  session->insert_button->click();
  // The text no longer matches what was captured on opening. The insertion must then refuse, or it
  // would overwrite what was typed since.
  sim->set_text(field, u"주문 약품 변경");  // the field changed meanwhile
  ASSERT_EQ(fire(150), 1);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(session->status->text(), INSERT_FAILED);
  // The typed value survives the hiding, so the user need not enter it again.
  EXPECT_EQ(session->fields[0].second->text(), "타이레놀");
  // rfind from position 0 tests for the prefix alone; the rest of the message is left open.
  EXPECT_EQ(engine->last_error().rfind("ValueError: ", 0), 0u);
  EXPECT_NE(engine->phrase_window(), nullptr);
  // The failing path must undo its attachments as well.
  expect_detached();
  EXPECT_EQ(field_text(), "주문 약품 변경");
}

// The popup view, failing to hide once armed: a failure of the close step
// after the text went in.
class FailingHide : public inline_assist::InlineViewPort {
 public:
  explicit FailingHide(std::shared_ptr<inline_assist::InlineViewPort> view)
      : view_(std::move(view)) {}
  bool present(inline_assist::Inline& engine, const inline_assist::CaptureTarget& target,
               win32::POINT caret) override {
    return view_->present(engine, target, caret);
  }
  void hide() override {
    if (armed) throw RuntimeError("the popup cannot hide");
    view_->hide();
  }
  void open_phrase(inline_assist::Inline& engine,
                   std::shared_ptr<inline_assist::CaptureTarget> target,
                   const std::string& body) override {
    view_->open_phrase(engine, std::move(target), body);
  }
  void deleteLater() override { view_->deleteLater(); }
  bool armed = false;

 private:
  std::shared_ptr<inline_assist::InlineViewPort> view_;
};

// Once the text is in, a failure while closing is no failed insertion: the
// dialog does not come back saying it could not insert.
TEST_F(PhraseDialogTest, AFailureAfterTheInsertIsNoFailedInsert) {
  auto failing = std::make_shared<FailingHide>(popup->port());
  engine->set_modern_view(failing);
  PhraseSession* session = open(ORDER);
  ASSERT_NE(session, nullptr);
  session->fields[0].second->setText("타이레놀");
  session->insert_button->click();
  // Armed after the click and only around the timer, so opening and scheduling run undisturbed and
  // the error falls into the delayed step.
  failing->armed = true;
  ASSERT_EQ(fire(150), 1);
  failing->armed = false;
  EXPECT_EQ(field_text(), "주문 타이레놀의 주문 가능 여부와 입고 예정일을 확인 부탁드립니다.");
  EXPECT_TRUE(dialog.isNull() || !dialog->isVisible());
  EXPECT_TRUE(dialog.isNull() || !dialog->winfo_exists());
  EXPECT_NE(session->status->text(), INSERT_FAILED);
  EXPECT_EQ(engine->phrase_window(), nullptr);
  // The engine gets the plain view back before the fixture is torn down.
  engine->set_modern_view(popup->port());
}

TEST_F(PhraseDialogTest, SwitchingOffDuringTheWaitInsertsNothing) {
  PhraseSession* session = open(ORDER);
  ASSERT_NE(session, nullptr);
  session->fields[0].second->setText("타이레놀");
  session->insert_button->click();
  engine->set_enabled(false);
  // The timer still fires and is counted, but its callback finds the engine switched off. No
  // attachment was made, so it stopped before touching the other program.
  EXPECT_EQ(fire(150), 1);
  EXPECT_EQ(field_text(), "주문 약품");
  EXPECT_TRUE(dialog.isNull() || !dialog->isVisible());
  EXPECT_EQ(sim->calls("AttachThreadInput"), 0);
}

TEST_F(PhraseDialogTest, EscCloseAndCancelRunTheCloseStepOnce) {
  // Three ways out of the dialog: the Escape key, the window's close and the cancel button, found
  // by its caption. Each must end in the same close step.
  const std::function<void(PhraseSession*)> ways[] = {
      [this](PhraseSession*) {
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(dialog, &esc);
      },
      [this](PhraseSession*) { dialog->close(); },
      [](PhraseSession* session) {
        for (QPushButton* b : session->parent()->findChildren<QPushButton*>())
          if (b->text() == "취소") b->click();
      }};
  for (const auto& way : ways) {
    PhraseSession* session = open(ORDER);
    ASSERT_NE(session, nullptr);
    way(session);
    EXPECT_EQ(engine->phrase_window(), nullptr);
    EXPECT_FALSE(dialog->winfo_exists());
    EXPECT_FALSE(dialog->isVisible());
    // The close step also records the current time as the last input.
    EXPECT_EQ(engine->last_input(), inline_assist::monotonic());
    // A later rejection of the same dialog changes nothing.
    auto other = std::make_shared<FakePhraseWindow>();
    engine->set_phrase_window(other);
    dialog->reject();
    EXPECT_EQ(engine->phrase_window(), other);
    engine->set_phrase_window(nullptr);
    // Delivers the queued deletion now, which shows that closing also disposes of the dialog, and
    // leaves no old dialog for the next round.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull());
  }
}

TEST_F(PhraseDialogTest, CopyPutsTheTrimmedSentenceOnTheClipboard) {
  PhraseSession* session = open(ORDER);
  ASSERT_NE(session, nullptr);
  session->fields[0].second->setText("  타이레놀  ");
  for (QPushButton* b : dialog->findChildren<QPushButton*>())
    if (b->text() == "완성 문장 복사") b->click();
  const QString copied = QApplication::clipboard()->text();
  EXPECT_EQ(copied, "타이레놀의 주문 가능 여부와 입고 예정일을 확인 부탁드립니다.");
  EXPECT_EQ(session->status->text(), "완성 문장을 복사했습니다. 필요한 입력칸에 붙여 넣으세요.");
  EXPECT_TRUE(dialog->isVisible());
  // Closing must leave the copied sentence on the clipboard, since the user pastes it afterwards.
  dialog->reject();
  EXPECT_EQ(QApplication::clipboard()->text(), copied);
}

// Enter on a focused button presses that button, never "입력칸에 넣기"
// behind it: real key events, Tab by Tab from the blank, on the dialog as the
// engine opens it.
TEST_F(PhraseDialogTest, EnterPressesTheFocusedButton) {
  // Keys go to whichever widget has the application's focus, as from a keyboard, so a wrong focus
  // shows up as a wrong effect.
  const auto press = [](Qt::Key key) {
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    QTest::keyClick(focused, key);
  };
  // Opens the dialog, types in its blank and tabs on to the button named text.
  const auto open_at = [&](const QString& text) {
    ASSERT_NE(open(ORDER), nullptr);
    // Until the window is active the application has no focus widget, and the cast below would get
    // null.
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
    auto* blank = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(blank, nullptr);
    blank->setText("타이레놀");
    // Limited to four stops, so a button that Tab cannot reach fails the test instead of looping
    // forever.
    for (int stop = 0; stop < 4; ++stop) {
      press(Qt::Key_Tab);
      auto* focused = qobject_cast<QPushButton*>(QApplication::focusWidget());
      if (focused && focused->text() == text) return;
    }
    FAIL() << "Tab never reached " << text.toStdString();
  };

  // A known text, so that an unwanted copy would be noticed after cancelling.
  QApplication::clipboard()->setText("앞서 복사한 글");
  // A fatal check inside a lambda leaves only the lambda. This wrapper ends the test as well,
  // before a missing dialog is used.
  ASSERT_NO_FATAL_FAILURE(open_at("취소"));
  press(Qt::Key_Return);
  EXPECT_EQ(engine->phrase_window(), nullptr) << "the close step ran";
  EXPECT_FALSE(dialog->isVisible());
  // Nothing was scheduled, so Enter did not reach the default insert button behind the focused
  // one.
  EXPECT_EQ(fire(150), 0);
  EXPECT_EQ(field_text(), "주문 약품");
  EXPECT_EQ(QApplication::clipboard()->text(), "앞서 복사한 글");

  ASSERT_NO_FATAL_FAILURE(open_at("완성 문장 복사"));
  PhraseSession* session = dialog->findChild<PhraseSession*>();
  // This is the keypad's Enter, while the other presses use the main Return key; both have to work
  // on a focused button.
  press(Qt::Key_Enter);
  EXPECT_EQ(QApplication::clipboard()->text(),
            "타이레놀의 주문 가능 여부와 입고 예정일을 확인 부탁드립니다.");
  EXPECT_EQ(session->status->text(), "완성 문장을 복사했습니다. 필요한 입력칸에 붙여 넣으세요.");
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(fire(150), 0);
  EXPECT_EQ(field_text(), "주문 약품");

  // Tab goes on by "취소" round to the blank, with no stop that shows nothing,
  // and Enter there inserts as the main button does.
  press(Qt::Key_Tab);
  press(Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), session->fields[0].second);
  press(Qt::Key_Return);
  // Copying left the field as it was captured, so the insertion still finds the text it expects.
  ASSERT_EQ(fire(150), 1);
  EXPECT_EQ(field_text(), "주문 타이레놀의 주문 가능 여부와 입고 예정일을 확인 부탁드립니다.");
}

}  // namespace
}  // namespace velmora::testing
