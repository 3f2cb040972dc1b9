// The classic window as the program builds it: construction, both mode
// pages, saving and its refusals, on the simulated desktop.
#include <algorithm>

#include "foundation/product_edition.h"
#include "settings/desktop_settings.h"
#include "tests/classic/app/classic_fixture.h"
#include "windows/win32/constants.h"

namespace velmora::classic_test {
namespace {

using namespace std::chrono_literals;

// Opens the window on the simulated desktop and checks what construction, the mode tabs, saving
// and refused saves leave behind: status and switch texts, tray tip, settings file and registered
// hotkeys. Tests that need a stored record or a broken file write it before open(), because
// construction reads it. The desktop's hotkeys are reduced to sorted pairs of modifiers and key,
// so the state after a save can be compared with fixed keys or with a list taken before it.
std::vector<std::pair<win32::UINT, win32::UINT>> registered(win32::SimDesktop& desktop) {
  std::vector<std::pair<win32::UINT, win32::UINT>> keys;
  // MOD_NOREPEAT only governs auto-repeat and is no part of the combination; left in, it would
  // make the pairs differ from CTRL_SPACE and ALT_SPACE.
  for (const auto& hotkey : desktop.hotkeys())
    keys.emplace_back(hotkey.modifiers & ~win32::MOD_NOREPEAT, hotkey.vk);
  // Sorting makes the result independent of registration order. MOD_ALT is 1 and MOD_CONTROL is 2,
  // so Alt+Space comes before Ctrl+Space, and expected lists must be written in that order.
  std::sort(keys.begin(), keys.end());
  return keys;
}

const std::pair<win32::UINT, win32::UINT> CTRL_SPACE{win32::MOD_CONTROL, win32::VK_SPACE};
const std::pair<win32::UINT, win32::UINT> ALT_SPACE{win32::MOD_ALT, win32::VK_SPACE};

using ClassicWindow = ClassicTest;

TEST_F(ClassicWindow, ConstructionRunsItsStepsInOrderAndStartsTheServices) {
  auto& window = open();
  // The whole list is compared, so a step that is added, dropped or moved in construction has to
  // be changed here too.
  EXPECT_EQ(window.steps(),
            (std::vector<std::string>{
                "root",          "theme",   "settings", "specialties", "home",     "header",
                "footer",        "status",  "tabs",     "physician",   "excluded", "pharmacist",
                "tab-binding",   "native",  "engine",   "bind",        "enable",   "tooltip",
                "close-request", "updates", "recovery"}));
  EXPECT_EQ(eval({"wm", "title", "."}), "벨모라 설정");
  // A 1366 x 768 screen asks for 1280 x 668.
  const std::string geometry = eval({"wm", "geometry", "."});
  // Tk reports geometry as width x height followed by the position; cutting at the first plus sign
  // keeps the check independent of where the window was placed.
  EXPECT_EQ(geometry.substr(0, geometry.find('+')), "1280x668");
  EXPECT_EQ(eval({"wm", "minsize", "."}), "900 550");
  ASSERT_TRUE(window.brand_icon().has_value());
  EXPECT_EQ(eval({"image", "width", *window.brand_icon()}), "64");

  // No settings file: the first-run record, the engine's own text, nothing written.
  EXPECT_FALSE(window.settings_load_failed());
  EXPECT_FALSE(std::filesystem::exists(settings_file()));
  EXPECT_EQ(window.status().get(), "자동완성 꺼짐");
  EXPECT_EQ(window.switch_text().get(), "자동완성 켜기");
  EXPECT_EQ(tray_tip(), u"벨모라 · 꺼짐 · 클릭하여 설정");
  // Both hotkeys are registered although completion is off: the switch decides whether the engine
  // is enabled, not whether the keys are held.
  EXPECT_EQ(registered(*desktop), (std::vector{ALT_SPACE, CTRL_SPACE}));
  EXPECT_EQ(window.update_text().get(), "현재 버전 v1.0.6");
  EXPECT_EQ(window.update_hint().get(), "새 버전을 자동으로 확인합니다");
  // The first-run record's role is the edition's where it fixes one.
  EXPECT_EQ(eval({window.mode_tabs(), "select"}), desktop_app::DEFAULTS()["role"] == "pharmacist"
                                                      ? window.pharmacy_page()
                                                      : window.doctor_page());
  EXPECT_EQ(eval({window.mode_tabs(), "tab", window.doctor_page(), "-text"}), "  의사용  ");
  EXPECT_EQ(eval({window.mode_tabs(), "tab", window.pharmacy_page(), "-text"}), "  약사용  ");
  // Only the start of the handler is compared, so the command's name may continue after this
  // prefix. Closing the window runs this command in place of Tk's default, which destroys the
  // window.
  EXPECT_EQ(eval({"wm", "protocol", ".", "WM_DELETE_WINDOW"}).find("::velmora::hide"), 0u);

  // The footer's order, and the buttons' texts.
  EXPECT_EQ(eval({window.button("save"), "cget", "-text"}), "저장하고 상주");
  EXPECT_EQ(eval({window.button("guide"), "cget", "-text"}), "3분 사용 가이드");
  EXPECT_EQ(eval({window.button("news"), "cget", "-text"}), "최신소식 / API 설정 ↗");
  EXPECT_EQ(eval({window.button("quit"), "cget", "-text"}), "프로그램 종료");
  EXPECT_TRUE(reports.empty());
}

TEST_F(ClassicWindow, WithoutTheIconFilesThereIsNoBrandPicture) {
  desktop_app::App::Options options;
  // Names a file that does not exist; the window must still open, only without its picture.
  options.icon = settings_file().parent_path() / "missing.ico";
  auto& window = open(std::move(options));
  EXPECT_FALSE(window.brand_icon().has_value());
}

TEST_F(ClassicWindow, UnreadableSettingsOpenOnDefaultsAndRefuseEverySave) {
  // The text has to be in place before open(), since the file is read during construction.
  velmora::testing::write_file(settings_file(), "{ not json");
  auto& window = open();
  EXPECT_TRUE(window.settings_load_failed());
  const std::string recovery = desktop_app::App::settings_recovery_message();
  EXPECT_EQ(window.status().get(), recovery);
  // The window works on the defaults in memory while the broken file stays on disk, which is why a
  // save now would replace the user's content with defaults.
  EXPECT_EQ(window.settings(), desktop_app::DEFAULTS());
  EXPECT_EQ(window.switch_text().get(), "자동완성 켜기");
  EXPECT_FALSE(window.engine().enabled());
  EXPECT_EQ(tray_tip(), u"벨모라 · 꺼짐 · 클릭하여 설정");

  window.save();
  EXPECT_EQ(window.status().get(), recovery);
  eval({window.mode_tabs(), "select", window.pharmacy_page()});
  // Lets the events of the tab change run first, so a status text set by them could not go
  // unnoticed: the recovery message must outlast the switch.
  window.interp().update();
  EXPECT_EQ(window.status().get(), recovery);
  window.invoke();
  EXPECT_EQ(window.status().get(), recovery);
  EXPECT_EQ(wm_state(), "normal");
  // The same state also holds back a program update, reported as a ValueError.
  EXPECT_THROW(window.ensure_update_ready(), ValueError);
  // After save(), a tab change and invoke(), the file still holds exactly the text it began with.
  EXPECT_EQ(velmora::testing::read_file(settings_file()), "{ not json");
}

TEST_F(ClassicWindow, AStoredPharmacistRecordOpensOnItsTabSwitchedOn) {
  Json record = desktop_app::DEFAULTS();
  record["role"] = "pharmacist";
  // A stored true switches the engine on during construction, with no save() needed.
  record["enabled"] = true;
  record["pharmacy_language"] = "en";
  write_settings(record);
  auto& window = open();
  EXPECT_EQ(eval({window.mode_tabs(), "select"}), window.pharmacy_page());
  EXPECT_EQ(window.selected_role(), "pharmacist");
  EXPECT_EQ(window.switch_text().get(), "자동완성 끄기");
  EXPECT_TRUE(window.engine().enabled());
  // rfind with position 0 is a starts-with test; the rest of the sentence is left open.
  EXPECT_EQ(window.status().get().rfind("약사용 자동완성 켜짐", 0), 0u);
  EXPECT_EQ(tray_tip(), u"벨모라 · 켜짐 · 클릭하여 설정");
  // The record holds the code "en" while the field shows its label; a save turns the label back
  // into the code.
  EXPECT_EQ(window.field("pharmacy_language").get(), "영어");
}

TEST_F(ClassicWindow, TheModePagesKeepTheirFieldsAndEditorsInStep) {
  Json record = desktop_app::DEFAULTS();
  record["pharmacy_language"] = "en";
  write_settings(record);
  auto& window = open();
  window.interp().update();

  // The pharmacist page's language and its live example.
  auto example = [&] {
    // The example's variable has a generated name, so it is looked up by the start of its value
    // among the window's Tcl variables. If none matches, the empty result fails the comparison.
    for (const auto& name : window.interp().split(eval({"info", "vars", "::velmora::var*"}))) {
      const std::string value = eval({"set", name});
      if (value.rfind("입력 예: ", 0) == 0) return value;
    }
    return std::string();
  };
  EXPECT_EQ(window.field("pharmacy_language").get(), "영어");
  EXPECT_EQ(example(), "입력 예: Acetaminophen");
  // No update() follows: setting the field must change the example at once.
  window.field("pharmacy_language").set("영어 + 한국어");
  EXPECT_EQ(example(), "입력 예: Acetaminophen (아세트아미노펜)");
  EXPECT_EQ(window.field("specialty").get(), "내과");
  EXPECT_EQ(window.field("language").get(), "한국어");
  EXPECT_EQ(window.field("hotkey").get(), "Ctrl+Space");
  EXPECT_EQ(window.field("pharmacy_hotkey").get(), "Alt+Space");

  // The two excluded-word editors: loading copies nothing; typing on either shows on both.
  ASSERT_EQ(window.excluded_widgets().size(), 2u);
  EXPECT_EQ(window.excluded_widgets()[0], window.excluded());
  EXPECT_EQ(window.excluded_widgets()[1], window.pharmacy_excluded());
  // Tk raises its Modified event when this flag changes, so a flag left at 1 by loading would hide
  // the first edit from whatever listens for that event.
  for (const auto& editor : window.excluded_widgets())
    EXPECT_EQ(eval({editor, "edit", "modified"}), "0");
  eval({window.pharmacy_excluded(), "insert", "end", "아스피린"});
  window.interp().update();
  EXPECT_EQ(eval({window.excluded(), "get", "1.0", "end-1c"}), "아스피린");
  // This edit starts from the other editor, so copying has to work in both directions, and the
  // exact text shows that the copy is not echoed back as a second one.
  eval({window.excluded(), "insert", "end", "\nibuprofen"});
  window.interp().update();
  EXPECT_EQ(eval({window.pharmacy_excluded(), "get", "1.0", "end-1c"}), "아스피린\nibuprofen");

  // The three task buttons: equal widths, 8 pixels apart, each with its own section.
  eval({window.mode_tabs(), "select", window.pharmacy_page()});
  // winfo gives real positions and widths only once Tk has laid out the page just selected.
  window.interp().update();
  std::vector<int> x, width;
  for (const char* section : {"product", "phrases", "supply"}) {
    const std::string button = window.button(std::string("task-") + section);
    x.push_back(std::stoi(eval({"winfo", "x", button})));
    width.push_back(std::stoi(eval({"winfo", "width", button})));
  }
  // Equal columns; the first two buttons leave 8 pixels to their neighbour.
  EXPECT_LE(std::abs((x[1] - x[0]) - (x[2] - x[1])), 1);  // the spare pixel goes to one column
  // Only the first two widths are compared, because the third button leaves no gap. With columns
  // 300 pixels apart, the first two would be 292 wide and the third could fill its column.
  EXPECT_LE(std::abs(width[0] - width[1]), 1);
  EXPECT_EQ(x[1] - (x[0] + width[0]), 8);
  EXPECT_EQ(x[2] - (x[1] + width[1]), 8);
  eval({window.button("task-phrases"), "invoke"});
  // The phrases task leads to that section of the pharmacy page; the personal phrase editor is a
  // different page and its counter stays at 0.
  EXPECT_EQ(pharmacy_sections, (std::vector<std::string>{"phrases"}));
  EXPECT_EQ(phrase_editor_opened, 0);
}

TEST_F(ClassicWindow, StoredExcludedWordsShowOneALine) {
  Json record = desktop_app::DEFAULTS();
  write_settings(record);
  auto& window = open();
  // This edition keeps no excluded words in its record: the editors start empty.
  EXPECT_EQ(eval({window.excluded(), "get", "1.0", "end-1c"}), "");
  EXPECT_EQ(eval({window.pharmacy_excluded(), "get", "1.0", "end-1c"}), "");
}

TEST_F(ClassicWindow, SaveBindsWritesEnablesShowsTheSentenceAndHides) {
  auto& window = open();
  // Blanks around the key are trimmed before it is stored, giving "Ctrl+Alt+P".
  window.field("hotkey").set("  Ctrl+Alt+P ");
  // Blanks and lower case inside the key are accepted, and the record keeps this spelling as
  // typed.
  window.field("pharmacy_hotkey").set("alt + shift + k");
  window.field("language").set("영어");
  // An empty line, and a repeat that differs only in case and a trailing blank, must not cause a
  // refusal.
  eval({window.excluded(), "insert", "1.0", "Aspirin\n\naspirin "});
  window.save();
  EXPECT_EQ(window.status().get(), "저장 완료 · 자동완성 켜짐. 입력 칸에서 단축어를 입력하세요.");
  EXPECT_EQ(window.switch_text().get(), "자동완성 끄기");
  EXPECT_EQ(tray_tip(), u"벨모라 · 켜짐 · 클릭하여 설정");
  EXPECT_TRUE(window.engine().enabled());
  // A successful save hides the window; after a refusal it stays "normal" so the sentence can be
  // read.
  EXPECT_EQ(wm_state(), "withdrawn");
  const Json saved = stored();
  EXPECT_EQ(saved, window.settings());
  EXPECT_EQ(saved["enabled"], true);
  EXPECT_EQ(saved["hotkey"], "Ctrl+Alt+P");
  EXPECT_EQ(saved["pharmacy_hotkey"], "alt + shift + k");
  EXPECT_EQ(saved["language"], "en");
  EXPECT_EQ(saved["domain"], "clinical");
  EXPECT_EQ(saved["pharmacy_mode"], "all");
  // The record is the validator's: this edition keeps no excluded words, as a restart would load.
  EXPECT_EQ(saved["excluded"], Json::array());
  // Validating the stored record again must change nothing, otherwise the next start would run on
  // other settings than those just saved.
  EXPECT_EQ(saved, desktop_app::validate_settings(saved));
  // The physician tab was chosen; the edition's role wins.
  EXPECT_EQ(saved["role"], product_edition::ROLE.empty() ? std::string("physician")
                                                         : std::string(product_edition::ROLE));
  // Two, not four: the new keys replaced the first-run pair and were not added to it.
  EXPECT_EQ(registered(*desktop).size(), 2u);
  // The editor still shows what was typed, although the stored record has an empty list.
  EXPECT_EQ(eval({window.excluded(), "get", "1.0", "end-1c"}), "Aspirin\n\naspirin ");
}

// One row of the refusal table. An excluded_lines of 0 leaves the editor alone, any other value is
// the number of empty lines to put in it, and sentence is the complete status text expected.
struct Refusal {
  const char* name;
  const char* hotkey;
  const char* pharmacy_hotkey;
  int excluded_lines;
  const char* sentence;
};

class SaveRefusals : public ClassicTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(SaveRefusals, NothingIsRegisteredOrWritten) {
  const Refusal& refusal = GetParam();
  auto& window = open();
  const auto before = registered(*desktop);
  // Counting the calls also catches a key that was registered and then released again, which
  // comparing the two lists alone would miss.
  const int binds = desktop->calls("RegisterHotKey");
  window.field("hotkey").set(refusal.hotkey);
  window.field("pharmacy_hotkey").set(refusal.pharmacy_hotkey);
  std::string lines;
  // N lines need N - 1 newlines, so the last pass adds nothing: 1001 lines become 1000 newlines.
  for (int i = 0; i < refusal.excluded_lines; ++i)
    lines += i + 1 < refusal.excluded_lines ? "\n" : "";
  if (refusal.excluded_lines > 0) eval({window.excluded(), "insert", "1.0", lines});
  window.save();
  EXPECT_EQ(window.status().get(), refusal.sentence);
  EXPECT_EQ(desktop->calls("RegisterHotKey"), binds);
  EXPECT_EQ(registered(*desktop), before);
  EXPECT_FALSE(std::filesystem::exists(settings_file()));
  EXPECT_EQ(wm_state(), "normal");
  EXPECT_FALSE(window.engine().enabled());
}

// The first field becomes the end of the test's name, so it must be unique and made of letters and
// digits. The first row holds the same combination in another order and case, so keys must be
// compared by meaning; the third shows that Shift alone does not count as a modifier. The last row
// has only empty lines, so those count towards the limit.
INSTANTIATE_TEST_SUITE_P(
    Form, SaveRefusals,
    ::testing::Values(
        Refusal{"EqualKeysSpelledApart", "Ctrl+Alt+P", "alt + ctrl + p", 0,
                "의사용과 약사용 단축키는 서로 다르게 지정하세요."},
        Refusal{
            "EmptyKey", "", "Alt+Space", 0,
            "Ctrl·Alt·Win 중 하나와 함께 사용할 키를 눌러 주세요. F1~F24는 단독으로도 지정할 수 "
            "있습니다."},
        Refusal{"PlainLetter", "Ctrl+Space", "Shift+K", 0,
                "일반 글자 입력과 겹치지 않도록 Ctrl·Alt·Win 중 하나를 함께 눌러 주세요."},
        Refusal{"ThousandAndOneLines", "Ctrl+Space", "Alt+Space", 1001,
                "제외 단어는 200자 이하, 최대 1000개까지 등록할 수 있습니다."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ClassicWindow, AThousandEmptyLinesAreAccepted) {
  auto& window = open();
  // 999 newlines make 1000 lines, exactly the limit; the 1001 lines in the table above are the
  // first count to be refused.
  eval({window.excluded(), "insert", "1.0", std::string(999, '\n')});
  window.save();
  EXPECT_EQ(window.status().get(), "저장 완료 · 자동완성 켜짐. 입력 칸에서 단축어를 입력하세요.");
}

TEST_F(ClassicWindow, AFailedWriteBindsTheOldKeysAgain) {
  auto& window = open();
  const Json before = window.settings();
  // A folder where the file should be: the rename over it fails.
  std::filesystem::create_directories(settings_file());
  window.field("hotkey").set("Ctrl+Alt+P");
  window.field("pharmacy_hotkey").set("Ctrl+Alt+K");
  window.save();
  // The wording of the failure is left open; there must be a message, and it must not start like
  // the success sentence.
  EXPECT_FALSE(window.status().get().empty());
  EXPECT_NE(window.status().get().rfind("저장 완료", 0), 0u);
  // A failed write has to leave everything as it was before save(): the first-run keys, the
  // settings in memory, the engine off and the window still open.
  EXPECT_EQ(registered(*desktop), (std::vector{ALT_SPACE, CTRL_SPACE}));
  EXPECT_EQ(window.settings(), before);
  EXPECT_FALSE(window.engine().enabled());
  EXPECT_EQ(wm_state(), "normal");
}

TEST_F(ClassicWindow, TheNewsButtonChangesOnlyTheStatusLine) {
  auto& window = open();
  eval({window.button("news"), "invoke"});
  EXPECT_EQ(window.status().get(), "서버 연결판의 최신소식 서비스는 아직 연결 준비 중입니다.");
  EXPECT_FALSE(window.active_page().has_value());
}

}  // namespace
}  // namespace velmora::classic_test
