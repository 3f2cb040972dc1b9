/*
 * Takes the user's data out to a backup file and back in through the settings page, with scripted
 * file dialogs and questions. An import that fails the content check, is declined, or cannot bind
 * the backup's hotkey must leave the current settings as they were. One that succeeds replaces the
 * settings, refreshes both pages and leaves autocompletion off whatever the backup says. Answers
 * are queued before the call that uses them. The last test uses the real controller to show that
 * actions queued during the import work on the restored data.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include "foundation/json.h"
#include "phrases/personal_backup.h"
#include "settings/desktop_settings.h"
#include "tests/support/sandbox.h"
#include "tests/window/fakes.h"
#include "window/desktop_modern_controller.h"
#include "window/desktop_shortcuts_editor.h"

namespace velmora::desktop_modern {
namespace {

namespace fs = std::filesystem;
using desktop_modern::prompts::Kind;

class BackupTest : public ::testing::Test {
 protected:
  // The members are ready before this body runs, so the settings file exists from the start and
  // its bytes can be compared around an import.
  BackupTest() { desktop_app::write_settings(controller.settings(), controller.settings_path()); }
  SettingsPage& page() { return *window.settings_page(); }
  QString at(const fs::path& path) { return QString::fromStdString(path.string()); }

  // The folder comes first because the paths of the controller and the window lie inside it.
  testing::TempDir folder;
  testing::FakeController controller{testing::fresh_settings(), folder / "settings.json"};
  testing::FakeWindow window{controller, folder / "pharmacy-workspace.json"};
  testing::ScriptedPrompts prompts;
};

TEST_F(BackupTest, ExportRefusalsAndSuccess) {
  // Unsaved work: no dialog at all.
  window.phrases_page()->shortcut->setText("새단축어");
  page().export_backup();
  EXPECT_EQ(window.messages.back(), "작성 중인 문장과 설정을 먼저 저장해 주세요.");
  EXPECT_TRUE(prompts.asked.empty());
  // Drops the typed shortcut; left in place, it would have the next export refused as unsaved work
  // too.
  window.phrases_page()->cancel();

  // Cancelled: nothing.
  window.messages.clear();
  // An empty path stands for a cancelled file dialog.
  prompts.answer(QString());
  page().export_backup();
  EXPECT_TRUE(window.messages.isEmpty());
  ASSERT_EQ(prompts.asked.size(), 1u);
  EXPECT_EQ(prompts.asked[0].kind, Kind::save_file);
  EXPECT_EQ(prompts.asked[0].title, "내 자료 백업");
  EXPECT_EQ(prompts.asked[0].text, "벨모라-내자료.json");
  EXPECT_EQ(prompts.asked[0].filter, "JSON (*.json)");

  // After a failed settings load: refused, nothing written.
  const fs::path target = folder / "backup.json";
  // After a failed load the settings in memory need not match the user's file, so a backup of them
  // could hold the wrong data.
  controller.load_failed = true;
  prompts.answer(at(target));
  page().export_backup();
  EXPECT_EQ(window.messages.back(),
            "이전 설정을 읽지 못해 저장을 중단했습니다. 기존 파일은 보존했습니다. 운영자에게 설정 "
            "복구를 요청하세요.");
  EXPECT_FALSE(fs::exists(target));
  controller.load_failed = false;

  prompts.answer(at(target));
  page().export_backup();
  EXPECT_EQ(window.messages.back(), "내 자료를 백업했습니다. PC를 바꿀 때 이 파일을 불러오세요.");
  // Reads the written file back, so the count comes from the backup itself and not from the page.
  EXPECT_EQ(personal_backup::inspect(target).summary["phrases"],
            controller.settings()["phrases"].size());
}

TEST_F(BackupTest, ImportChecksAsksAndRestores) {
  const fs::path backup = folder / "backup.json";
  // The backup differs from the current settings in its switch, hotkey and phrases, so each can be
  // told apart after the restore. The switch is on so that the restore can be seen to turn it off.
  Json theirs = controller.settings();
  theirs["enabled"] = true;
  theirs["pharmacy_hotkey"] = "Ctrl+Alt+K";
  theirs["phrases"] = Json::array({{{"shortcut", "복약"}, {"body", "하루 세 번 드세요."}}});
  personal_backup::export_backup(
      backup, theirs,
      {{"version", 1}, {"favorites", Json::array()}, {"watchwords", Json::array()}});

  // A changed file: refused before any question.
  std::string bytes = testing::read_file(backup);
  // One word of a phrase changes and the JSON stays well formed, so only a check of the content
  // can notice it. The edit is made on the bytes in memory; backup.json stays intact for the steps
  // below.
  testing::write_file(
      folder / "changed.json",
      bytes.replace(bytes.find("하루 세 번"), std::string("하루 세 번").size(), "하루 두 번"));
  prompts.answer(at(folder / "changed.json"));
  page().import_backup();
  EXPECT_EQ(window.messages.back(), "백업 파일 내용이 변경되었거나 손상되었습니다.");
  EXPECT_TRUE(window.questions.isEmpty());

  // "No": nothing changes, nothing is said.
  const std::string before = testing::read_file(controller.settings_path());
  window.messages.clear();
  prompts.answer(at(backup));
  window.answers = {false};
  page().import_backup();
  // Both counts describe the backup: its one phrase and its empty list of favorites.
  EXPECT_EQ(
      window.questions.back(),
      "백업 내용 확인 | 문장 1개, 즐겨찾기 0개를 불러올까요? 현재 자료는 먼저 별도로 보관합니다.");
  EXPECT_TRUE(window.messages.isEmpty());
  EXPECT_EQ(testing::read_file(controller.settings_path()), before);

  // Another program holds the backup's key: the binding's sentence, no file changes.
  controller.taken_key = "Ctrl+Alt+K";
  prompts.answer(at(backup));
  window.answers = {true};
  page().import_backup();
  EXPECT_EQ(window.messages.back(), "약사용 단축키가 이미 사용 중입니다. 다른 조합을 지정하세요.");
  EXPECT_EQ(testing::read_file(controller.settings_path()), before);
  controller.taken_key.clear();

  // Allowed after a failed load, and clears it.
  controller.load_failed = true;
  prompts.answer(at(backup));
  window.answers = {true};
  page().import_backup();
  EXPECT_EQ(window.messages.back(), "자료를 불러왔습니다. 자동완성은 꺼진 상태입니다.");
  EXPECT_FALSE(controller.load_failed);
  EXPECT_TRUE(controller.autocomplete_disabled);
  // The backup was exported with the switch on, yet it is off in memory here and in the file
  // below.
  EXPECT_EQ(controller.settings()["enabled"], false);
  EXPECT_EQ(controller.settings()["pharmacy_hotkey"], "Ctrl+Alt+K");
  EXPECT_EQ(controller.bound.back(), "Ctrl+Alt+K");
  EXPECT_FALSE(window.has_unsaved_work());
  EXPECT_EQ(window.phrases_page()->rows->count(), 1);
  // The editor must show the restored key as well, since a later save from this page could
  // otherwise bring the old one back.
  EXPECT_EQ(
      dynamic_cast<desktop_shortcuts::ShortcutEditor*>(page().control("pharmacy_hotkey"))->text(),
      "Ctrl+Alt+K");
  // The data in use before the import is set aside in this folder, as the question promised.
  EXPECT_TRUE(fs::is_directory(folder / "restore-backups"));
  EXPECT_EQ(json::parse(testing::read_file(controller.settings_path()))["enabled"], false);
  EXPECT_TRUE(page().save()) << "saving works again";
}

// A window whose question also queues what the user and the hotkey do next:
// a mode hotkey and a phrase typed and saved while the import goes on.
class BusyWindow : public testing::FakeWindow {
 public:
  using FakeWindow::FakeWindow;
  // Both timers are queued before the answer is returned, so their work waits until the event loop
  // next runs, the hotkey first and then the phrase. Passing this as context drops them if the
  // window is destroyed before then.
  bool confirm(const QString& title, const QString& text) override {
    QTimer::singleShot(0, this, [this] { controller().invoke("pharmacist"); });
    QTimer::singleShot(0, this, [this] {
      PhrasesPage& phrases = *phrases_page();
      phrases.new_phrase();
      phrases.shortcut->setText("추가");
      phrases.body->setPlainText("추가한 문장입니다.");
      phrases.save();
      // Typed after the save, so the editor again holds unsaved text, which the restore must not
      // wipe.
      phrases.shortcut->setText("쓰는중");
    });
    return FakeWindow::confirm(title, text);
  }
};

TEST(BackupRaceTest, HotkeyAndPhraseEditDuringTheImportLandAfterTheRestore) {
  testing::TempDir folder;
  const fs::path settings_path = folder / "settings.json";
  // The real controller is used because the hotkey and the phrase save must change the same record
  // that the import replaces.
  Controller controller(Controller::Options{true, settings_path, {}, {}});
  desktop_app::write_settings(controller.settings(), settings_path);
  BusyWindow window(controller, folder / "pharmacy-workspace.json");
  testing::ScriptedPrompts prompts;

  const fs::path backup = folder / "backup.json";
  Json theirs = controller.settings();
  theirs["enabled"] = true;
  theirs["phrases"] = Json::array({{{"shortcut", "복약"}, {"body", "식후에 드세요."}}});
  personal_backup::export_backup(
      backup, theirs,
      {{"version", 1}, {"favorites", Json::array()}, {"watchwords", Json::array()}});

  prompts.answer(QString::fromStdString(backup.string()));
  window.answers = {true};
  window.settings_page()->import_backup();
  // Runs what is still queued once the import has returned; without it the checks below could come
  // before the hotkey and the phrase.
  QCoreApplication::processEvents();
  // Looks through all messages, not just the last, because the queued actions may add their own
  // after the restore's.
  ASSERT_TRUE(window.messages.contains("자료를 불러왔습니다. 자동완성은 꺼진 상태입니다."));

  // Both acted on the restored record: the file holds the backup's phrase,
  // the saved one and the hotkey's switch, exactly as the controller does.
  const Json stored = json::parse(testing::read_file(settings_path));
  EXPECT_EQ(stored, controller.settings());
  // The restore switches autocompletion off, so finding it on shows that the hotkey acted
  // afterwards.
  EXPECT_EQ(stored["enabled"], true);
  // The backup's 복약 comes first and 추가 is appended to it. A phrase saved before the restore would
  // have been replaced along with the old list, leaving one.
  ASSERT_EQ(stored["phrases"].size(), 2u);
  EXPECT_EQ(stored["phrases"][0]["shortcut"], "복약");
  EXPECT_EQ(stored["phrases"][1]["shortcut"], "추가");
  EXPECT_EQ(window.phrases_page()->shortcut->text(), "쓰는중") << "the text being typed stays";
}

}  // namespace
}  // namespace velmora::desktop_modern
