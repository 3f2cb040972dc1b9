#pragma once
// The user's saved products: a small file of ids in the configuration folder.
// A file that cannot be read is never overwritten.
#include <filesystem>
#include <set>
#include <string>
#include <string_view>

namespace velmora::product_showcase {

class Preferences {
 public:
  // Reads the file at once; default CONFIG/product-showcase.json.
  explicit Preferences(std::filesystem::path path = default_path());
  static std::filesystem::path default_path();

  // Saves key when it was not saved, removes it when it was, and stores the
  // file; true when key is saved afterwards. Refuses every change while error
  // is set; on any failure saved and the file stay as they were.
  bool toggle(std::string_view key);

  const std::filesystem::path& path() const { return path_; }
  const std::set<std::string>& saved() const { return saved_; }
  // Empty, or the sentence that says the file was kept unread.
  const std::string& error() const { return error_; }

  static constexpr std::size_t MAX_SAVED = 500;
  static constexpr std::size_t MAX_FILE = 64000;

 private:
  std::filesystem::path path_;
  std::set<std::string> saved_;
  std::string error_;
};

}  // namespace velmora::product_showcase
