// The real program started as its own process from a copy of the program
// folder: named mutexes are lock files, so only separate processes show how
// two starts and an update see each other.
#include <gtest/gtest.h>

#include "excel/preview.h"
#include "foundation/json.h"
#include "foundation/platform/path_text.h"
#include "foundation/secure_store.h"
#include "launcher/desktop_start_guard.h"
#include "tests/excel/workbook_builder.h"
#include "tests/launcher/program_fixture.h"
#include "tests/launcher/replacement_folder.h"
#include "tests/support/sandbox.h"
#include "tests/support/signing_fixture.h"
#include "windows/win32/api.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using testing::eventually;
using testing::mutex_exists;
using testing::Process;

// Starts the program as separate processes and judges them from outside, by exit code, error
// output, mapped libraries and named mutexes. A start that should reach the desktop is polled
// until a Qt plug-in appears in its memory map; one that should be refused is waited for and its
// notice looked up in the error output. Notices about another instance or an update end with 0,
// damaged files and bad options with 1. Tests with several cases reuse one program copy, so
// whatever a case alters or writes is put back or removed before the next.
const std::string RUNNING =
    "[벨모라] 벨모라가 이미 실행 중입니다. 개발용과 설치용은 한 번에 하나씩 사용하세요. 실행 중인 "
    "창의 종료 버튼으로 닫은 뒤 다시 실행할 수 있습니다.";
const std::string UPDATING =
    "[벨모라] 업데이트를 설치하고 있습니다. 완료되면 자동으로 다시 실행합니다.";
const std::string DAMAGED = "[벨모라] 프로그램 파일이 손상되었습니다. 설치파일로 복구하세요.";

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The desktop is up once its platform plug-in is loaded: the Qt application
// exists, after the single-instance mutex was taken.
bool desktop_up(const Process& process) {
  // Reads the memory map afresh on each try, and gives false if the plug-in does not appear before
  // eventually() gives up.
  return eventually([&] { return contains(process.maps(), "platforms/libqoffscreen.so"); });
}

class StartTest : public ::testing::Test {
 protected:
  // Declared before runtime_, which is built from it and is destroyed first.
  testing::ProgramCopy program_;
  testing::SharedRuntime runtime_{program_};
};

TEST_F(StartTest, SecondStartShowsTheNoticeAndLeavesTheFirstRunning) {
  Process first(program_, {});
  ASSERT_TRUE(desktop_up(first)) << first.error_output();
  EXPECT_TRUE(mutex_exists(desktop_app::INSTANCE_MUTEX));
  // Starting with --resident makes no difference to the refusal: the second process still shows
  // the notice and ends with 0.
  Process second(program_, {"--resident"});
  EXPECT_EQ(second.wait(), 0);
  EXPECT_TRUE(contains(second.error_output(), RUNNING)) << second.error_output();
  EXPECT_TRUE(first.running());
  // Asked again after the second process has ended, since its exit must not take away the mutex
  // the first still holds.
  EXPECT_TRUE(mutex_exists(desktop_app::INSTANCE_MUTEX));
  // Once the first has gone, a new start runs.
  first.stop();
  // Shows that the mutex goes with the process that held it, so an earlier run does not block
  // later starts.
  Process third(program_, {});
  EXPECT_TRUE(desktop_up(third)) << third.error_output();
  EXPECT_TRUE(mutex_exists(desktop_app::INSTANCE_MUTEX));
}

TEST_F(StartTest, UpdateInProgressShowsTheUpdateNotice) {
  win32::Api& api = win32::api();
  // The test process stands in for the updater. The mutex is created without being owned (the 0),
  // so its mere existence has to be enough for the program to hold back.
  win32::HANDLE updating = api.CreateMutexW(nullptr, 0, desktop_app::UPDATING_MUTEX);
  ASSERT_NE(updating, nullptr);
  Process start(program_, {});
  EXPECT_EQ(start.wait(), 0);
  EXPECT_TRUE(contains(start.error_output(), UPDATING)) << start.error_output();
  // The refused start must not leave the instance mutex behind.
  EXPECT_FALSE(mutex_exists(desktop_app::INSTANCE_MUTEX));
  // Closed only after the start has ended, so the mutex exists for the whole of that run.
  api.CloseHandle(updating);
}

