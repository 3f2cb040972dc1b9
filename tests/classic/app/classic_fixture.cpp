/*
 * Runs the real window against a simulated Windows desktop and records what it would have shown or
 * started. The constructor installs the desktop as the Win32 API, then open() builds the App with
 * recorders in every option the test left empty. Tests call open() before the helpers that use the
 * interpreter, since those go straight through app. Input helpers act on the desktop, and the
 * window reacts once its loop runs.
 */
#include "tests/classic/app/classic_fixture.h"

#include <cstdlib>

#include "foundation/json_file.h"
#include "settings/desktop_settings.h"
#include "updates/ui/desktop_updates.h"
#include "windows/win32/constants.h"

namespace velmora::classic_test {

ClassicTest::ClassicTest() : desktop(std::make_shared<win32::SimDesktop>()) {
  win32::set_api(desktop);
}

// Members are destroyed in reverse order, which would remove the folder and the recorders before
// the app. Resetting it first keeps everything its callbacks write to alive until the window is
// gone.
ClassicTest::~ClassicTest() {
  app.reset();
}

void ClassicTest::write_settings(const Json& record) const {
  desktop_app::write_settings(record, settings_file());
}

Json ClassicTest::stored() const {
  return Json::parse(velmora::testing::read_file(settings_file()));
}

desktop_app::App& ClassicTest::open(desktop_app::App::Options options) {
  options.settings_path = settings_file();
  if (!options.message_box)
    options.message_box = [this](const std::string& kind, const std::string& title,
                                 const std::string& text) {
      boxes.push_back({kind, title, text});
      // Any question put through the box is thereby answered with no.
      return false;
    };
  // A checker whose check finds nothing: no network from the tests.
  if (!options.make_updates)
    options.make_updates = [this](desktop_app::App& window) {
      desktop_updates::Services services;
      services.check = [this] {
        ++update_checks;
        return std::pair<std::optional<Json>, std::string>{std::nullopt, ""};
      };
      return std::make_unique<desktop_updates::Updates>(window, services);
    };
  if (!options.phrase_editor)
    options.phrase_editor = [this](desktop_app::App&) { ++phrase_editor_opened; };
  if (!options.pharmacy_page)
    options.pharmacy_page = [this](desktop_app::App& window, const std::string& content,
                                   const std::string& section) {
      pharmacy_sections.push_back(section);
      window.interp().eval({"ttk::label", content + ".probe", "-text", "약국 업무"});
      window.interp().eval({"pack", content + ".probe"});
    };
  app = std::make_unique<desktop_app::App>(std::move(options));
  app->interp().set_error_report([this](const std::string& text) { reports.push_back(text); });
  // Handles the pending Tk events, so tests start from a window that is already laid out.
  app->interp().update();
  return *app;
}

void ClassicTest::run(std::chrono::milliseconds duration) {
  app->interp().run_for(duration);
}

bool ClassicTest::run_until(const std::function<bool()>& predicate,
                            std::chrono::milliseconds timeout) {
  return app->interp().run_until(predicate, timeout);
}

std::string ClassicTest::eval(const classic_tk::Args& words) {
  return app->interp().eval(words);
}

std::string ClassicTest::wm_state() {
  return eval({"wm", "state", "."});
}

std::u16string ClassicTest::tray_tip() {
  const auto icons = desktop->tray_icons();
  // The marker tells a missing icon from an icon with an empty tip.
  return icons.empty() ? u"<none>" : std::u16string(icons.back().szTip);
}

void ClassicTest::press_hotkey(int modifier, int key) {
  desktop->key_down(modifier);
  desktop->press(key);
  desktop->key_up(modifier);
}

void ClassicTest::click_tray() {
  const auto icons = desktop->tray_icons();
  // A failed assertion leaves only this helper; the calling test runs on with the failure
  // recorded.
  ASSERT_FALSE(icons.empty());
  desktop->click_tray(icons.back().hWnd, icons.back().uID, win32::WM_LBUTTONUP);
}

std::filesystem::path ClassicTest::pictures() {
  const char* folder = std::getenv("VELMORA_PICTURES");
  return folder != nullptr ? std::filesystem::path(folder)
                           : std::filesystem::temp_directory_path() / "velmora-classic";
}

}  // namespace velmora::classic_test
