// The program update end to end: the check over loopback HTTPS, the
// confirmation, the download with progress, the hand-over to the real
// velmora-updater, which waits for this program's mutex, runs the installer
// and starts the program again.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <set>
#include <thread>

#include "foundation/release_info.h"
#include "tests/updates/release_host.h"
#include "tests/updates/ui/updates_ui_fixture.h"
#include "tests/updates/update_fixture.h"
#include "updates/update_service.h"
#include "windows/win32/api.h"
#include "windows/win32/sim/sim_desktop.h"
#include "windows/win32/wide.h"

namespace velmora::testing {
namespace {

namespace fs = std::filesystem;

// The owner's execute bit is needed because these scripts are started as real POSIX processes.
void executable(const fs::path& path, const std::string& script) {
  write_file(path, script);
  fs::permissions(path, fs::perms::owner_all);
}

// Calls done repeatedly, so it may also drive the work it waits for, as the timer loop below does.
// The last call after the loop counts a condition that came true during the final sleep.
bool wait_for(const std::function<bool()>& done, std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done() && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return done();
}

// Builds an installed program on disk around the real updater, then points both the simulated
// registry and the environment at it. Child processes inherit the environment variables.
class ProgramUpdate : public UpdatesTest {
 protected:
  ProgramUpdate() : previous_api(win32::api_ptr()), desk(std::make_shared<win32::SimDesktop>()) {
    win32::set_api(desk);
    ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    // The space in the name makes the /DIR check below meaningful: the path must reach the
    // installer as one argument.
    install = folder / "Install Folder";
    fs::create_directories(install / "updater");
    fs::copy_file(VELMORA_UPDATER_BINARY, install / "updater" / "VelmoraUpdater.exe");
    // The script writes to a relative path, so the file appears in the install folder only if the
    // program is restarted with that folder as its working directory.
    executable(install / "Velmora.exe", "#!/bin/sh\necho \"$PWD\" > started\n");
    desk->set_registry_value(win32::HKEY_CURRENT_USER,
                             u"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" +
                                 win32::widen(release_info::APP_ID) + u"_is1",
                             u"InstallLocation", win32::widen(install.string()));
    ::setenv("VELMORA_TEST_INSTALL_LOCATION", install.c_str(), 1);
    ::setenv("VELMORA_TEST_APP_ID", std::string(release_info::APP_ID).c_str(), 1);
  }
  ~ProgramUpdate() override {
    ::unsetenv("VELMORA_TEST_INSTALL_LOCATION");
    ::unsetenv("VELMORA_TEST_APP_ID");
    // Later tests in the same process need the earlier api back.
    win32::set_api(previous_api);
  }

  std::shared_ptr<win32::Api> previous_api;
  std::shared_ptr<win32::SimDesktop> desk;
  TempDir runtime;
  fs::path install;
};

TEST_F(ProgramUpdate, CheckConfirmDownloadHandOverInstallAndRestart) {
  // Everything about one version meets in this folder: the manifest, the installer, and the ready
  // and proceed files.
  const fs::path versions = update_service::update_dir() / "1.0.7";
  // The installer is a shell script that records each argument on its own line and exits with 0,
  // so the updater treats the installation as successful.
  const std::string script = "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" +
                             (versions / "installer-args").string() + "'\nexit 0\n";
  const std::string manifest_bytes = signed_update(update_payload("1.0.7", script));
  ReleaseHost host;
  host.put(std::string(release_info::UPDATE_URL), manifest_bytes);
  // The bytes served here must be the same script that went into the signed payload, or the
  // download would not match its manifest.
  host.put(update_service::release_url("1.0.7"), script);

  // Only what a development build cannot have: it runs as the installed program.
  services.check = {};
  // An empty function selects the program's own implementation, so the download really goes
  // through the loopback host.
  services.download = {};
  services.installed_directory = {};
  services.process_ended = {};
  services.close_process = {};
  services.monotonic = {};
  services.executable = [this] { return install / "Velmora.exe"; };
  // The options carry packaged and the path explicitly, since the test binary itself is neither
  // packaged nor in the install folder.
  services.start_installer = [this](const fs::path& manifest) {
    update_service::StartOptions options;
    options.packaged = true;
    options.executable = install / "Velmora.exe";
    return update_service::start_installer(manifest, options);
  };
  make();
  ASSERT_TRUE(timers.fire(4000));
  deliver();
  ASSERT_TRUE(updates->release()) << hint();
  EXPECT_EQ(text(), "새 버전 v1.0.7 · 업데이트");

  // This program's single-instance mutex, released once it has closed.
  win32::HANDLE running = win32::api().CreateMutexW(nullptr, 0, u"Local\\VelmoraPharmacist");
  ASSERT_NE(running, nullptr);
  ok_answers.push_back(true);
  updates->action();
  // Collects the button texts seen between ticks. A set is enough, because only their appearance
  // is checked and not their order.
  std::set<std::string> texts;
  ASSERT_TRUE(wait_for(
      [&] {
        // Both timers are fired by hand in each round: 200 ms for the percentage, 100 ms for the
        // delivery and then the wait for ready.
        timers.fire(200);
        timers.fire(100);
        texts.insert(text());
        return controller->closed() || (!updates->busy() && timers.size() == 0);
      },
      std::chrono::seconds(30)))
      << text();
  ASSERT_TRUE(controller->closed()) << text() << " " << (boxes.empty() ? "" : boxes.back().text);
  EXPECT_TRUE(texts.count("설치 준비 중…"));
  EXPECT_TRUE(std::any_of(texts.begin(), texts.end(),
                          [](const std::string& t) { return t.rfind("다운로드 ", 0) == 0; }));
  // The manifest is stored byte for byte, which keeps its signature valid for whoever reads it
  // next.
  EXPECT_EQ(read_file(versions / "update.json"), manifest_bytes);
  EXPECT_EQ(read_file(versions / "ready"), "ready");
  EXPECT_EQ(read_file(versions / "proceed"), "install");
  // Windows runs an .exe without an execute bit; the simulated desktop
  // starts processes through POSIX, which needs one.
  fs::permissions(versions / "Velmora-Pharmacist-Setup-1.0.7.exe", fs::perms::owner_exec,
                  fs::perm_options::add);
  // The updater waits for the program to be gone before it installs.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // proceed is already written, yet the installer has not run: the held mutex alone keeps the
  // updater waiting.
  EXPECT_FALSE(fs::exists(versions / "installer-args"));
  // Closing the only handle removes the mutex, and the updater goes on to install.
  win32::api().CloseHandle(running);

  // The restart comes after the installer has finished, so waiting for this file also covers the
  // installer's arguments read below.
  ASSERT_TRUE(wait_for([&] { return fs::exists(install / "started"); }, std::chrono::seconds(20)));
  EXPECT_EQ(read_file(versions / "installer-args"),
            "/SILENT\n/SUPPRESSMSGBOXES\n/NORESTART\n/SP-\n/DIR=" + install.string() + "\n");
  EXPECT_EQ(read_file(install / "started"), install.string() + "\n");
  // A successful update leaves no result file behind.
  EXPECT_FALSE(fs::exists(versions / "result.json"));
  EXPECT_EQ(boxes.size(), 1u);  // the confirmation only
}

}  // namespace
}  // namespace velmora::testing
