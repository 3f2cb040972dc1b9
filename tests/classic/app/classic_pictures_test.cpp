// No text ever becomes Tcl, and pictures of the window and the guide.
#include "classic/desktop_guide.h"
#include "settings/desktop_settings.h"
#include "tests/classic/app/classic_fixture.h"
#include "tests/classic/support/tk_fit.h"
#include "tests/classic/support/tk_picture.h"

namespace velmora::classic_test {
namespace {

using ClassicSafety = ClassicTest;

// Feeds the window strings that carry Tcl syntax and checks they come back as plain text, then
// pictures the window, guide and notice, and measures whether each page fits. In each test open()
// builds the window, Tk commands or window methods change it, and interp().update() lets Tk finish
// its layout before anything is pictured or measured. Each string here holds a character Tcl
// treats specially: a bracket, brace, quote, dollar sign or backslash.
const std::vector<std::string> HOSTILE = {"[exit]", "{", "\"", "$x", "[set x 1]", "}{ \\"};

TEST_F(ClassicSafety, TextsFromFieldsAndSettingsAreNeverRunAsTcl) {
  auto& window = open();
  bool exited = false;
  // Takes the place of Tcl's own exit command, so a substituted "[exit]" sets the flag and fails
  // the test instead of ending the test process.
  window.interp().define("::exit", [&](const classic_tk::Args&) {
    exited = true;
    return classic_tk::Reply();
  });
  for (const std::string& text : HOSTILE) {
    for (const char* key :
         {"specialty", "language", "hotkey", "pharmacy_hotkey", "pharmacy_language"}) {
      window.field(key).set(text);
      EXPECT_EQ(window.field(key).get(), text);
    }
    for (const auto& editor : window.excluded_widgets()) {
      eval({editor, "delete", "1.0", "end"});
      // The text goes in twice with a newline between, so a line break beside the special
      // characters is covered as well.
      eval({editor, "insert", "1.0", text + "\n" + text});
    }
    window.interp().update();
    // A Tk text widget keeps a newline after its last character; reading to end-1c leaves it out,
    // so the comparison can be exact.
    for (const auto& editor : window.excluded_widgets())
      EXPECT_EQ(eval({editor, "get", "1.0", "end-1c"}), text + "\n" + text);
    window.save();  // refused: the form's values are no settings
    EXPECT_FALSE(window.status().get().empty());
    window.show_update_text(text);
    window.show_update_hint(text);
    window.show_status(text);
    EXPECT_EQ(window.update_text().get(), text);
    // Settings texts reach the guide's labels as they are.
    Json record = window.settings();
    record["hotkey"] = text;
    record["pharmacy_hotkey"] = text;
    // adopt_settings() takes the record directly, which gets these values to the guide even though
    // save() has just refused them.
    window.adopt_settings(record);
    window.open_guide();
    EXPECT_NE(eval({window.quick_guide()->steps(), "cget", "-text"}).find(text), std::string::npos);
    window.go_back();
    // The text is part of both the page's key and its title, so either one would show up if it
    // were pasted into a script.
    window.navigate("probe" + text, text, [&](const std::string&) {});
    window.go_back();
  }
  EXPECT_FALSE(exited);
  // Had "[set x 1]" been run at global level it would have left ::x behind; the flag above covers
  // only "[exit]".
  EXPECT_EQ(window.interp().try_eval({"info", "exists", "::x"}).value, "0");
}

TEST_F(ClassicSafety, PicturesOfTheWindowAndTheGuide) {
  Json record = desktop_app::DEFAULTS();
  record["role"] = "physician";
  write_settings(record);
  auto& window = open();
  window.show_status("의사용 자동완성 켜짐 · 화살표로 고른 뒤 Enter · Esc 취소");
  eval({window.mode_tabs(), "select", window.doctor_page()});
  eval({window.excluded(), "insert", "1.0", "아스피린\n타이레놀"});
  window.interp().update();
  save_picture(window.interp(), ".", pictures() / "classic-physician.png");
  eval({window.mode_tabs(), "select", window.pharmacy_page()});
  window.interp().update();
  save_picture(window.interp(), ".", pictures() / "classic-pharmacist.png");
  window.open_guide();
  window.interp().update();
  save_picture(window.interp(), ".", pictures() / "classic-guide.png");
  window.quick_guide()->show(2);
  window.interp().update();
  save_picture(window.interp(), ".", pictures() / "classic-guide-3.png");
  window.invoke();
  window.interp().update();
  // Stops the test here when no notice came up, because back() on an empty list is undefined.
  ASSERT_FALSE(window.notices().empty());
  save_picture(window.interp(), window.notices().back(), pictures() / "classic-notice.png");
  for (const char* name : {"classic-physician.png", "classic-pharmacist.png", "classic-guide.png",
                           "classic-guide-3.png", "classic-notice.png"})
    EXPECT_GT(std::filesystem::file_size(pictures() / name), 2000u) << name;
}

// The window as the test screen sizes it (1280 x 668 on 1366 x 768): every
// tab, every lesson of the guide, the notice. A cell lists what does not fit.
TEST_F(ClassicSafety, EveryPageFitsTheWindow) {
  auto& window = open();
  std::string failures;
  // Findings are gathered, not asserted one by one, so a single run names every page that does not
  // fit.
  auto cell = [&](const std::string& name, const std::string& toplevel) {
    window.interp().update();
    for (const std::string& finding : fit_findings(window.interp(), toplevel))
      failures += name + ": " + finding + "\n";
  };
  // The findings mean something only at this size, so a window of another size ends the test.
  ASSERT_EQ(eval({"winfo", "width", "."}) + "x" + eval({"winfo", "height", "."}), "1280x668");
  eval({window.mode_tabs(), "select", window.doctor_page()});
  cell("physician tab", ".");
  eval({window.mode_tabs(), "select", window.pharmacy_page()});
  cell("pharmacist tab", ".");
  window.open_guide();
  for (int lesson = 0; lesson < 4; ++lesson) {
    // Lessons count from 0 here but from 1 in the report: show(0) is listed as "guide lesson 1".
    window.quick_guide()->show(lesson);
    cell("guide lesson " + std::to_string(lesson + 1), ".");
  }
  window.close_guide();
  window.invoke();
  ASSERT_FALSE(window.notices().empty());
  cell("notice", window.notices().back());
  EXPECT_TRUE(failures.empty()) << failures;
}

}  // namespace
}  // namespace velmora::classic_test
