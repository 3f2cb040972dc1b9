#pragma once
// A private folder for one fuzzing process, removed when it ends. It lies in
// memory (/dev/shm) where there is one: the targets write files on every run,
// and a disk would make each atomic write wait for its flush.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace velmora::fuzzing {

class Scratch {
 public:
  Scratch() {
    std::error_code ec;
    std::filesystem::path base = "/dev/shm";
    if (!std::filesystem::is_directory(base, ec) || ::access(base.c_str(), W_OK) != 0)
      base = std::filesystem::temp_directory_path();
    std::string pattern = (base / "velmora-fuzz-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    path_ = pattern;
  }
  ~Scratch() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The process's scratch folder, made on first use.
inline const std::filesystem::path& scratch() {
  static const Scratch folder;
  return folder.path();
}

}  // namespace velmora::fuzzing
