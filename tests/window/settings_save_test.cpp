/*
 * Follows a save from the settings form to the controller and the file on disk, and covers the
 * ways it can stop halfway. The page compares the form with its clean state, asks the controller
 * to bind the shortcut, writes the merged record and then takes that record as its new clean
 * state. The fake controller lists the keys bound and counts writes, so the tests can tell a
 * refusal from a rollback. The last tests cover the custom popup size and options that were saved
 * outside the form.
 */
#include <gtest/gtest.h>

#include "foundation/json.h"
#include "settings/desktop_settings.h"
#include "tests/support/sandbox.h"
#include "tests/window/fakes.h"
#include "window/desktop_shortcuts_editor.h"

namespace velmora::desktop_modern {
namespace {

const QString REFUSED_LOAD =
    "이전 설정을 읽지 못해 저장을 중단했습니다. 기존 파일은 보존했습니다. 운영자에게 설정 복구를 "
    "요청하세요.";

// A record as it stands after the popup was resized by mouse: "custom" goes together with a stored
// pair of dimensions. It is handed to the fixture's constructor so that the page is built from it.
Json custom_sized() {
  Json settings = testing::fresh_settings();
  settings["popup_size"] = "custom";
  settings["popup_dimensions"] = Json::array({500, 300});
  return settings;
}

// The helpers look the page up through window on each call, so a test may replace the window and
// keep using them. The folder has to be declared before the controller, whose path is made from
// it, and the window after the controller.
class SettingsSaveTest : public ::testing::Test {
 protected:
  explicit SettingsSaveTest(Json settings = testing::fresh_settings())
      : controller(std::move(settings), folder / "settings.json") {}

  desktop_shortcuts::ShortcutEditor& hotkey() {
    return *dynamic_cast<desktop_shortcuts::ShortcutEditor*>(page().control("pharmacy_hotkey"));
  }
  SettingsPage& page() { return *window->settings_page(); }
  // Reads back from disk, so a test sees what was really written and not the controller's copy in
  // memory.
  Json written() { return json::parse(testing::read_file(controller.settings_path())); }

