// The real velmora-updater binary, started as the main program starts it.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "foundation/release_info.h"
#include "foundation/secure_store.h"
#include "tests/support/sandbox.h"
#include "tests/updates/update_fixture.h"
#include "updater/updater_runner.h"
#include "windows/win32/api.h"

// posix_spawn passes this on, so the variables set in SetUp reach the updater process too.
extern char** environ;

namespace velmora {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::write_file;

void executable(const fs::path& path, const std::string& script) {
  write_file(path, script);
  fs::permissions(path, fs::perms::owner_all);
}

class UpdaterProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    // The space in the name shows that the path reaches the installer as one argument and is not
    // split on the way.
    install = dir / "Install Folder";
    folder = dir / "updates" / "1.0.7";
    fs::create_directories(install);
    fs::create_directories(folder);
    // The script writes its working directory to a relative path, so started turns up in install
    // only if the updater starts the program with that folder as its current one.
    executable(install / "Velmora.exe", "#!/bin/sh\necho \"$PWD\" > started\n");
    ::setenv("VELMORA_TEST_INSTALL_LOCATION", install.c_str(), 1);
    ::setenv("VELMORA_TEST_APP_ID", std::string(release_info::APP_ID).c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("VELMORA_TEST_INSTALL_LOCATION");
    ::unsetenv("VELMORA_TEST_APP_ID");
  }
  // An installer script that records its arguments and exits with code.
  void publish(int code) {
    const std::string script = "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" +
                               (folder / "installer-args").string() + "'\nexit " +
                               std::to_string(code) + "\n";
    executable(folder / "Velmora-Pharmacist-Setup-1.0.7.exe", script);
    // Manifest and installer come from the same script text, so publishing again with another code
    // replaces both and they still match.
    write_file(folder / "update.json",
               testing::signed_update(testing::update_payload("1.0.7", script)));
  }
  // Blocks until the updater exits, so whatever a run needs, the proceed file included, must be in
  // place before the call.
  int start(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), VELMORA_UPDATER_BINARY);
    // These pointers lead into the strings of arguments, so that vector must not change once the
    // loop below has filled argv.
    std::vector<char*> argv;
    for (auto& a : arguments)
      argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    EXPECT_EQ(::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // An updater ended by a signal gives -1, which no exit code from 0 to 255 can equal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  int start() { return start({(folder / "update.json").string(), install.string()}); }
  std::string result() { return read_file(folder / "result.json"); }

  testing::TempDir dir, runtime;
  fs::path install, folder;
};

TEST_F(UpdaterProgram, InstallsAndRestartsTheProgram) {
  publish(0);
  write_file(folder / "proceed", "install");
  EXPECT_EQ(start(), 0);
  EXPECT_EQ(read_file(folder / "ready"), "ready");
  EXPECT_EQ(read_file(folder / "installer-args"),
            "/SILENT\n/SUPPRESSMSGBOXES\n/NORESTART\n/SP-\n/DIR=" + install.string() + "\n");
  EXPECT_FALSE(fs::exists(folder / "result.json"));
  for (int i = 0; i < 200 && !fs::exists(install / "started"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  EXPECT_EQ(read_file(install / "started"), install.string() + "\n");
}

// Installer and manifest are in order here, so only the argument count is wrong. That gives code
// 2, while the failures in the next test give 1.
TEST_F(UpdaterProgram, WrongArgumentCountsWriteNothing) {
  publish(0);
  EXPECT_EQ(start({}), 2);
  EXPECT_EQ(start({(folder / "update.json").string()}), 2);
  EXPECT_EQ(start({(folder / "update.json").string(), install.string(), "x"}), 2);
  EXPECT_FALSE(fs::exists(folder / "result.json"));
  EXPECT_FALSE(fs::exists(folder / "ready"));
}

// The steps share one folder. Each expects an error text different from the one before, so a
// result.json left by an earlier step cannot satisfy a later one.
TEST_F(UpdaterProgram, FailuresAreReportedInResultJson) {
  publish(2);
  write_file(folder / "proceed", "install");
  EXPECT_EQ(start(), 1);
  EXPECT_EQ(result(),
            "{\"ok\": false, \"error\": \"업데이트 설치가 완료되지 않았습니다. 오류 코드 2\"}");
  EXPECT_FALSE(fs::exists(install / "started"));

  // Another update holds the updating mutex: no ready.
  publish(0);
  // Without this, a ready file from the step above would make the last check of this step fail.
  fs::remove(folder / "ready");
  // The test itself holds the mutex while the updater runs. It has to be closed before the later
  // steps, which expect other errors.
  win32::HANDLE held = win32::api().CreateMutexW(nullptr, 0, updater_runner::UPDATE_MUTEX);
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(start(), 1);
  win32::api().CloseHandle(held);
  EXPECT_EQ(result(), "{\"ok\": false, \"error\": \"다른 업데이트가 진행 중입니다.\"}");
  EXPECT_FALSE(fs::exists(folder / "ready"));

  // Another installation folder than the registered one.
  fs::create_directories(dir / "elsewhere");
  EXPECT_EQ(start({(folder / "update.json").string(), (dir / "elsewhere").string()}), 1);
  EXPECT_EQ(result(), "{\"ok\": false, \"error\": \"업데이트 설치 위치가 올바르지 않습니다.\"}");

  // An installer swapped after the download.
  write_file(folder / "Velmora-Pharmacist-Setup-1.0.7.exe", "#!/bin/sh\nexit 0\n");
  // The new script is shorter than the signed one, so the size already gives it away and the error
  // names the size.
  EXPECT_EQ(start(), 1);
  EXPECT_EQ(result(), "{\"ok\": false, \"error\": \"설치파일 크기가 일치하지 않습니다.\"}");
}

TEST(UpdaterBinary, LinksNoQtAndNoSqlcipher) {
  std::string command = std::string("readelf -d '") + VELMORA_UPDATER_BINARY + "'";
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[4096];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
    output.append(buffer, n);
  EXPECT_EQ(::pclose(pipe), 0);
  // Empty output would pass all the absence checks below, so the listing must first prove that it
  // names some library.
  EXPECT_NE(output.find("NEEDED"), std::string::npos);
  for (const char* library : {"Qt", "sqlcipher", "sqlite"})
    EXPECT_EQ(output.find(library), std::string::npos) << library;
}

}  // namespace
}  // namespace velmora
