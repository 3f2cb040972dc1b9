// Which Windows reparse points are links: only name surrogates. A folder in
// a synced folder (cloud files), a deduplicated file or a projected folder
// stays what the user sees; links and junctions, and a reparse point whose
// tag is unknown, are refused as links.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>

#include "foundation/platform/reparse_points.h"

namespace velmora::seam_test {
namespace {

namespace fs = std::filesystem;
using platform::EntryAttributes;

constexpr std::uint32_t kFile = 0x20;         // FILE_ATTRIBUTE_ARCHIVE
constexpr std::uint32_t kFolder = 0x10;       // FILE_ATTRIBUTE_DIRECTORY
constexpr std::uint32_t kReparse = 0x400;     // FILE_ATTRIBUTE_REPARSE_POINT
constexpr std::uint32_t kOffline = 0x400000;  // FILE_ATTRIBUTE_RECALL_ON_DATA_ACCESS

TEST(ReparsePointSeam, OnlyNameSurrogatesAreLinks) {
  struct Case {
    const char* what;
    EntryAttributes entry;
    fs::file_type type;
  } cases[] = {
      {"plain file", {kFile, 0}, fs::file_type::regular},
      {"plain folder", {kFolder, 0}, fs::file_type::directory},
      {"file symbolic link", {kFile | kReparse, 0xA000000C}, fs::file_type::symlink},
      {"folder symbolic link", {kFolder | kReparse, 0xA000000C}, fs::file_type::symlink},
      {"junction", {kFolder | kReparse, 0xA0000003}, fs::file_type::symlink},
      {"WSL symbolic link", {kFile | kReparse, 0xA000001D}, fs::file_type::symlink},
      {"another maker's name surrogate", {kFile | kReparse, 0x20000123}, fs::file_type::symlink},
      // Wine shows a link the host made with the attribute and no tag.
      {"reparse point, tag unread", {kFolder | kReparse, 0}, fs::file_type::symlink},
      {"cloud placeholder file", {kFile | kReparse | kOffline, 0x9000001A}, fs::file_type::regular},
      {"cloud placeholder folder", {kFolder | kReparse, 0x9000301A}, fs::file_type::directory},
      {"synced folder's own tag", {kFolder | kReparse, 0x80000021}, fs::file_type::directory},
      {"deduplicated file", {kFile | kReparse, 0x80000013}, fs::file_type::regular},
      {"single-instance file", {kFile | kReparse, 0x80000007}, fs::file_type::regular},
      {"archived (HSM) file", {kFile | kReparse, 0xC0000004}, fs::file_type::regular},
      {"projected folder", {kFolder | kReparse, 0x9000001C}, fs::file_type::directory},
      {"container file", {kFile | kReparse, 0x80000018}, fs::file_type::regular},
      {"app execution alias", {kFile | kReparse, 0x8000001B}, fs::file_type::regular},
      {"Unix socket", {kFile | kReparse, 0x80000023}, fs::file_type::regular},
      // A tag without the attribute describes nothing.
      {"tag, no reparse attribute", {kFolder, 0xA0000003}, fs::file_type::directory},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::entry_type(c.entry), c.type) << c.what;
    EXPECT_EQ(platform::is_link_entry(c.entry), c.type == fs::file_type::symlink) << c.what;
  }
}

}  // namespace
}  // namespace velmora::seam_test
