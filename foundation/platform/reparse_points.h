#pragma once
// Which Windows reparse points are links. Only a name surrogate (a symbolic
// link, a junction) leads to another place; a cloud placeholder, a
// deduplicated file and every other reparse point stand for the file or
// folder itself, as the user sees it. The rule is arithmetic on what
// Windows reports, so every build tests it, not only the Windows one.
#include <cstdint>
#include <filesystem>

namespace velmora::platform {

// The attribute bits this rule reads, as Windows numbers them.
inline constexpr std::uint32_t kAttributeDirectory = 0x10;
inline constexpr std::uint32_t kAttributeReparsePoint = 0x400;

// What Windows tells of an entry itself: its attribute bits and, for a
// reparse point, its tag (0 when the tag could not be read).
struct EntryAttributes {
  std::uint32_t attributes = 0;
  std::uint32_t reparse_tag = 0;
};

// A link or junction: a reparse point whose tag is a name surrogate. One
// whose tag could not be read counts as a link, the side that refuses:
// Wine shows the host's links with tag 0.
bool is_link_entry(const EntryAttributes& entry) noexcept;
// symlink for a link or junction, otherwise directory or regular.
std::filesystem::file_type entry_type(const EntryAttributes& entry) noexcept;

}  // namespace velmora::platform
