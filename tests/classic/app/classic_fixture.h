#pragma once
// The classic window on the simulated desktop under a virtual X display:
// its own Native, engine and message pump, a settings file in a temporary
// folder, message boxes recorded instead of shown.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "classic/desktop_app.h"
#include "foundation/json.h"
#include "tests/support/sandbox.h"
#include "windows/win32/sim/sim_desktop.h"

namespace velmora::classic_test {

class ClassicTest : public ::testing::Test {
 protected:
  ClassicTest();
  ~ClassicTest() override;

  std::filesystem::path settings_file() const { return folder_.path() / "desktop-settings.json"; }
  void write_settings(const Json& record) const;
  Json stored() const;
  // Builds the window with the fixture's settings file and recorders.
  desktop_app::App& open(desktop_app::App::Options options = {});
  // Runs the Tk loop for a while / until the predicate holds.
  void run(std::chrono::milliseconds duration);
  bool run_until(const std::function<bool()>& predicate,
                 std::chrono::milliseconds timeout = std::chrono::seconds(3));
  std::string eval(const classic_tk::Args& words);
  std::string wm_state();
  std::u16string tray_tip();
  void press_hotkey(int modifier, int key);
  void click_tray();
  // Where the window's pictures go (the build folder).
  static std::filesystem::path pictures();

  std::shared_ptr<win32::SimDesktop> desktop;
  std::unique_ptr<desktop_app::App> app;
  std::vector<std::string> reports;  // Tk handler failures
  struct Box {
    std::string kind, title, text;
  };
  std::vector<Box> boxes;
  int phrase_editor_opened = 0;
  std::atomic<int> update_checks{0};
  std::vector<std::string> pharmacy_sections;

 private:
  velmora::testing::TempDir folder_;
};

}  // namespace velmora::classic_test
