// Processes and named mutexes through the seam, seen by a second process.
#include <cerrno>

#include "foundation/errors.h"
#include "foundation/platform/folders.h"
#include "foundation/platform/named_mutex.h"
#include "foundation/platform/path_text.h"
#include "foundation/platform/process.h"
#include "tests/foundation/platform/seam_child.h"
#include "tests/foundation/platform/seam_fixture.h"

namespace velmora::seam_test {
namespace {

namespace fs = std::filesystem;
using ProcessSeamTest = SeamTest;

// Undoes the child's echo format, in which a zero byte ends each argument. Two zeros in a row
// therefore give an empty argument, as the empty string in the test needs, and bytes after the
// last zero are dropped.
std::vector<std::string> split_at_zero(const std::string& bytes) {
  std::vector<std::string> out;
  std::string current;
  for (char c : bytes) {
    if (c == '\0') {
      out.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  return out;
}

TEST_F(ProcessSeamTest, ArgumentsReachTheChildExactly) {
  // Spaces, Korean text, quotes and backslashes in every position the
  // Windows command-line rules treat specially.
  const std::vector<std::string> sent = {
      "plain",
      "with space",
      "\xED\x95\x9C\xEA\xB8\x80 \xED\x85\x8D\xEC\x8A\xA4\xED\x8A\xB8",
      "quote\"inside",
      "trailing\\",
      "C:\\Program Files\\",
      "back\\\\\"q",
      "",
      "\ttab"};
  const fs::path out = folder_ / "echo.bin";
  // The first word picks the child's action and the second names its output file; only the words
  // after these are echoed, so the file can be compared with sent alone.
  std::vector<std::string> request{"echo", platform::path_text(out)};
  request.insert(request.end(), sent.begin(), sent.end());
  EXPECT_EQ(run_child(request), kEchoed);
  EXPECT_EQ(split_at_zero(read_all(out)), sent);
}

TEST_F(ProcessSeamTest, WaitGivesTheExitCodeOrTimesOut) {
  EXPECT_EQ(run_child({"exit", "7"}), 7);
  const fs::path self = platform::executable_path();
  // The list starts with argument zero. The program's main looks for kChildFlag at index 1, so
  // without the path in front the child would run the tests instead of sleeping.
  platform::Process child =
      platform::Process::start(self, {platform::path_text(self), kChildFlag, "sleep", "1500"});
  EXPECT_TRUE(platform::process_running(child.id()));
  // The child sleeps far longer than these 50 ms, so the wait runs out and gives nullopt. A
  // time-out does not use up the child: the next wait still gets its exit code.
  EXPECT_EQ(child.wait(std::chrono::milliseconds(50)), std::nullopt);
  EXPECT_EQ(child.wait(), 0);
  EXPECT_EQ(child.wait(std::chrono::milliseconds(0)), 0);  // remembered
}

TEST_F(ProcessSeamTest, WorkingFolderAndImage) {
  const fs::path self = platform::executable_path();
  ASSERT_FALSE(self.empty());
  // equivalent compares the files themselves, not the path text, so two spellings of the same
  // program path still match.
  EXPECT_TRUE(fs::equivalent(*platform::process_image(platform::current_process_id()), self));
  // The last argument is the child's working folder. The child gets only a relative name, so the
  // file turns up in folder_ only if that folder was really set.
  platform::Process child = platform::Process::start(
      self, {platform::path_text(self), kChildFlag, "echo", "relative.bin", "here"}, folder_);
  EXPECT_EQ(child.wait(std::chrono::seconds(60)), kEchoed);
  EXPECT_EQ(read_all(folder_ / "relative.bin"), std::string("here\0", 5));
}

TEST_F(ProcessSeamTest, AMissingProgramIsNotFound) {
  try {
    platform::Process::start(folder_ / "no-such-program.exe", {"x"});
    FAIL() << "started a missing program";
  } catch (const OsError& error) {
    EXPECT_TRUE(error.not_found());
  }
}

TEST_F(ProcessSeamTest, NamedMutexIsSeenByASecondProcessUntilReleased) {
  // Mutex names are shared between processes, so the process id keeps two runs at the same time
  // from seeing each other's mutex.
  const std::string name =
      "Local\\VelmoraSeamTest-" + std::to_string(platform::current_process_id());
  EXPECT_EQ(platform::NamedMutex::open(name), std::nullopt);
  {
    platform::NamedMutex held = platform::NamedMutex::create(name);
    EXPECT_FALSE(held.already_existed());
    // This second handle is a temporary that is gone at the end of the statement; held alone keeps
    // the name alive for the child's check.
    EXPECT_TRUE(platform::NamedMutex::create(name).already_existed());
    EXPECT_EQ(run_child({"mutex", name}), kMutexHeld);
    EXPECT_TRUE(platform::NamedMutex::open(name).has_value());
  }
  // Leaving the block destroyed held, the last handle, and the name went with it. Both the child
  // and this process must now find nothing.
  EXPECT_EQ(run_child({"mutex", name}), kMutexAbsent);
  EXPECT_EQ(platform::NamedMutex::open(name), std::nullopt);
}

}  // namespace
}  // namespace velmora::seam_test
