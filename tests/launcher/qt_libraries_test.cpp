#include "launcher/qt_libraries.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "foundation/errors.h"
#include "launcher/library_loader.h"
#include "tests/launcher/replacement_folder.h"
#include "tests/support/refusal.h"
#include "tests/support/sandbox.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

std::string self_maps() {
  std::ifstream in("/proc/self/maps");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool variable_set(const char* name) {
  return std::getenv(name) != nullptr;
}

TEST(QtLibraryOption, WithoutTheOptionNothingChanges) {
  Args arguments{"--resident", "--qt-library-dir=/tmp", "--pharmacy"};
  EXPECT_EQ(qt_libraries::configure(arguments), arguments);
  EXPECT_EQ(qt_libraries::configure({}), Args{});
  EXPECT_FALSE(variable_set("QT_PLUGIN_PATH"));
  EXPECT_TRUE(qt_libraries::plugin_folder().empty());
}

// Every refusal comes before anything is loaded or set.
TEST(QtLibraryOption, MalformedOptionsAreRefusedAndLoadNothing) {
  testing::TempDir temp;
  testing::write_file(temp / "a-file", "x");
  struct Case {
    Args arguments;
    std::string message;
  } cases[] = {
      {{"--qt-library-dir"}, "--qt-library-dir 뒤에 폴더 경로가 필요합니다."},
      {{"--self-check", "r.json", "--qt-library-dir"},
       "--qt-library-dir 뒤에 폴더 경로가 필요합니다."},
      {{"--qt-library-dir", "/nowhere", "--qt-library-dir", "/elsewhere"},
       "교체 라이브러리 폴더는 하나만 지정하세요."},
      {{"--qt-library-dir", temp.path().string(), "--qt-library-dir"},
       "교체 라이브러리 폴더는 하나만 지정하세요."},
      // An empty folder, and a file in place of a folder: the package check.
      {{"--qt-library-dir", temp.path().string()},
       "교체 라이브러리 폴더에 qt6-support 폴더와 qt6 폴더가 모두 있는지 확인하세요."},
      {{"--qt-library-dir", (temp / "a-file").string()},
       "교체 라이브러리 폴더에 qt6-support 폴더와 qt6 폴더가 모두 있는지 확인하세요."},
  };
  for (const Case& c : cases)
    EXPECT_EQ(testing::refusal([&] { qt_libraries::configure(c.arguments); }), c.message)
        << c.arguments.back();
  EXPECT_THROW(qt_libraries::configure({"--qt-library-dir", (temp / "missing").string()}),
               FileNotFoundError);
  EXPECT_FALSE(library_loader::is_loaded("libQt6Core.so.6"));
  EXPECT_FALSE(variable_set("QT_PLUGIN_PATH"));
  EXPECT_FALSE(variable_set("QT_QPA_PLATFORM_PLUGIN_PATH"));
}

// One process can switch once: afterwards the Qt libraries are loaded.
void load_replacement_and_refuse_another() {
  testing::TempDir temp;
  fs::path root = testing::make_replacement_folder(temp.path(), "qt-plugins");
  Args rest = qt_libraries::configure({"--resident", "--qt-library-dir",
                                       (temp.path() / "replacement" / "qt6" / "..").string(),
                                       "--pharmacy"});
  EXPECT_EQ(rest, (Args{"--resident", "--pharmacy"}));
  std::string maps = self_maps();
  for (const char* name : {"qt6/libQt6Core.so.6", "qt6/libQt6Gui.so.6", "qt6/libQt6Network.so.6",
                           "qt6/libQt6Widgets.so.6", "qt6/libQt6Svg.so.6",
                           "qt6-support/libQt6DBus.so.6", "qt6/libQt6XcbQpa.so.6"})
    EXPECT_NE(maps.find((root / name).string()), std::string::npos) << name;
  EXPECT_EQ(maps.find("/usr/lib/x86_64-linux-gnu/libQt6Core.so"), std::string::npos);
  // Without "plugins" the folder "qt-plugins" is the plug-in folder.
  fs::path plugins = root / "qt6" / "qt-plugins";
  EXPECT_EQ(std::getenv("QT_PLUGIN_PATH"), plugins.string());
  EXPECT_EQ(std::getenv("QT_QPA_PLATFORM_PLUGIN_PATH"), (plugins / "platforms").string());
  EXPECT_EQ(qt_libraries::plugin_folder(), plugins);

  EXPECT_EQ(testing::refusal([&] { qt_libraries::use_replacement(root.string()); }),
            "Qt 라이브러리는 화면을 열기 전에 선택해야 합니다.");
}

// A loaded library stays for the life of the process, so the switch runs in a
// child: the other cases, in any order and on every repeat, start from a
// process that loaded nothing.
TEST(QtLibraryOptionDeathTest, ReplacementFolderIsLoadedAndThenRefusedAgain) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        load_replacement_and_refuse_another();
        // No exit handlers: the loaded libraries are not leaks to report.
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}

// Libraries load by full path only: a relative one could come from the
// working folder.
TEST(LibraryLoader, RelativePathsAreRefused) {
  EXPECT_THROW(library_loader::load_for_life("libvelmora_app.so"), ValueError);
  EXPECT_THROW(library_loader::function("lib/libvelmora_app.so", "velmora_app_run"), ValueError);
  EXPECT_THROW(library_loader::load_for_life(fs::absolute("no-such-library.so")), OsError);
}

}  // namespace
}  // namespace velmora
