/*
 * Classifies an entry as link, directory or regular file from its attribute bits and reparse tag
 * alone, without asking the system.
 */
#include "foundation/platform/reparse_points.h"

namespace velmora::platform {

namespace {

// IsReparseTagNameSurrogate: bit 29 of the tag.
constexpr std::uint32_t kNameSurrogate = 0x20000000;

}  // namespace

bool is_link_entry(const EntryAttributes& entry) noexcept {
  if ((entry.attributes & kAttributeReparsePoint) == 0) return false;
  // A symbolic link's tag, 0xA000000C, has the bit set.
  return entry.reparse_tag == 0 || (entry.reparse_tag & kNameSurrogate) != 0;
}

std::filesystem::file_type entry_type(const EntryAttributes& entry) noexcept {
  // Tested first, because a junction carries the directory bit too.
  if (is_link_entry(entry)) return std::filesystem::file_type::symlink;
  if ((entry.attributes & kAttributeDirectory) != 0) return std::filesystem::file_type::directory;
  return std::filesystem::file_type::regular;
}

}  // namespace velmora::platform
