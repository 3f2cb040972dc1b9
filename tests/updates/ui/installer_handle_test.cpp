// The update installer's process handle is closed however the hand-over ends.
#include <gtest/gtest.h>

#include "tests/updates/ui/updates_ui_fixture.h"
#include "window/desktop_modern_settings_page.h"
#include "windows/win32/api.h"
#include "windows/win32/sim/sim_desktop.h"
#include "windows/win32/wide.h"

namespace velmora::testing {
namespace {

namespace fs = std::filesystem;

// Each value is one way for the wait on the helper to end. A new way needs a value here, a case in
// the switch and an entry in the suite's list.
enum class End { helper_ended, deadline, unsaved_at_ready, proceed, checker_gone };

class InstallerHandle : public UpdatesTest, public ::testing::WithParamInterface<End> {
 protected:
  // previous_api is initialized before the body replaces the api, so it holds the one to restore.
  InstallerHandle() : previous_api(win32::api_ptr()), desk(std::make_shared<win32::SimDesktop>()) {
    win32::set_api(desk);
    services.close_process = {};  // the program's own
    // A real child on the simulated desktop: its handle is the one to close.
    services.start_installer = [this](const fs::path& path) {
      started.push_back(path);
      const std::u16string program = u"/bin/true";
      win32::PROCESS_INFORMATION information{};
      EXPECT_TRUE(win32::api().CreateProcessW(
          program.c_str(), win32::command_line({program}).c_str(), 0, nullptr, &information));
      // The thread handle is closed at once, so the process handle is the only one left over and
      // the count rises by exactly one.
      win32::api().CloseHandle(information.hThread);
      // From here the process handle belongs to the checker; nothing in the fixture closes it.
      return update_service::Started{information.hProcess, path.parent_path() / "ready"};
    };
  }
  ~InstallerHandle() override { win32::set_api(previous_api); }

  std::shared_ptr<win32::Api> previous_api;
  std::shared_ptr<win32::SimDesktop> desk;
};

TEST_P(InstallerHandle, IsClosedWhenTheHandOverEnds) {
  find_release();
  // Counting from this baseline keeps handles opened earlier out of the result.
  const std::size_t before = desk->open_kernel_handles();
  ok_answers.push_back(true);
  updates->action();
  deliver();
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(desk->open_kernel_handles(), before + 1);
  ASSERT_TRUE(timers.fire(100));  // still waiting: the handle stays open
  EXPECT_EQ(desk->open_kernel_handles(), before + 1);

  switch (GetParam()) {
    case End::helper_ended:
      ended = true;
      break;
    case End::deadline:
      // One second beyond the 30 second limit, so the next tick gives up.
      now += std::chrono::seconds(31);
      break;
    case End::unsaved_at_ready:
      window->settings_page()->clean["edited"] = true;
      write_file(manifest.parent_path() / "ready", "ready");
      break;
    case End::proceed:
      write_file(manifest.parent_path() / "ready", "ready");
      break;
    case End::checker_gone:
      // The armed poll outlives the checker, so the fire below still succeeds. The handle count is
      // read only after that tick.
      updates.reset();
      break;
  }
  ASSERT_TRUE(timers.fire(100));
  EXPECT_EQ(timers.count(100), 0);
  EXPECT_EQ(desk->open_kernel_handles(), before);
  // Closing the program is right for proceed alone; the other four ends must leave it running.
  EXPECT_EQ(controller->closed(), GetParam() == End::proceed);
}

INSTANTIATE_TEST_SUITE_P(EveryEnd, InstallerHandle,
                         ::testing::Values(End::helper_ended, End::deadline, End::unsaved_at_ready,
                                           End::proceed, End::checker_gone));

}  // namespace
}  // namespace velmora::testing
