// The waits of the update installer, in process with short timings.
#include <gtest/gtest.h>

#include "foundation/errors.h"
#include "foundation/release_info.h"
#include "tests/support/sandbox.h"
#include "tests/updates/update_fixture.h"
#include "updater/updater_runner.h"
#include "windows/win32/api.h"
#include "windows/win32/constants.h"
#include "windows/win32/sim/sim_desktop.h"
#include "windows/win32/wide.h"

namespace velmora::updater_runner {
namespace {

namespace fs = std::filesystem;

// Sets up a simulated Windows desktop with an install folder registered for the program, and an
// update folder holding an installer script and its signed record. Each test then decides which of
// the things run waits for are present. The short timings keep a wait that is meant to expire to
// 300 ms.
class RunnerWaits : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    win32::set_api(desk);
    fs::create_directories(install);
    fs::create_directories(folder);
    // Registers the same install path that the tests later pass to run.
    desk->set_registry_value(win32::HKEY_CURRENT_USER,
                             u"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" +
                                 win32::widen(release_info::APP_ID) + u"_is1",
                             u"InstallLocation", win32::widen(install.string()));
    // One string serves as both the installer's content and the input to the signed record, so the
    // two cannot drift apart.
    const std::string script = "#!/bin/sh\nexit 0\n";
    testing::write_file(folder / "Velmora-Pharmacist-Setup-1.0.7.exe", script);
    testing::write_file(folder / "update.json",
                        testing::signed_update(testing::update_payload("1.0.7", script)));
    timing.proceed_wait = std::chrono::milliseconds(300);
    timing.proceed_pause = std::chrono::milliseconds(10);
    timing.exit_wait = std::chrono::milliseconds(300);
    timing.exit_pause = std::chrono::milliseconds(10);
  }
  // Gives the message of a timeout, or an empty string when run finishes. Any other exception
  // passes through and fails the test.
  std::string failure() {
    try {
      run(folder / "update.json", install, timing);
    } catch (const TimeoutError& error) {
      return error.what();
    }
    return "";
  }

  testing::TempDir dir, runtime;
  std::shared_ptr<win32::SimDesktop> desk = std::make_shared<win32::SimDesktop>();
  fs::path install = dir / "install", folder = dir / "updates" / "1.0.7";
  Timing timing;
};

TEST_F(RunnerWaits, NoProceedCancelsAndReleasesTheMutex) {
  EXPECT_EQ(failure(), "업데이트가 취소되었습니다. 기존 프로그램은 그대로 유지됩니다.");
  // The ready file shows that run got as far as announcing itself before it gave up waiting for
  // proceed.
  EXPECT_EQ(testing::read_file(folder / "ready"), "ready");
  // A null handle means no mutex of this name is left, so the cancelled run has let go of it.
  win32::HANDLE probe = desk->OpenMutexW(1048576, 0, UPDATE_MUTEX);
  EXPECT_EQ(probe, nullptr);
}

TEST_F(RunnerWaits, EitherRunningMutexIsWaitedOut) {
  // With proceed already there the first wait ends at once, and the timeout must come from the
  // wait for the program to exit.
  testing::write_file(folder / "proceed", "install");
  // Each mutex is held alone and closed before the next round, so a run that watched only one of
  // them would fail.
  for (const char16_t* name : RUNNING_MUTEXES) {
    win32::HANDLE held = desk->CreateMutexW(nullptr, 0, name);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(failure(),
              "프로그램 종료를 기다리다 중단했습니다. 기존 프로그램은 그대로 유지됩니다.");
    desk->CloseHandle(held);
  }
}

// The installer ran, but its exit code could not be read: that is no
// success, and the program is not started again.
TEST_F(RunnerWaits, AnUnreadableInstallerExitCodeIsAFailureOfItsOwn) {
  // The installer exits with 0 and the program could be started: only the query fails.
  testing::write_file(install / "Velmora.exe", "#!/bin/sh\nexit 0\n");
  for (const fs::path& program :
       {folder / "Velmora-Pharmacist-Setup-1.0.7.exe", install / "Velmora.exe"})
    fs::permissions(program, fs::perms::owner_all);
  testing::write_file(folder / "proceed", "install");
  // The failure is injected at the query, so the installer itself has already been started.
  desk->fail_next("GetExitCodeProcess", win32::ERROR_ACCESS_DENIED);
  try {
    run(folder / "update.json", install, timing);
    ADD_FAILURE() << "run succeeded";
  } catch (const OsError& error) {
    EXPECT_STREQ(error.what(), "Access is denied.");
    EXPECT_EQ(error.errno_value(), 5);
  }
  // One process start is the installer's; a second would mean the program had been launched again.
  EXPECT_EQ(desk->calls("CreateProcessW"), 1);
  EXPECT_EQ(desk->open_kernel_handles(), 0u);

  desk->fail_next("GetExitCodeProcess", win32::ERROR_INVALID_HANDLE);
  // The same kind of failure through the outer entry point, which turns the exception into exit
  // code 1, a result file and a message box.
  EXPECT_EQ(main_entry({(folder / "update.json").string(), install.string()}, timing), 1);
  EXPECT_EQ(testing::read_file(folder / "result.json"),
            "{\"ok\": false, \"error\": \"The handle is invalid.\"}");
  // The count carries on from the first run, so 2 means one installer start in each.
  EXPECT_EQ(desk->calls("CreateProcessW"), 2);
  ASSERT_EQ(desk->message_boxes().size(), 1u);
  EXPECT_EQ(desk->message_boxes()[0].text,
            u"The handle is invalid.\n벨모라를 다시 실행한 뒤 재시도하세요.");
}

TEST_F(RunnerWaits, TheProgramsUserModelIdIsSetBeforeTheArgumentsAreRead) {
  // An empty argument list is rejected with 2, yet the call is still counted once, so it must come
  // before the argument check.
  EXPECT_EQ(main_entry({}, timing), 2);
  EXPECT_EQ(desk->calls("SetCurrentProcessExplicitAppUserModelID"), 1);
  EXPECT_EQ(std::u16string(APP_USER_MODEL_ID), u"Velmora.Velmora");
}

}  // namespace
}  // namespace velmora::updater_runner
