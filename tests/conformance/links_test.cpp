// Links and junctions as the program's "refuse a link, never delete through
// one" checks see them: the seam names each one a link, a walk lists it
// without entering, resolution follows it, and removing a tree removes the
// link and leaves what it leads to. Any other reparse point (a synced
// folder's placeholder) is the file it stands for. Where the back end cannot
// make one (Wine 8 makes no symbolic link, no junction and no other reparse
// point; POSIX has no reparse points) the case says so.
#include <cstdio>
#include <string>
#include <vector>

#include "foundation/platform/file.h"
#include "foundation/platform/file_info.h"
#include "foundation/platform/links.h"
#include "foundation/platform/path_text.h"
#include "foundation/platform/process.h"
#include "tests/conformance/fixture.h"
#include "tests/foundation/platform/seam_links.h"

namespace conformance {
namespace {

namespace fs = std::filesystem;
using velmora::seam_test::LinkKind;
namespace platform = velmora::platform;

class LinkTest : public ConformanceTest {
 protected:
  void SetUp() override {
    ConformanceTest::SetUp();
    static int counter = 0;
    root_ = fs::temp_directory_path() /
            platform::to_path("벨모라 링크 " + std::to_string(platform::current_process_id()) +
                              "-" + std::to_string(counter++));
    velmora::seam_test::remove_test_tree(root_);
    fs::create_directories(root_ / "target");
    write(root_ / "target" / platform::to_path("처방.txt"), "kept");
  }
  void TearDown() override {
    velmora::seam_test::remove_test_tree(root_);
    ConformanceTest::TearDown();
  }

  static void write(const fs::path& path, std::string_view bytes) {
    platform::File file(path, {platform::Access::write, platform::Creation::create_new});
    file.write_all(bytes);
    file.close();
  }

