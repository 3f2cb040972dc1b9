/*
 * Tests sealing with protect and file replacement with atomic_write on real files in temporary
 * folders. Sealed text must open again only with the same entropy and unaltered bytes; other input
 * has to end in OsError. The write tests list the folder after success and after failure, so a
 * temporary file left behind shows up as an extra name. The test that installs a fault hook takes
 * it out again before it checks the results.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "foundation/errors.h"
#include "foundation/secure_crypto.h"
#include "tests/support/sandbox.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using secure_crypto::atomic_write;
using secure_crypto::protect;

// Sorted because directory order is the system's. The path converts to std::string by itself only
// where native paths are made of char, as on POSIX.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> out;
  for (const auto& entry : fs::directory_iterator(folder))
    out.push_back(entry.path().filename());
  std::sort(out.begin(), out.end());
  return out;
}

TEST(Protect, RoundTripsAndBindsTheEntropy) {
  // Has to exist before the first protect, since the key is expected under the sandbox's home
  // further down.
  testing::Sandbox sandbox;
  std::string secret = "{\"token\": \"abc\"}";
  std::string sealed = protect(secret);
  EXPECT_EQ(sealed.find("abc"), std::string::npos);
  EXPECT_EQ(protect(sealed, true), secret);
  // Sealed empty text cannot itself be empty, because an empty blob is refused below.
  EXPECT_EQ(protect(protect(""), true), "");

  std::string other = protect(secret, false, "Another/Entropy/r001");
  try {
    protect(other, true);
    FAIL() << "opened under another entropy";
  } catch (const OsError& e) {
    EXPECT_STREQ(e.what(), "이 Windows 사용자에서 보호된 열쇠를 열 수 없습니다.");
  }
  std::string damaged = sealed;
  damaged[damaged.size() / 2] ^= 1;
  // Three kinds of bad input: a sealed blob with one bit flipped in the middle, text that was
  // never sealed, and nothing at all.
  for (const std::string& bad : {damaged, secret, std::string()})
    EXPECT_THROW(protect(bad, true), OsError);

  // The per-user key lives outside the configuration folder and is private.
  fs::path key = sandbox.home() / ".local/share/velmora/user-protection.key";
  struct stat st {};
  ASSERT_EQ(::stat(key.c_str(), &st), 0);
  // The mask drops the file type bits; 0600 lets only the owner read and write.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_FALSE(fs::exists(sandbox.config()));
}

TEST(AtomicWrite, CreatesFoldersAndLeavesNoTemporaryFile) {
  testing::TempDir dir;
  fs::path target = dir / "a/b/previous-data.json";
  // The first write has to create a and b; the second has to replace an existing file.
  atomic_write(target, "one");
  atomic_write(target, "two");
  EXPECT_EQ(testing::read_file(target), "two");
  EXPECT_EQ(names_in(target.parent_path()), std::vector<std::string>{"previous-data.json"});
}

TEST(AtomicWrite, FailureKeepsTheOldContent) {
  testing::TempDir dir;
  fs::path target = dir / "active-data.json";
  atomic_write(target, "old");
  // Static, so that the lambda can store the path without a capture.
  static fs::path seen;
  secure_crypto::set_atomic_write_fault_for_testing([](const fs::path& temporary) {
    seen = temporary;
    throw OsError("No space left on device", 28);
  });
  EXPECT_THROW(atomic_write(target, "new"), OsError);
  // Taken out before the checks, so that later writes do not fail through this hook.
  secure_crypto::set_atomic_write_fault_for_testing(nullptr);
  EXPECT_EQ(testing::read_file(target), "old");
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"active-data.json"});
  // The temporary name was the whole target name, a dot, 8 characters and ".tmp".
  std::string name = seen.filename();
  // rfind with position 0 is a test for the beginning of the string. The whole length is 17 + 8 +
  // 4 = 29.
  EXPECT_EQ(name.rfind("active-data.json.", 0), 0u);
  EXPECT_EQ(name.size(), std::string("active-data.json.").size() + 8 + 4);
  EXPECT_EQ(name.substr(name.size() - 4), ".tmp");
}

TEST(AtomicWrite, TargetThatIsAFolderFailsCleanly) {
  testing::TempDir dir;
  fs::create_directories(dir / "target");
  // The listing afterwards shows that the folder is still there and no temporary file stayed
  // beside it.
  EXPECT_THROW(atomic_write(dir / "target", "x"), OsError);
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"target"});
}

}  // namespace
}  // namespace velmora
