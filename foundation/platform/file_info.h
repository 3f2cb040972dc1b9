#pragma once
// What the system tells of a path without opening it.
#include <cstdint>
#include <filesystem>

namespace velmora::platform {

// Names one file on one volume: two paths or handles with equal identities
// are the same file.
struct FileIdentity {
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
  bool operator==(const FileIdentity&) const = default;
};

enum class FileKind { regular, folder, link, other };

struct FileInfo {
  FileKind kind = FileKind::other;
  std::uint64_t size = 0;
  // Last modification in nanoseconds since an epoch fixed per system.
  std::int64_t modified_ns = 0;
  FileIdentity identity;
};

// OsError when the path cannot be examined (not_found() for a missing one).
// Without follow_links a link is described itself.
FileInfo file_info(const std::filesystem::path& path, bool follow_links = true);

// A new folder (not its parents); EEXIST when the name is taken.
void make_folder(const std::filesystem::path& path);

}  // namespace velmora::platform