  testing::TempDir folder;
  testing::FakeController controller;
  std::unique_ptr<testing::FakeWindow> window = std::make_unique<testing::FakeWindow>(controller);
};

TEST_F(SettingsSaveTest, ASaveBindsFirstThenWritesTheFormOverTheRecord) {
  // These values differ from the ones a save puts in their place, so the checks below can tell a
  // forced value from one that was merely left alone.
  Json saved = controller.settings();
  saved["domain"] = "nursing";
  saved["pharmacy_mode"] = "otc";
  saved["excluded"] = Json::array({"감기"});
  saved["app_scope"] = "only";
  saved["app_list"] = Json::array({"emr.exe"});
  saved["field_scope"] = "except";
  saved["field_list"] = Json::array({"memo"});
  controller.adopt_settings(saved);
  // The page was built from the older record, so it has to reload before the edits start.
  page().reset();

  hotkey().setText("Ctrl+Alt+K");
  page().combo("pharmacy_language")->select("en");
  page().source_buttons[1].second->click();
  ASSERT_TRUE(page().save());
  EXPECT_EQ(page().message->text(), "설정을 저장했습니다. 다음 실행에도 그대로 적용됩니다.");
  // One key is bound: the physician key is kept in the record but not registered by this save.
  EXPECT_EQ(controller.bound, std::vector<std::string>{"Ctrl+Alt+K"});
  const Json file = written();
  EXPECT_EQ(file["pharmacy_hotkey"], "Ctrl+Alt+K");
  EXPECT_EQ(file["pharmacy_language"], "en");
  EXPECT_EQ(file["autocomplete_source"], "builtin");
  // From here to field_list, the save replaces what the record held: "nursing" becomes "clinical",
  // "otc" becomes "all", and the scopes and lists return to "all" and empty.
  EXPECT_EQ(file["domain"], "clinical");
  EXPECT_EQ(file["pharmacy_mode"], "all");
  EXPECT_EQ(file["excluded"], Json::array());
  EXPECT_EQ(file["app_scope"], "all");
  EXPECT_EQ(file["app_list"], Json::array());
  EXPECT_EQ(file["field_scope"], "all");
  EXPECT_EQ(file["field_list"], Json::array());
  EXPECT_EQ(file["hotkey"], "Ctrl+Space") << "the physician key stays as saved";
  // Phrases are not edited on this form, so they have to come through from the saved record
  // unchanged.
  EXPECT_EQ(file["phrases"], saved["phrases"]);
  EXPECT_EQ(controller.settings(), file);
  EXPECT_FALSE(page().dirty());
  EXPECT_EQ(window->font_applied, 1);
  EXPECT_EQ(window->roles_synced, 1);

  // "Saved" holds only until the next change on the form.
  page().combo("pharmacy_language")->select("ko");
  EXPECT_TRUE(page().message->text().isEmpty());
}

TEST_F(SettingsSaveTest, RefusalsLeaveTheFormAndTheFile) {
  // Puts a real file in place for the byte comparison at the end. This call does not go through
  // the controller, so its write counter stays at 0.
  desktop_app::write_settings(controller.settings(), controller.settings_path());
  const std::string before = testing::read_file(controller.settings_path());
  struct Case {
    QString hotkey;
    std::string taken;
    bool load_failed;
    QString message;
    std::vector<std::string> bound;
  };
  // In order: the physician's key in another spelling, modifiers with no main key, a record that
  // could not be loaded, and a key that is already taken. The bound list stays empty even in the
  // last case, since a refused key is not recorded as bound.
  const Case cases[] = {
      {"ctrl + space", "", false, "의사용과 약사용 단축키는 서로 다르게 지정하세요.", {}},
      {"Ctrl+Control",
       "",
       false,
       "Ctrl·Alt·Win 중 하나와 함께 사용할 키를 눌러 주세요. F1~F24는 단독으로도 지정할 수 "
       "있습니다.",
       {}},
      {"Alt+F9", "", true, REFUSED_LOAD, {}},
      {"Alt+F9",
       "Alt+F9",
       false,
       "약사용 단축키가 이미 사용 중입니다. 다른 조합을 지정하세요.",
       {}},
  };
  for (const Case& c : cases) {
    // The cases share one window and controller, so each sets all of its inputs again to keep the
    // one before from leaking in.
    controller.bound.clear();
    controller.taken_key = c.taken;
    controller.load_failed = c.load_failed;
    hotkey().setText(c.hotkey);
    EXPECT_FALSE(page().save()) << c.hotkey.toStdString();
    EXPECT_EQ(page().message->text(), c.message);
    EXPECT_EQ(controller.bound, c.bound);
    // The field keeps the text as entered, "ctrl + space" included, so the user can correct it.
    EXPECT_EQ(hotkey().text(), c.hotkey);
    EXPECT_TRUE(page().dirty());
  }
  EXPECT_EQ(controller.writes, 0);
  EXPECT_EQ(testing::read_file(controller.settings_path()), before);
}

TEST_F(SettingsSaveTest, AFailedWriteBindsTheOldKeysAgainAndStaysDirty) {
  // The settings file's folder is a file: the write fails with the system's message.
  testing::write_file(folder / "blocked", "");
  testing::FakeController blocked(controller.settings(), folder / "blocked" / "settings.json");
  // Drops the window on the first controller before one is built on the blocked controller.
  window.reset();
  window = std::make_unique<testing::FakeWindow>(blocked);
  hotkey().setText("F8");
  EXPECT_FALSE(page().save());
  // F8 is bound before the write is tried. When the write fails, the saved Alt+Space is bound
  // again, so the active key matches the record.
  EXPECT_EQ(blocked.bound, (std::vector<std::string>{"F8", "Alt+Space"}));
  EXPECT_FALSE(page().message->text().isEmpty());
  EXPECT_NE(page().message->text(), "설정을 저장했습니다. 다음 실행에도 그대로 적용됩니다.");
  EXPECT_TRUE(page().dirty());
  EXPECT_EQ(hotkey().text(), "F8");
  EXPECT_EQ(blocked.settings()["pharmacy_hotkey"], "Alt+Space");
  // The fixture's window outlives this function but refers to the local controller, so it has to
  // go before blocked is destroyed.
  window.reset();
}

TEST_F(SettingsSaveTest, ResetShowsTheSavedRecordAndClearsTheMessage) {
  hotkey().setText("ctrl + space");
  page().combo("accept_key")->select("click");
  page().source_buttons[2].second->click();
  // The result is ignored because a refusal is wanted: Ctrl+Space is the physician's key, and the
  // refusal leaves the message that reset must clear.
  page().save();
  ASSERT_FALSE(page().message->text().isEmpty());
  page().reset_button->click();
  EXPECT_EQ(page().message->text(), "");
  EXPECT_EQ(hotkey().text(), "Alt+Space");
  EXPECT_EQ(page().combo("accept_key")->value(), "selected-enter");
  EXPECT_TRUE(page().source_buttons[0].second->isChecked());
  EXPECT_FALSE(page().dirty());
}

class CustomSizeTest : public SettingsSaveTest {
 protected:
  CustomSizeTest() : SettingsSaveTest(custom_sized()) {}
};

TEST_F(CustomSizeTest, TheMouseSizeIsOfferedWhileSavedAndGoesWithAPreset) {
  SettingsCombo* sizes = page().combo("popup_size");
  // Five presets plus the custom entry, which comes last at index 5. Saving a preset removes that
  // entry and sets the dimensions to null, which leaves five.
  ASSERT_EQ(sizes->count(), 6);
  EXPECT_EQ(sizes->itemText(5), "마우스로 조절한 크기");
  EXPECT_EQ(sizes->value(), "custom");
  sizes->select("medium");
  ASSERT_TRUE(page().save());
  const Json file = written();
  EXPECT_EQ(file["popup_size"], "medium");
  EXPECT_TRUE(file["popup_dimensions"].is_null());
  EXPECT_EQ(sizes->count(), 5);
  EXPECT_EQ(sizes->find_value("custom"), -1);
}

TEST_F(SettingsSaveTest, OptionsSavedFromThePopupKeepOtherEdits) {
  SettingsCombo* sizes = page().combo("popup_size");
  // An unsaved edit that both syncs below have to leave in place.
  page().combo("pharmacy_language")->select("both");
  ASSERT_TRUE(page().dirty());

  // The popup was resized with the mouse and saved that.
  Json saved = controller.settings();
  saved["popup_size"] = "custom";
  saved["popup_dimensions"] = Json::array({610, 280});
  controller.adopt_settings(saved);
  // The controller already holds the new record at this point. The page is told just the options
  // that changed, so it can update those and keep the rest of the form.
  page().sync_saved_options({{"popup_size", "custom"}, {"popup_dimensions", {610, 280}}});
  EXPECT_EQ(sizes->count(), 6);
  EXPECT_EQ(sizes->value(), "custom");
  EXPECT_EQ(page().baseline["popup_dimensions"], Json::array({610, 280}));
  Json form = page().raw();
  EXPECT_NE(form, page().clean);
  // Undoing the language in a copy of the form makes it equal to clean, which shows that the
  // synced size went into both sides of the comparison.
  form["pharmacy_language"] = page().clean["pharmacy_language"];
  EXPECT_EQ(form, page().clean) << "only the language is an edit";

  // A popup font step: selected, and the dirty state is what it was.
  saved["popup_font_scale"] = 120;
  controller.adopt_settings(saved);
  page().sync_saved_options({{"popup_font_scale", 120}});
  EXPECT_EQ(page().combo("popup_font_scale")->value(), 120);
  EXPECT_TRUE(page().dirty());
  // With the one real edit taken back the page is clean, though two syncs happened in between.
  page().combo("pharmacy_language")->select(page().clean["pharmacy_language"]);
  EXPECT_FALSE(page().dirty());
  EXPECT_EQ(page().message->text(), "");
}

}  // namespace
}  // namespace velmora::desktop_modern