// Each alteration of the installed files stops the start before the desktop.
TEST_F(StartTest, AlteredBundleStopsTheStart) {
  fs::path data = program_.folder() / "data" / "autocomplete-data.json";
  std::string original = testing::read_file(data);
  struct Case {
    const char* what;
    std::function<void()> alter;
    std::string message;
  } cases[] = {
      {"one byte changed", [&] { testing::write_file(data, original + " "); }, DAMAGED},
      {"a link with the right content",
       [&] {
         // The link leads to a file with exactly the original bytes, so a comparison of content
         // alone would accept it; being a link is what must be refused.
         testing::write_file(program_.home() / "copy.json", original);
         fs::remove(data);
         fs::create_symlink(program_.home() / "copy.json", data);
       },
       DAMAGED},
      {"a list with an extra member",
       [&] {
         // The list is properly signed with the tests' build key, so its members are what gets
         // refused, and the message speaks of the list instead of a damaged file.
         Json payload = Json::object();
         payload["format"] = 1;
         payload["product"] = "velmora-pharmacist";
         payload["purpose"] = "application-files";
         payload["files"] = Json::object();
         payload["version"] = "1.0.6";
         testing::write_file(program_.folder() / "bundle-integrity.json",
                             testing::build_key().envelope(testing::payload_bytes(payload)));
       },
       "[벨모라] 프로그램 파일 목록이 올바르지 않습니다."},
  };
  // Saved before the loop, because the last case overwrites the signed list.
  std::string list = testing::read_file(program_.folder() / "bundle-integrity.json");
  for (const Case& c : cases) {
    c.alter();
    Process start(program_, {});
    EXPECT_EQ(start.wait(), 1) << c.what;
    EXPECT_TRUE(contains(start.error_output(), c.message)) << c.what << start.error_output();
    EXPECT_FALSE(mutex_exists(desktop_app::INSTANCE_MUTEX)) << c.what;
    // Removed before writing, because after the link case a write to this path could go through
    // the link and leave it in place.
    fs::remove(data);
    testing::write_file(data, original);
    testing::write_file(program_.folder() / "bundle-integrity.json", list);
  }
}

TEST_F(StartTest, MalformedQtOptionShowsItsMessageWithoutAReport) {
  fs::path report = program_.home() / "report.json";
  // The first case ends with the option and no folder after it, the second names two folders. Only
  // the first asks for a report, so that is where its absence shows that the option error comes
  // before the self-check.
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  } cases[] = {
      {{"--self-check", report.string(), "--qt-library-dir"},
       "[벨모라] --qt-library-dir 뒤에 폴더 경로가 필요합니다."},
      {{"--qt-library-dir", "a", "--qt-library-dir", "b"},
       "[벨모라] 교체 라이브러리 폴더는 하나만 지정하세요."},
  };
  for (const Case& c : cases) {
    Process start(program_, c.arguments);
    EXPECT_EQ(start.wait(), 1);
    EXPECT_TRUE(contains(start.error_output(), c.message)) << start.error_output();
    EXPECT_FALSE(fs::exists(report));
    EXPECT_FALSE(mutex_exists(desktop_app::INSTANCE_MUTEX));
  }
}

