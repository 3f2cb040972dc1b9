// The hand-off: a proved runtime copy with its receipt, and the checks before
// anything is copied or started.
#include <gtest/gtest.h>

#include "foundation/errors.h"
#include "foundation/release_info.h"
#include "foundation/secure_store.h"
#include "tests/support/refusal.h"
#include "tests/support/sandbox.h"
#include "tests/updates/update_fixture.h"
#include "updates/cache_maintenance.h"
#include "updates/update_service.h"
#include "windows/win32/api.h"
#include "windows/win32/constants.h"
#include "windows/win32/sim/sim_desktop.h"
#include "windows/win32/wide.h"

namespace velmora::update_service {
namespace {

namespace fs = std::filesystem;
using testing::refusal;
using testing::write_file;

// Three files at three depths and one folder with nothing in it. The tests below count on this:
// the receipt must list three members, and the empty folder must still be made in the copy. The
// program is a shell script that exits with 0, so that a test can really start it.
void make_updater(const fs::path& install) {
  fs::create_directories(install / "updater" / "lib" / "deep");
  fs::create_directories(install / "updater" / "empty");
  write_file(install / "updater" / "VelmoraUpdater.exe", "#!/bin/sh\nexit 0\n");
  write_file(install / "updater" / "lib" / "a.dll", "a");
  write_file(install / "updater" / "lib" / "deep" / "b.dat", "b");
}

TEST(CopyUpdateRuntime, CopiesProvesAndLeavesAReceipt) {
  testing::TempDir install, dest;
  make_updater(install.path());
  fs::path first = copy_update_runtime(install.path(), dest.path());
  fs::path second = copy_update_runtime(install.path(), dest.path());
  // The same source and destination give two different folders, so a second copy does not write
  // over the files of the first.
  EXPECT_NE(first.parent_path(), second.parent_path());
  const fs::path runtime = first.parent_path();
  // rfind with position 0 can match only at the start, so this is a prefix test; the rest of the
  // folder name differs from call to call.
  EXPECT_EQ(runtime.filename().string().rfind("installer-runtime-", 0), 0u);
  EXPECT_EQ(first.filename(), "VelmoraUpdater.exe");
  EXPECT_TRUE(fs::is_directory(runtime / "empty"));
  const std::string receipt = testing::read_file(runtime / ".runtime-files.json");
  Json members = json::parse(receipt);
  // The three are the program, lib/a.dll and lib/deep/b.dat. Folders are not listed, and neither
  // is the receipt itself.
  EXPECT_EQ(members.size(), 3u);
  // A member's key is its path below the runtime folder with forward slashes, and its value is the
  // digest of the file as copied.
  EXPECT_EQ(members["lib/deep/b.dat"], secure_store::digest(runtime / "lib/deep/b.dat"));
  // Beyond the parsed content the text form is fixed too: one line, with a space after the comma
  // between members.
  EXPECT_EQ(receipt.find('\n'), std::string::npos);
  EXPECT_NE(receipt.find("\", \""), std::string::npos);
  // The pruning accepts exactly what the hand-off wrote.
  EXPECT_TRUE(cache_maintenance::prune_runtime(
      runtime, cache_maintenance::modified_seconds(runtime / ".runtime-files.json") + 2592000));
}

TEST(CopyUpdateRuntime, LinksAndMissingProgramAreRefusedBeforeAnyFolder) {
  testing::TempDir install, dest, outside;
  make_updater(install.path());
  write_file(outside / "secret", "s");
  // The link lies two folders down, so a check of the top level alone would let it through.
  fs::create_symlink(outside / "secret", install / "updater" / "lib" / "deep" / "link");
  EXPECT_EQ(refusal([&] { copy_update_runtime(install.path(), dest.path()); }),
            "업데이트 설치 구성요소 경로가 올바르지 않습니다.");
  // Nothing at all in the destination shows that the whole tree is walked before the first folder
  // is made.
  EXPECT_TRUE(fs::is_empty(dest.path()));

  // Here the updater folder exists but holds no program, which has its own sentence asking the
  // user to repair the installation.
  testing::TempDir bare;
  fs::create_directories(bare / "updater");
  EXPECT_EQ(refusal([&] { copy_update_runtime(bare.path(), dest.path()); }),
            "업데이트 설치 구성요소가 없습니다. 설치파일로 복구하세요.");

  // The updater folder itself a link.
  testing::TempDir linked;
  // The tree behind the link is complete and has no links of its own, so the only thing left to
  // refuse is the updater folder being a link.
  make_updater(outside.path());
  fs::create_directory_symlink(outside / "updater", linked / "updater");
  EXPECT_EQ(refusal([&] { copy_update_runtime(linked.path(), dest.path()); }),
            "업데이트 설치 구성요소 경로가 올바르지 않습니다.");
  // All three refused calls share this destination, so it also covers the call without a program.
  EXPECT_TRUE(fs::is_empty(dest.path()));
}

TEST(CopyUpdateRuntime, FileSwappedForALinkDuringTheCopyIsRefused) {
  testing::TempDir install, dest, outside;
  make_updater(install.path());
  write_file(outside / "secret", "s");
  // The tree has no links when the call begins. The hook is given the path of a source file while
  // the copy runs and puts a link in the place of a.dll, so a check made only beforehand would
  // miss it.
  set_copy_hook_for_testing([&](const fs::path& source) {
    if (source.filename() != "a.dll") return;
    fs::remove(source);
    fs::create_symlink(outside / "secret", source);
  });
  std::string message = refusal([&] { copy_update_runtime(install.path(), dest.path()); });
  // The hook stays set after the call and refers to locals of this test, so it is cleared before
  // they go away and before another test copies.
  set_copy_hook_for_testing({});
  EXPECT_EQ(message, "업데이트 설치 구성요소 경로가 올바르지 않습니다.");
  // A runtime folder may be left behind by the failed copy. What matters is that it has no
  // receipt, which would mark it as proved, and no a.dll with the content from outside.
  for (const auto& runtime : fs::directory_iterator(dest.path())) {
    EXPECT_FALSE(fs::exists(runtime.path() / ".runtime-files.json"));
    EXPECT_FALSE(fs::exists(runtime.path() / "lib" / "a.dll"));
  }
}

TEST(CopyUpdateRuntime, WithoutUpdaterFolderTheProgramAloneIsCopied) {
  testing::TempDir install, dest;
  write_file(install / "VelmoraUpdater.exe", "program");
  fs::path copied = copy_update_runtime(install.path(), dest.path());
  // The program goes directly into the destination, not into a folder of its own as with the tree.
  EXPECT_EQ(copied, dest / "VelmoraUpdater.exe");
  EXPECT_EQ(testing::read_file(copied), "program");
  // One entry in total means that no receipt is written in this case.
  EXPECT_EQ(std::distance(fs::directory_iterator(dest.path()), fs::directory_iterator()), 1);
  // The same link check as the tree.
  testing::TempDir linked, dest2;
  // The link leads to the same program that was just copied without trouble, so only its being a
  // link can cause the refusal.
  fs::create_symlink(install / "VelmoraUpdater.exe", linked / "VelmoraUpdater.exe");
  EXPECT_EQ(refusal([&] { copy_update_runtime(linked.path(), dest2.path()); }),
            "업데이트 설치 구성요소 경로가 올바르지 않습니다.");
  EXPECT_TRUE(fs::is_empty(dest2.path()));
}

// Gives each test a simulated desktop, an install folder with its updater, and a signed manifest
// for 1.0.7 in that version's folder. The install is deliberately not registered yet, since its
// absence is the first refusal tested; a test calls register_install when it wants to get past
// that.
class StartInstallerTest : public ::testing::Test {
 protected:
  StartInstallerTest() : desk(std::make_shared<win32::SimDesktop>()) {
    win32::set_api(desk);
    make_updater(install.path());
    write_file(install / "Velmora.exe", "main");
    fs::create_directories(updates / "1.0.7");
    manifest = updates / "1.0.7" / "update.json";
    // Only the manifest is written, not the setup file it describes. The last test starts the
    // updater all the same, so start_installer does not need that file.
    write_file(manifest, testing::signed_update(testing::update_payload("1.0.7", "installer")));
  }
  void register_install(const std::string& location) {
    desk->set_registry_value(win32::HKEY_CURRENT_USER,
                             u"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" +
                                 win32::widen(release_info::APP_ID) + u"_is1",
                             u"InstallLocation", win32::widen(location));
  }
  // Options that pass the checks once the install is registered: a packaged program running from
  // the install folder. A test then spoils one of them.
  StartOptions options() {
    StartOptions o;
    o.packaged = true;
    o.executable = install / "Velmora.exe";
    // The function reads the member when it is called, so a test can change space at any time
    // before the start.
    o.space = [this](const fs::path&) { return space; };
    return o;
  }

