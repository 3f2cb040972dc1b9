// Files through the seam: exclusive create, no-follow open, flush and atomic
// replace, identity, byte-range locks.
#include <cerrno>

#include "foundation/errors.h"
#include "foundation/platform/byte_lock.h"
#include "foundation/platform/file.h"
#include "foundation/platform/path_text.h"
#include "foundation/secure_crypto.h"
#include "tests/foundation/platform/seam_child.h"
#include "tests/foundation/platform/seam_fixture.h"
#include "tests/foundation/platform/seam_links.h"

namespace velmora::seam_test {
namespace {

namespace fs = std::filesystem;
using platform::Access;
using platform::Creation;
using platform::File;

// Turns an open into a number to compare: the errno value on failure, 0 on success. A file opened
// here is closed again on return, but one that was created stays on disk.
int open_error(const fs::path& path, const platform::OpenOptions& options) {
  try {
    File file(path, options);
  } catch (const OsError& error) {
    return error.errno_value();
  }
  return 0;
}

using FileSeamTest = SeamTest;

TEST_F(FileSeamTest, ExclusiveCreateNeverOpensATakenName) {
  const fs::path path = folder_ / "new.bin";
  File first(path, {Access::write, Creation::create_new});
  first.write_all("first");
  // Closed first, so that the second create fails because the name is taken and not because the
  // file is still open.
  first.close();
  EXPECT_EQ(open_error(path, {Access::write, Creation::create_new}), EEXIST);
  // The old bytes show that the refused create did not truncate the file either.
  EXPECT_EQ(read_all(path), "first");
  // A missing parent folder has its own error, distinct from a taken name.
  EXPECT_TRUE(open_error(folder_ / "missing" / "x", {Access::write, Creation::create_new}) ==
              ENOENT);
}

TEST_F(FileSeamTest, MissingFileIsNotFound) {
  try {
    File file(folder_ / "absent.txt", {});
    // FAIL leaves the test at once. An open that wrongly succeeds is thus reported as such, not as
    // a wrong error.
    FAIL() << "opened a missing file";
  } catch (const OsError& error) {
    EXPECT_TRUE(error.not_found());
  }
}

TEST_F(FileSeamTest, NoFollowOpenRefusesALinkButFollowingReadsThrough) {
  const fs::path target = folder_ / "target.txt";
  write_file(target, "behind the link");
  const std::string refused = make_link(LinkKind::file_link, target, folder_ / "link.txt");
  // Without developer mode (and under Wine, which makes no links) the
  // no-follow open is checked on POSIX only.
  if (!refused.empty()) GTEST_SKIP() << "no file link on this system: " << refused;
  // The false turns off following links, and the refusal is ELOOP, which POSIX gives for this
  // case.
  EXPECT_EQ(open_error(folder_ / "link.txt", {Access::read, Creation::open_existing, false}),
            ELOOP);
  EXPECT_EQ(read_all(folder_ / "link.txt"), "behind the link");
  // Asked without following, the same name describes the link itself; by default it describes the
  // target.
  EXPECT_EQ(platform::file_info(folder_ / "link.txt", false).kind, platform::FileKind::link);
  EXPECT_EQ(platform::file_info(folder_ / "link.txt").kind, platform::FileKind::regular);
}

TEST_F(FileSeamTest, FlushAndReplaceSwapsTheWholeFile) {
  const fs::path target = folder_ / "active-data.json";
  write_file(target, "old content");
  const platform::FileIdentity before = platform::file_info(target).identity;

  File staged(folder_ / "active-data.json.abc.tmp", {Access::write, Creation::create_new});
  staged.write_all("new content, longer than the old one");
  // The bytes must reach the disk before the rename. Otherwise a crash could leave the final name
  // on a file whose content was not yet written.
  staged.flush_to_disk();
  // Taken while the file is open under its temporary name, for comparison once the name has
  // changed.
  const platform::FileIdentity staged_identity = staged.info().identity;
  // Windows may refuse to rename a file that is still open.
  staged.close();
  platform::replace_file(folder_ / "active-data.json.abc.tmp", target);

  EXPECT_EQ(read_all(target), "new content, longer than the old one");
  EXPECT_FALSE(fs::exists(folder_ / "active-data.json.abc.tmp"));
  // The target is now the staged file itself, not the old file with new bytes copied into it, so a
  // reader cannot meet a half-copied mixture.
  EXPECT_EQ(platform::file_info(target).identity, staged_identity);
  EXPECT_NE(platform::file_info(target).identity, before);
}

TEST_F(FileSeamTest, IdentityNamesOneFileAcrossOpens) {
  write_file(folder_ / "a", "a");
  write_file(folder_ / "b", "b");
  File one(folder_ / "a", {});
  File two(folder_ / "a", {Access::read_write});
  EXPECT_EQ(one.info().identity, two.info().identity);
  EXPECT_EQ(one.info().identity, platform::file_info(folder_ / "a").identity);
  // Both files exist at this moment, so their identities cannot coincide through reuse of a
  // deleted file's number.
  EXPECT_NE(one.info().identity, platform::file_info(folder_ / "b").identity);
  EXPECT_EQ(one.info().size, 1u);
  EXPECT_EQ(platform::file_info(folder_).kind, platform::FileKind::folder);
}

TEST_F(FileSeamTest, AtomicWriteLeavesOneCompleteFileAndNoTemporary) {
  const fs::path target = folder_ / "deep" / "chain" / "previous-data.json";
  // Neither "deep" nor "chain" exists yet, so the first write must also create the folders; the
  // second replaces an existing file.
  secure_crypto::atomic_write(target, "first");
  secure_crypto::atomic_write(target, "second \xEC\x95\xBD\xEC\x82\xAC");
  EXPECT_EQ(read_all(target), "second \xEC\x95\xBD\xEC\x82\xAC");
  // Counting the entries catches a leftover under any name, not just one ending in .tmp.
  int files = 0;
  for (const auto& entry : fs::directory_iterator(target.parent_path())) {
    ++files;
    EXPECT_NE(entry.path().extension(), ".tmp");
  }
  EXPECT_EQ(files, 1);
}

TEST_F(FileSeamTest, ByteLockBelongsToOneOpenAndOtherProcessesSeeIt) {
  const fs::path path = folder_ / "update.lock";
  write_file(path, "0");
  // Two opens of one file in one process: the lock must stand between them, which classic POSIX
  // record locks, owned by the process, would not do.
  File holder(path, {Access::read_write});
  File other(path, {Access::read_write});
  ASSERT_TRUE(platform::try_lock_range(holder, 0, 1));
  EXPECT_FALSE(platform::try_lock_range(other, 0, 1));
  EXPECT_EQ(run_child({"lock", platform::path_text(path)}), kLockRefused);
  // Another byte is free.
  EXPECT_TRUE(platform::try_lock_range(other, 1, 1));
  platform::unlock_range(other, 1, 1);

  platform::unlock_range(holder, 0, 1);
  // The child takes the lock and exits, which frees it, so the next line can lock the same byte
  // from here.
  EXPECT_EQ(run_child({"lock", platform::path_text(path)}), kLockTaken);
  EXPECT_TRUE(platform::try_lock_range(other, 0, 1));
  // Closing the file releases its lock.
  other = File();
  EXPECT_TRUE(platform::try_lock_range(holder, 0, 1));
}

}  // namespace
}  // namespace velmora::seam_test