// The Excel pre-check counts entries; a workbook whose rows all carry
// errors is still a good report, a file that is no workbook is not. The
// workbooks and the report lie in a folder named in Korean with a space, as
// on a pharmacy's desktop.
TEST_F(StartTest, ExcelCheckWritesItsReport) {
  const fs::path folder = program_.home() / platform::to_path("약국 프로그램");
  fs::create_directories(folder);
  fs::path report = folder / platform::to_path("점검 결과.json");
  // Builds the full header row from the program's own titles, copying each view into a string for
  // the workbook builder.
  auto headers = [] {
    std::vector<std::string> row;
    for (std::string_view title : excel_terms::HEADERS)
      row.emplace_back(title);
    return row;
  };
  // Long enough for a row holding it to count as an error. Adding "y" in the second workbook makes
  // another such name that is not a duplicate of the first.
  const std::string long_name(101, 'x');
  // The expected counts leave out the header row: a header and two overlong names give 2 rows and
  // 2 errors, a header alone gives 0 rows. All of these still end with code 0. For the file that
  // is no workbook, text stops where the error message begins, so its wording stays open.
  struct Case {
    const char* name;
    std::string bytes;
    int code;
    std::string text;
  } cases[] = {
      {"처방 목록.xlsx",
       testing::table_xlsx({headers(),
                            {"", "", "", "A1", "아세트아미노펜정 500mg"},
                            {"", "", "", "A2", "세티리진정 0매"},
                            {"", "", "", "A3", long_name},
                            {"", "", "", "A4", ""}},
                           "등록용어"),
       0, "{\r\n  \"ok\": true,\r\n  \"rows\": 4,\r\n  \"errors\": 1,\r\n  \"warnings\": 1\r\n}"},
      {"errors.xlsx", testing::table_xlsx({{"단어"}, {long_name}, {long_name + "y"}}), 0,
       "{\r\n  \"ok\": true,\r\n  \"rows\": 2,\r\n  \"errors\": 2,\r\n  \"warnings\": 0\r\n}"},
      {"header-only.xlsx", testing::table_xlsx({{"단어"}}), 0,
       "{\r\n  \"ok\": true,\r\n  \"rows\": 0,\r\n  \"errors\": 0,\r\n  \"warnings\": 0\r\n}"},
      {"text.xlsx", "not a workbook", 1, "{\r\n  \"ok\": false,\r\n  \"error\": \""},
  };
  for (const Case& c : cases) {
    fs::path book = folder / platform::to_path(c.name);
    testing::write_file(book, c.bytes);
    Process start(program_,
                  {"--excel-check", platform::path_text(book), platform::path_text(report)});
    EXPECT_EQ(start.wait(), c.code) << c.name << start.error_output();
    // Compared as a prefix so that one test serves both the complete reports and the open-ended
    // failure.
    EXPECT_TRUE(testing::read_file(report).starts_with(c.text))
        << c.name << testing::read_file(report);
    // Without this a run that wrote nothing could pass on the report of the case before.
    fs::remove(report);
  }
  // A damaged program file: the bundle check's failure, in the report.
  fs::path data = program_.folder() / "data" / "autocomplete-data.json";
  std::string original = testing::read_file(data);
  testing::write_file(data, original + " ");
  // This workbook was written by the loop above and passed there with code 0, so the failure can
  // only come from the changed data file.
  Process start(program_, {"--excel-check", platform::path_text(folder / "errors.xlsx"),
                           platform::path_text(report)});
  EXPECT_EQ(start.wait(), 1);
  EXPECT_EQ(testing::read_file(report),
            "{\r\n  \"ok\": false,\r\n  \"error\": \"ValueError: 프로그램 파일이 "
            "손상되었습니다. 설치파일로 복구하세요.\"\r\n}");
  testing::write_file(data, original);
}

TEST_F(StartTest, ReplacementQtFolderIsTheQtTheProgramRuns) {
  testing::TempDir temp;
  // The "plugins" given here is the folder name that the plug-in path below expects under qt6.
  fs::path root = testing::make_replacement_folder(temp.path(), "plugins");
  Process start(program_, {"--qt-library-dir", root.string(), "--resident"});
  // The offscreen platform plug-in is loaded once the application exists.
  fs::path plugin = root / "qt6" / "plugins" / "platforms" / "libqoffscreen.so";
  // Looks for the full path, because the file name alone would also match the plug-in of the
  // system's Qt.
  ASSERT_TRUE(eventually([&] { return contains(start.maps(), plugin.string()); }))
      << start.error_output() << start.maps();
  std::string maps = start.maps();
  // Both halves are needed: each library must be mapped from the replacement folder, and no second
  // copy may come from the system's library folder beside it.
  for (const char* name : {"libQt6Core.so.6", "libQt6Gui.so.6", "libQt6Widgets.so.6"}) {
    EXPECT_TRUE(contains(maps, (root / "qt6" / name).string())) << name;
    EXPECT_FALSE(contains(maps, std::string("/x86_64-linux-gnu/") + name)) << name;
  }
  // Finding the libraries is not enough; the program must also stay up with them.
  EXPECT_TRUE(start.running());
}

}  // namespace
}  // namespace velmora
