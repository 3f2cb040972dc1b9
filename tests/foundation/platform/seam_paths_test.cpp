// Text and paths through the seam: Korean names reach the system as written
// and come back as the same UTF-8, and paths resolve without the standard
// library's own link handling.
#include <cstdio>
#include <memory>
#include <set>

#include "foundation/platform/c_file.h"
#include "foundation/platform/file_info.h"
#include "foundation/platform/links.h"
#include "foundation/platform/path_text.h"
#include "tests/foundation/platform/seam_child.h"
#include "tests/foundation/platform/seam_fixture.h"

namespace velmora::seam_test {
namespace {

namespace fs = std::filesystem;
using platform::path_text;
using platform::to_path;

using PathSeamTest = SeamTest;

// Gives the bare entry names of one folder, without descending into subfolders. A set makes the
// comparison independent of the order in which the system lists entries.
std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.insert(path_text(entry.path().filename()));
  return names;
}

TEST_F(PathSeamTest, KoreanTextIsThePathTheSystemShows) {
  const fs::path name = to_path("처방.xlsx");
  // The code points themselves, not one per byte of their UTF-8.
  EXPECT_EQ(name.u16string(), u"처방.xlsx");
  EXPECT_EQ(name.extension(), ".xlsx");
  EXPECT_EQ(path_text(name), "처방.xlsx");
  const fs::path joined = to_path("약국 프로그램") / name;
  // operator/ puts in the system's preferred separator, a backslash on Windows, so the generic
  // form is compared and one literal fits both systems.
  EXPECT_EQ(platform::generic_path_text(joined), "약국 프로그램/처방.xlsx");
  EXPECT_EQ(to_path(path_text(joined)), joined);
  EXPECT_EQ(path_text(joined.parent_path()), "약국 프로그램");
  EXPECT_EQ(path_text(to_path("")), "");
}

TEST_F(PathSeamTest, FilesWithKoreanNamesOpenListAndResolve) {
  const fs::path folder = folder_ / to_path("약국 프로그램");
  const fs::path file = folder / to_path("처방.xlsx");
  platform::make_folder(folder);
  write_file(file, "workbook");
  EXPECT_EQ(read_all(file), "workbook");
  EXPECT_EQ(names_in(folder_), std::set<std::string>{"약국 프로그램"});
  EXPECT_EQ(names_in(folder), std::set<std::string>{"처방.xlsx"});

  // unique_ptr does not call its deleter on null, so a failed open leaves through the ASSERT below
  // without an fclose.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> stream(platform::open_c_file(file, "rb"),
                                                         &std::fclose);
  ASSERT_NE(stream, nullptr);
  char bytes[8] = {};
  // "workbook" is eight bytes and fills the array exactly. No terminator is stored, so the array
  // must not be used as a C string.
  EXPECT_EQ(std::fread(bytes, 1, sizeof bytes, stream.get()), 8u);

  // Resolution keeps the names, through ".." and for a tail not made yet.
  const fs::path resolved = platform::canonical_path(folder / ".." / to_path("약국 프로그램"));
  EXPECT_EQ(resolved.filename(), to_path("약국 프로그램"));
  EXPECT_TRUE(resolved.is_absolute());
  EXPECT_EQ(platform::canonical_path(file), resolved / to_path("처방.xlsx"));
  // The new folder does not exist, so the ".." after it can only cancel its name; what remains is
  // the resolved existing folder plus the file name.
  EXPECT_EQ(
      platform::weakly_canonical_path(folder / to_path("새 폴더") / ".." / to_path("결과.json")),
      resolved / to_path("결과.json"));
  // A missing file is reported in two ways: the overload with an error code returns an empty path
  // and sets the code, the one without throws.
  std::error_code ec;
  EXPECT_TRUE(platform::canonical_path(folder / to_path("없음.xlsx"), ec).empty());
  EXPECT_EQ(ec, std::errc::no_such_file_or_directory);
  EXPECT_THROW(platform::canonical_path(folder / to_path("없음.xlsx")), fs::filesystem_error);
}

TEST_F(PathSeamTest, AnotherProgramWritesWhereAKoreanArgumentPoints) {
  const fs::path folder = folder_ / to_path("약국 프로그램");
  platform::make_folder(folder);
  EXPECT_EQ(run_child({"echo", path_text(folder / to_path("처방.txt")), "받음"}), kEchoed);
  // The two Korean syllables take six UTF-8 bytes and the child ends the argument with a zero
  // byte, which makes 7. The explicit length keeps that zero; a plain literal would stop before
  // it.
  EXPECT_EQ(read_all(folder / to_path("처방.txt")), std::string("받음\0", 7));
}

TEST_F(PathSeamTest, TreeListsFoldersBeforeTheirFilesAndRemovesWhole) {
  const fs::path root = folder_ / to_path("약국 프로그램");
  platform::make_folder(root);
  platform::make_folder(root / to_path("처방"));
  platform::make_folder(root / to_path("처방") / "deep");
  write_file(root / to_path("처방") / "deep" / to_path("기록.txt"), "a");
  write_file(root / "top.txt", "b");

  std::vector<std::string> listed;
  for (const platform::TreeEntry& entry : platform::list_tree(root)) {
    const std::string relative = platform::generic_path_text(entry.path.lexically_relative(root));
    // The slash marks folders, so the comparison below checks each entry's type as well as its
    // place.
    listed.push_back(relative + (fs::is_directory(entry.status) ? "/" : ""));
  }
  const std::vector<std::string> inner = {"처방/", "처방/deep/", "처방/deep/기록.txt"};
  // Directory order is the system's; a folder still comes before its content.
  ASSERT_EQ(listed.size(), 4u);
  // top.txt is the only sibling of the first inner folder, so a listing that finishes one subtree
  // before the next entry has it first or last. When it is first, the range starts at 1 and ends
  // at 1 + 3 = 4, which the size check above keeps within the vector.
  const auto first = listed.front() == "top.txt" ? listed.begin() + 1 : listed.begin();
  EXPECT_EQ(std::vector<std::string>(first, first + 3), inner);

  std::error_code ec;
  // The count includes the root itself: three folders and two files make 5.
  EXPECT_EQ(platform::remove_tree(root, ec), 5u);
  EXPECT_FALSE(ec);
  EXPECT_EQ(platform::link_status(root, ec).type(), fs::file_type::not_found);
  // Removing a tree that is already gone is no error and counts 0, whereas listing it throws.
  EXPECT_EQ(platform::remove_tree(root, ec), 0u);
  EXPECT_FALSE(ec);
  EXPECT_THROW(platform::list_tree(root), fs::filesystem_error);
}

}  // namespace
}  // namespace velmora::seam_test