  std::shared_ptr<win32::SimDesktop> desk;
  testing::TempDir install, updates;
  fs::path manifest;
  // 1 TiB, enough that space plays no part until a test lowers it.
  std::uintmax_t space = std::uintmax_t(1) << 40;
};

TEST_F(StartInstallerTest, RefusalsComeBeforeAnyCopy) {
  EXPECT_EQ(refusal([&] { start_installer(manifest, options()); }),
            "설치판에서 새 프로그램을 다운로드하고 설치할 수 있습니다. 먼저 벨모라 설치파일을 "
            "실행하세요.");
  // The registered location ends in a slash, yet installed_directory gives the canonical path
  // without it. Later comparisons of folders rest on that form.
  register_install(install.path().string() + "/");
  EXPECT_EQ(installed_directory(), fs::canonical(install.path()));
  const char* not_installed =
      "설치판에서 업데이트할 수 있습니다. 먼저 벨모라 설치파일을 실행하세요.";
  StartOptions o = options();
  // Being registered is not enough: the program must be packaged, and it must run from the
  // registered folder. Either fault gives the same sentence.
  o.packaged = false;
  EXPECT_EQ(refusal([&] { start_installer(manifest, o); }), not_installed);
  o = options();
  o.executable = updates / "Velmora.exe";
  EXPECT_EQ(refusal([&] { start_installer(manifest, o); }), not_installed);

  write_file(manifest, testing::signed_update(testing::update_payload("1.0.6", "installer")));
  // A ready file from an earlier run must survive a refused start, so the handshake files may be
  // cleared only after the checks have passed.
  write_file(updates / "1.0.7" / "ready", "old");
  EXPECT_EQ(refusal([&] { start_installer(manifest, options()); }), "설치할 새 버전이 없습니다.");
  EXPECT_TRUE(fs::exists(updates / "1.0.7" / "ready"));

  write_file(manifest, testing::signed_update(testing::update_payload("1.0.7", "installer")));
  // The need is the unpacked size of 1048576 bytes plus SPACE_MARGIN. This is one byte less; the
  // next test has exactly that sum and starts.
  space = 1048576 + SPACE_MARGIN - 1;
  EXPECT_THROW(start_installer(manifest, options()), OsError);
  // The two entries are update.json and ready, so the failed start neither added a runtime folder
  // here nor removed anything.
  EXPECT_EQ(std::distance(fs::directory_iterator(updates / "1.0.7"), fs::directory_iterator()), 2);
}

TEST_F(StartInstallerTest, StartsTheCopyAfterClearingHandshakeFiles) {
  register_install(install.path().string());
  // The script writes its first two arguments and its working directory to seen. That name is
  // relative, so where the file appears shows the working directory as well.
  write_file(install / "updater" / "VelmoraUpdater.exe",
             "#!/bin/sh\nprintf '%s|%s|%s' \"$1\" \"$2\" \"$PWD\" > seen\n");
  fs::permissions(install / "updater" / "VelmoraUpdater.exe", fs::perms::owner_all);
  write_file(updates / "1.0.7" / "ready", "old");
  write_file(updates / "1.0.7" / "proceed", "old");
  space = 1048576 + SPACE_MARGIN;  // exactly enough
  Started started = start_installer(manifest, options());
  // The path is handed back although the old file is gone by then; it names where a new ready file
  // is to appear.
  EXPECT_EQ(started.ready, updates / "1.0.7" / "ready");
  ASSERT_NE(started.process, nullptr);
  // Waits at most 10,000 milliseconds. The code starts at 99, which the script does not return, so
  // a call that fails to fill it in cannot pass for success.
  win32::api().WaitForSingleObject(started.process, 10000);
  win32::DWORD code = 99;
  win32::api().GetExitCodeProcess(started.process, &code);
  // The started process handle belongs to the caller, who has to close it.
  win32::api().CloseHandle(started.process);
  EXPECT_EQ(code, 0u);
  EXPECT_FALSE(fs::exists(updates / "1.0.7" / "ready"));
  EXPECT_FALSE(fs::exists(updates / "1.0.7" / "proceed"));
  EXPECT_EQ(testing::read_file(updates / "1.0.7" / "seen"),
            manifest.string() + "|" + fs::canonical(install.path()).string() + "|" +
                (updates / "1.0.7").string());
}

}  // namespace
}  // namespace velmora::update_service
