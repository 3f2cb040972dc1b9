#pragma once
// An open file of the operating system, closed when the object goes. Every
// failure is an OsError with an errno-style code, so callers test not_found()
// and friends the same way on every system.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "foundation/platform/file_info.h"

namespace velmora::platform {

enum class Access { read, write, read_write };

enum class Creation {
  open_existing,  // the file must exist
  open_or_create,
  truncate_or_create,
  create_new,  // exclusive: a name that exists is never opened (EEXIST)
};

struct OpenOptions {
  Access access = Access::read;
  Creation creation = Creation::open_existing;
  // A link at the last component fails with ELOOP instead of being followed.
  bool follow_links = true;
  bool append = false;
  // Permission bits for a new file where the system has them.
  unsigned permissions = 0644;
};

class File {
 public:
  File() = default;
  File(const std::filesystem::path& path, const OpenOptions& options);
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();

  bool is_open() const { return handle_ != kClosed; }
  const std::filesystem::path& path() const { return path_; }

  // Up to size bytes; 0 at the end of the file.
  std::size_t read(char* buffer, std::size_t size);
  // Every byte, retrying short writes.
  void write_all(std::string_view bytes);
  // Forces the content to the disk.
  void flush_to_disk();
  // Closes and reports a failure that closing reveals.
  void close();

  FileInfo info() const;
  // Owned by the current user and closed to everyone else (always true where
  // the system keeps no such bits).
  bool private_to_user() const;

  // The system's handle (a descriptor or a HANDLE) for the seam's own files.
  std::intptr_t native() const { return handle_; }

 private:
  static constexpr std::intptr_t kClosed = -1;
  std::intptr_t handle_ = kClosed;
  std::filesystem::path path_;
};

// Moves from onto to in one step that replaces an existing target, written
// through to the disk.
void replace_file(const std::filesystem::path& from, const std::filesystem::path& to);
// Makes a rename inside folder durable where the system needs that; errors
// are ignored, a finished write cannot be undone by them.
void sync_folder(const std::filesystem::path& folder) noexcept;

}  // namespace velmora::platform
