/*
 * Tests the phrases page against a fake controller and window: checking and saving phrases,
 * guarding an unsaved draft, merging with changes made elsewhere, deleting, failed writes, layout
 * and keyboard use. A test edits the page's widgets directly, calls save, cancel or delete_phrase,
 * then compares the controller's record with what the page shows. The record starts with three
 * phrases, so row and array positions run from 0 to 2. Changes from another screen are imitated by
 * replacing the controller's record behind the page's back.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollArea>
#include <QTest>

#include "settings/desktop_settings.h"
#include "tests/qt/wheel.h"
#include "tests/support/sandbox.h"
#include "tests/window/fakes.h"

namespace velmora::desktop_modern {
namespace {

const QString CONFLICT =
    "다른 화면에서 같은 문구가 변경되었습니다. 작성 내용은 유지했습니다. 최신 문구를 다시 선택해 "
    "확인하세요.";

Json with_phrases(Json phrases) {
  Json settings = testing::fresh_settings();
  settings["phrases"] = std::move(phrases);
  return settings;
}

Json phrase(const std::string& shortcut, const std::string& body) {
  return {{"shortcut", shortcut}, {"body", body}};
}

class PhrasesPageTest : public ::testing::Test {
 protected:
  PhrasesPageTest()
      : controller(with_phrases({phrase("입고", "입고 예정일을 알려 주세요."),
                                 phrase("복약", "하루 세 번 드세요."),
                                 phrase("보관", "서늘한 곳에 두세요.")}),
                   folder / "settings.json") {}

  PhrasesPage& page() { return *window.phrases_page(); }
  QStringList shortcuts() {
    QStringList keys;
    for (const Json& each : controller.settings()["phrases"])
      keys << QString::fromStdString(each["shortcut"].get<std::string>());
    return keys;
  }
  // Replaces the record without persist, so no file is written, writes does not go up and the page
  // is not told. Its loaded copy is then out of date, which is what the merge tests need.
  void edit_elsewhere(Json phrases) {
    Json settings = controller.settings();
    settings["phrases"] = std::move(phrases);
    controller.adopt_settings(settings);
  }

  // The order matters: the path needs the folder, and the window refers to the controller from its
  // construction to its destructor.
  testing::TempDir folder;
  testing::FakeController controller;
  testing::FakeWindow window{controller};
};

TEST_F(PhrasesPageTest, NewPhrasesAreCheckedAndAppended) {
  EXPECT_EQ(page().rows->count(), 3);
  EXPECT_TRUE(page().title->isHidden());
  ASSERT_TRUE(page().new_phrase());
  page().shortcut->setText("복약");
  page().body->setPlainText("같은 단축어");
  // 복약 already exists, so the save is refused before anything is written.
  EXPECT_FALSE(page().save());
  EXPECT_EQ(page().message->text(), "단축어는 공백 없이 1~40자로, 중복되지 않게 입력하세요.");
  EXPECT_EQ(controller.writes, 0);

  // Outer spaces and line breaks are removed from both fields, so "  감기약 " is stored as "감기약". The
  // new phrase lands at index 3, after the first three.
  page().shortcut->setText("  감기약 ");
  page().body->setPlainText("\n[약품명] 복용 후 졸릴 수 있습니다.  \n");
  ASSERT_TRUE(page().save());
  EXPECT_EQ(shortcuts(), QStringList({"입고", "복약", "보관", "감기약"}));
  EXPECT_EQ(controller.settings()["phrases"][3]["body"], "[약품명] 복용 후 졸릴 수 있습니다.");
  EXPECT_EQ(page().rows->currentRow(), 3);
  EXPECT_EQ(page().message->text(), "저장했습니다. ‘감기약’로 불러오세요.");
  // After saving, the page edits the stored phrase, so another save would change it instead of
  // adding a second one.
  EXPECT_EQ(page().editing, "감기약");
  EXPECT_FALSE(page().dirty());
  // The refused save did not refresh the status; only the successful one counts.
  EXPECT_EQ(window.status_refreshes, 1);
}

TEST_F(PhrasesPageTest, BodyChangeKeepsThePlaceShortcutChangeMovesToTheEnd) {
  page().rows->setCurrentRow(1);
  EXPECT_EQ(page().shortcut->text(), "복약");
  page().body->setPlainText("하루 두 번 드세요.");
  ASSERT_TRUE(page().save());
  EXPECT_EQ(shortcuts(), QStringList({"입고", "복약", "보관"}));
  EXPECT_EQ(controller.settings()["phrases"][1]["body"], "하루 두 번 드세요.");

  // A new shortcut removes the old entry and appends the phrase: 입고, 복약, 보관 becomes 입고, 보관, 복약안내,
  // and the selection follows it to row 2.
  page().shortcut->setText("복약안내");
  ASSERT_TRUE(page().save());
  EXPECT_EQ(shortcuts(), QStringList({"입고", "보관", "복약안내"}));
  EXPECT_EQ(page().rows->currentRow(), 2);
}

TEST_F(PhrasesPageTest, AnEditedDraftHoldsTheSelection) {
  page().rows->setCurrentRow(0);
  page().body->setPlainText("바뀐 문장");
  // With an unsaved draft, the selection jumps back to row 0 and the editor keeps its text.
  page().rows->setCurrentRow(2);
  EXPECT_EQ(page().rows->currentRow(), 0);
  EXPECT_EQ(page().body->toPlainText(), "바뀐 문장");
  EXPECT_EQ(page().message->text(),
            "작성 중인 문장이 있습니다. 먼저 저장하거나 작성 취소를 눌러 주세요.");
  EXPECT_FALSE(page().new_phrase());
  EXPECT_EQ(page().message->text(), "작성 중인 문장을 먼저 저장하거나 작성 취소해 주세요.");

  // Typing the loaded text back (extra spaces and lines count for nothing).
  page().body->setPlainText("  입고 예정일을 알려 주세요.\n\n");
  EXPECT_FALSE(page().dirty());
  page().rows->setCurrentRow(2);
  EXPECT_EQ(page().shortcut->text(), "보관");
  EXPECT_EQ(page().message->text(), "");

  // Nothing is selected and editing is empty, so a save from here would add a phrase rather than
  // replace one.
  ASSERT_TRUE(page().new_phrase());
  EXPECT_EQ(page().rows->currentRow(), -1);
  EXPECT_TRUE(page().shortcut->text().isEmpty());
  EXPECT_FALSE(page().editing);

  page().shortcut->setText("아무거나");
  page().cancel();
  EXPECT_EQ(page().message->text(), "작성을 취소했습니다. 저장된 문장은 그대로 있습니다.");
  EXPECT_TRUE(page().shortcut->text().isEmpty());
  EXPECT_FALSE(page().dirty());
}

// A save compares three versions of the edited phrase: as loaded, as typed and as now stored. It
// goes through while the stored one still equals the loaded one, and changes to other phrases are
// kept.
TEST_F(PhrasesPageTest, ThreeWayMergeKeepsOtherChangesAndRefusesTheSamePhrase) {
  page().rows->setCurrentRow(1);
  page().body->setPlainText("하루 두 번 드세요.");
  // Meanwhile another screen added a phrase and changed another one.
  Json latest = controller.settings()["phrases"];
  latest[0]["body"] = "입고일 문의드립니다.";
  latest.push_back(phrase("감사", "감사합니다."));
  edit_elsewhere(latest);
  ASSERT_TRUE(page().save());
  const Json stored = controller.settings()["phrases"];
  EXPECT_EQ(stored[0]["body"], "입고일 문의드립니다.");
  EXPECT_EQ(stored[1]["body"], "하루 두 번 드세요.");
  EXPECT_EQ(stored[3]["shortcut"], "감사");

  // The same phrase changed elsewhere: refused, the editor keeps the input.
  page().body->setPlainText("하루 한 번 드세요.");
  latest = controller.settings()["phrases"];
  // The last save made "하루 두 번 드세요." the loaded version. The stored text now differs from it, so
  // saving would overwrite someone else's change.
  latest[1]["body"] = "식후 30분에 드세요.";
  edit_elsewhere(latest);
  const int writes = controller.writes;
  EXPECT_FALSE(page().save());
  EXPECT_EQ(page().message->text(), CONFLICT);
  EXPECT_EQ(page().body->toPlainText(), "하루 한 번 드세요.");
  EXPECT_EQ(controller.writes, writes);
  // A refused save must not take the newer text as its starting point, or simply pressing save
  // again would overwrite it.
  EXPECT_FALSE(page().save()) << "again until the phrase is loaded again";

  // Deleted elsewhere: also a conflict.
  page().cancel();
  page().rows->setCurrentRow(2);
  page().body->setPlainText("서늘하고 건조한 곳에 두세요.");
  latest = controller.settings()["phrases"];
  // Index 2 is 보관, the phrase being edited, so the save finds nothing left to replace.
  latest.erase(2);
  edit_elsewhere(latest);
  EXPECT_FALSE(page().save());
  EXPECT_EQ(page().message->text(), CONFLICT);
}

TEST_F(PhrasesPageTest, Delete) {
  page().delete_phrase();
  EXPECT_EQ(page().message->text(), "삭제할 문장을 목록에서 선택해 주세요.");
  EXPECT_EQ(page().message->objectName(), "error") << "styled as an error, not as the hint";
  page().rows->setCurrentRow(1);
  // Used in order: the first delete is declined and leaves three phrases, the second is confirmed.
  window.answers = {false, true};
  page().delete_phrase();
  EXPECT_EQ(window.questions.back(), "문장 삭제 | ‘복약’ 단축어와 문장을 삭제할까요?");
  EXPECT_EQ(shortcuts().size(), 3);
  page().delete_phrase();
  EXPECT_EQ(shortcuts(), QStringList({"입고", "보관"}));
  EXPECT_EQ(page().rows->count(), 2);
  EXPECT_EQ(page().message->text(), "문장을 삭제했습니다.");
  EXPECT_EQ(page().message->objectName(), "muted");
  EXPECT_TRUE(page().shortcut->text().isEmpty());

  // Loads an example as an unsaved draft. The delete has to be refused before it asks, because
  // both answers are used up and another question would fail the test.
  ASSERT_TRUE(page().prepare(0));
  page().delete_phrase();
  EXPECT_EQ(page().message->text(), "작성 중인 문장을 먼저 저장하거나 작성 취소해 주세요.");
}

TEST_F(PhrasesPageTest, AFailedWriteChangesNothing) {
  // A plain file stands where the settings folder would have to be, so the write fails whatever
  // the user's permissions are.
  testing::write_file(folder / "blocked", "");
  testing::FakeController blocked(controller.settings(), folder / "blocked" / "settings.json");
  {
    testing::FakeWindow other(blocked);
    PhrasesPage& page = *other.phrases_page();
    page.rows->setCurrentRow(0);
    page.body->setPlainText("바뀐 문장");
    EXPECT_FALSE(page.save());
    EXPECT_FALSE(page.message->text().isEmpty());
    EXPECT_EQ(page.body->toPlainText(), "바뀐 문장");
    EXPECT_EQ(page.rows->currentRow(), 0);
    // The record in memory is unchanged too, since persist adopts new settings only after the file
    // is written.
    EXPECT_EQ(blocked.settings()["phrases"][0]["body"], "입고 예정일을 알려 주세요.");
    // Now the save stops at the check before any write, and the page shows the text of that
    // exception unchanged.
    blocked.load_failed = true;
    EXPECT_FALSE(page.save());
    EXPECT_EQ(
        page.message->text(),
        "이전 설정을 읽지 못해 저장을 중단했습니다. 기존 파일은 보존했습니다. 운영자에게 설정 "
        "복구를 요청하세요.");
  }
}

TEST_F(PhrasesPageTest, EditorHeadingsNeedRoom) {
  // The two heights lie on either side of the limit, 619 without room for the headings and 620
  // with it. The page's own title stays hidden in both cases.
  window.resize(900, 619);
  page().adapt(false);
  EXPECT_TRUE(page().editor_title->isHidden());
  EXPECT_TRUE(page().editor_hint->isHidden());
  window.resize(900, 620);
  page().adapt(true);
  EXPECT_FALSE(page().editor_title->isHidden());
  EXPECT_FALSE(page().editor_hint->isHidden());
  EXPECT_TRUE(page().title->isHidden());
}

// Tab walks the page from control to visible control: the editor's scroll
// area is no stop of its own between the examples list and the shortcut.
TEST_F(PhrasesPageTest, TabGoesFromControlToVisibleControl) {
  // Takes the other page's controls out of the Tab order, so the walk stays on this page.
  window.settings_page()->hide();
  window.resize(1000, 760);
  window.show();
  window.activateWindow();
  // Key focus needs an active window, not just a visible one.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  page().templates->setFocus();
  ASSERT_EQ(QApplication::focusWidget(), page().templates);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), page().shortcut);

  QWidget* start = QApplication::focusWidget();
  // The limit of 40 stops a walk that gets stuck or never closes its circle. Returning to the
  // shortcut is the successful way out; leaving the loop is a failure.
  for (int stop = 0; stop < 40; ++stop) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QWidget* now = QApplication::focusWidget();
    ASSERT_NE(now, nullptr);
    if (now == start) return;
    EXPECT_TRUE(now->isVisible()) << now->metaObject()->className();
    EXPECT_EQ(qobject_cast<QScrollArea*>(now), nullptr) << "a stop that shows nothing";
  }
  ADD_FAILURE() << "Tab never came back to the shortcut";
}

// The page does not scroll: a wheel turn over the closed examples list passes
// on to the page and loads nothing.
TEST_F(PhrasesPageTest, TheWheelNeverPicksAnExample) {
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  EXPECT_EQ(testing::scroll_area_of(*page().templates), nullptr);
  EXPECT_FALSE(testing::wheel_down(*page().templates));
  // Still on the first entry, with an empty editor: the wheel neither moved the selection nor
  // started a draft.
  EXPECT_EQ(page().templates->currentIndex(), 0);
  EXPECT_TRUE(page().shortcut->text().isEmpty());
  EXPECT_FALSE(page().dirty());
}

}  // namespace
}  // namespace velmora::desktop_modern
