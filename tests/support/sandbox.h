#pragma once
// Temporary folders, and a temporary HOME and CONFIG for each test.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace velmora::testing {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& rel) const { return path_ / rel; }

 private:
  std::filesystem::path path_;
};

// Points HOME and CONFIG at a fresh temporary folder for its lifetime and
// restores both as they were (an unset HOME stays unset).
class Sandbox {
 public:
  Sandbox();
  ~Sandbox();
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;
  const std::filesystem::path& home() const { return home_.path(); }
  std::filesystem::path config() const;

 private:
  TempDir home_;
  std::optional<std::string> previous_home_;
  std::optional<std::filesystem::path> previous_config_;
};

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, std::string_view bytes);

}  // namespace velmora::testing