  fs::path root_;
};

TEST_F(LinkTest, LinksAndJunctionsAreSeenResolvedAndNeverEntered) {
  const fs::path target_folder = root_ / "target";
  const fs::path target_file = target_folder / platform::to_path("처방.txt");
  std::vector<std::string> not_made;
  int made = 0;
  for (LinkKind kind : {LinkKind::file_link, LinkKind::folder_link, LinkKind::junction}) {
    SCOPED_TRACE(velmora::seam_test::name_of(kind));
    const bool folder = kind != LinkKind::file_link;
    const fs::path holder =
        root_ / platform::to_path("폴더 " + std::to_string(static_cast<int>(kind)));
    const fs::path link = holder / "link";
    fs::create_directories(holder);
    const std::string refused =
        velmora::seam_test::make_link(kind, folder ? target_folder : target_file, link);
    if (!refused.empty()) {
      not_made.push_back(std::string(velmora::seam_test::name_of(kind)) + ": " + refused);
      continue;
    }
    ++made;
    EXPECT_TRUE(platform::is_link(link));
    EXPECT_EQ(platform::link_status(link).type(), fs::file_type::symlink);
    EXPECT_FALSE(platform::is_link(target_folder));
    // POSIX has no junction; its stand-in is a folder link.
#ifdef _WIN32
    EXPECT_EQ(platform::is_junction(link), kind == LinkKind::junction);
#else
    EXPECT_FALSE(platform::is_junction(link));
#endif
    // Wine's handle information leaves out the reparse flag that its
    // attributes show for a link the host made.
    if (!velmora::seam_test::on_wine()) {
      EXPECT_EQ(platform::file_info(link, false).kind, platform::FileKind::link);
    }

    // Listed, not entered.
    const std::vector<platform::TreeEntry> tree = platform::list_tree(holder);
    ASSERT_EQ(tree.size(), 1u);
    EXPECT_EQ(tree[0].path, link);
    EXPECT_TRUE(fs::is_symlink(tree[0].status));

    // Resolution follows the link, also for a name below it not made yet.
    const fs::path resolved = platform::canonical_path(folder ? target_folder : target_file);
    EXPECT_EQ(platform::canonical_path(link), resolved);
    if (folder) {
      EXPECT_EQ(platform::weakly_canonical_path(link / platform::to_path("새 파일.json")),
                resolved / platform::to_path("새 파일.json"));
    }

    // Removing the tree that holds the link never touches what it leads to.
    // Wine cannot remove a link the host made (it answers the folder is not
    // empty); Windows and POSIX remove the link itself.
    std::error_code ec;
    platform::remove_tree(holder, ec);
    if (!ec || !velmora::seam_test::on_wine()) {
      EXPECT_EQ(platform::link_status(holder, ec).type(), fs::file_type::not_found);
    }
    EXPECT_EQ(platform::path_text(target_file.filename()), "처방.txt");
    EXPECT_EQ(platform::file_info(target_file).size, 4u);
  }
  for (const std::string& reason : not_made)
    std::printf("not made on %s: %s\n", backend().name(), reason.c_str());
  if (made == 0) GTEST_SKIP() << "this system made no link or junction";
}

TEST_F(LinkTest, OtherReparsePointsAreTheFilesTheyStandFor) {
  const fs::path holder = root_ / platform::to_path("동기화 폴더");
  const fs::path file = holder / platform::to_path("처방.json");
  fs::create_directories(holder);
  write(file, "kept");
  const std::string refused = velmora::seam_test::make_placeholder(file);
  if (!refused.empty())
    GTEST_SKIP() << "no placeholder made on " << backend().name() << ": " << refused;

  EXPECT_FALSE(platform::is_link(file));
  EXPECT_FALSE(platform::is_junction(file));
  EXPECT_EQ(platform::link_status(file).type(), fs::file_type::regular);
  EXPECT_EQ(platform::file_info(file, false).kind, platform::FileKind::regular);
  const std::vector<platform::TreeEntry> tree = platform::list_tree(holder);
  ASSERT_EQ(tree.size(), 1u);
  EXPECT_TRUE(fs::is_regular_file(tree[0].status));
  std::error_code ec;
  EXPECT_EQ(platform::remove_tree(holder, ec), 2u);
  EXPECT_FALSE(ec);
  EXPECT_EQ(platform::link_status(holder, ec).type(), fs::file_type::not_found);
}

// While a folder is being removed no link or junction can take its name:
// it is held from before it is looked at until it is gone, so it cannot be
// renamed away for one to be put in its place.
struct Swap {
  static inline fs::path folder, aside;
  static inline std::error_code refused;
  static inline int tries = 0;
  static void attempt(const fs::path& held) {
    if (held != folder) return;
    ++tries;
    fs::rename(folder, aside, refused);
  }
};

TEST_F(LinkTest, AFolderBeingRemovedCannotBeSwappedMeanwhile) {
  const fs::path tree = root_ / platform::to_path("지울 폴더");
  Swap::folder = tree / "sub";
  Swap::aside = root_ / "aside";
  Swap::refused.clear();
  Swap::tries = 0;
  fs::create_directories(Swap::folder);
  write(Swap::folder / "a.txt", "gone");
  platform::set_remove_tree_held_for_testing(Swap::attempt);
  std::error_code ec;
  const std::uintmax_t removed = platform::remove_tree(tree, ec);
  platform::set_remove_tree_held_for_testing(nullptr);
  if (Swap::tries == 0) GTEST_SKIP() << backend().name() << " removes a tree without holding it";
  EXPECT_TRUE(Swap::refused) << "the held folder was renamed";
  EXPECT_FALSE(ec) << ec.message();
  EXPECT_EQ(removed, 3u);
  EXPECT_EQ(platform::link_status(tree, ec).type(), fs::file_type::not_found);
  EXPECT_EQ(platform::link_status(Swap::aside, ec).type(), fs::file_type::not_found);
}

}  // namespace
}  // namespace conformance
