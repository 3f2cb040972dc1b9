#pragma once
// The pharmacist's favourite products (nine-digit item ids) and watch words,
// kept in "pharmacy-workspace.json". A file that cannot be trusted is never
// overwritten: the object remembers why, shows empty lists and refuses every
// later save until a new object reads the file again.
#include <filesystem>
#include <string>
#include <string_view>

#include "foundation/json.h"

namespace velmora::pharmacy_workflow {

// CONFIG / "pharmacy-workspace.json", the default preferences file.
std::filesystem::path PREFERENCES();

// The single judge of a valid content: returns a new record {version 1,
// favorites, watchwords (trimmed)} or throws a ValueError with the rule's
// sentence. `version` must be the integer 1 (not true, not 1.0).
Json validate_preferences(const Json& value);

// The watch-word key: white space removed entirely, then full case folding.
std::string fold(std::string_view value);

class Preferences {
 public:
  // Reads the file at once; never fails because of the file's state.
  explicit Preferences(std::filesystem::path path = PREFERENCES());

  const std::filesystem::path& path() const { return path_; }
  // Empty when the file was read or is absent; else the refusal sentence.
  const std::string& error() const { return error_; }
  // The current content; replaced whole by each successful save.
  const Json& value() const { return value_; }

  // Stores `values` as the complete new list under "favorites" or
  // "watchwords". ValueError: refused state, another key, or a broken rule
  // (nothing written); OsError: the write failed (file and value unchanged).
  void save(std::string_view key, const Json& values);

 private:
  std::filesystem::path path_;
  std::string error_;
  Json value_;
};

}  // namespace velmora::pharmacy_workflow
