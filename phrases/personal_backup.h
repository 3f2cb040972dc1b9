#pragma once
// The personal backup file: the settings record (with the user's phrases) and
// the pharmacy preferences in one JSON file, guarded by a SHA-256 digest of
// its canonical form. The digest detects a changed or damaged file; it carries
// no key. Restore keeps safety copies and rolls back a half-done restore.
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "foundation/app_paths.h"
#include "foundation/json.h"

namespace velmora::personal_backup {

// The personal files a backup may hold, in this order; the first is required.
inline constexpr std::array<std::string_view, 2> FILES{"desktop-settings.json",
                                                       "pharmacy-workspace.json"};
// The largest backup file that is read.
inline constexpr std::uintmax_t MAX_BYTES = 2097152;

// UTF-8 JSON with members sorted by code point at every level, no white space
// and only the escapes JSON requires.
std::string canonical(const Json& value);

// A new files record (file name -> validated content), settings first.
Json validate_files(const Json& files);

// Replaces path with raw in one rename (temporary "personal-<random>.tmp").
void atomic(const std::filesystem::path& path, std::string_view raw);

// Writes a backup of the given records to path and returns the object written
// (format, product, created_at, files, sha256). Named so because `export` is
// a keyword.
Json export_backup(const std::filesystem::path& path, const Json& settings,
                   const Json& preferences);

struct Inspection {
  Json files;
  Json summary;  // {phrases, favorites, created_at}
};
// Reads and checks a backup file; reads only.
Inspection inspect(const std::filesystem::path& path);

struct Restoration {
  Json files;  // as written: the settings record has "enabled" false
  Json summary;
  std::filesystem::path safety_folder;  // directory/restore-backups/<stamp>
};
// Replaces the personal files in directory by the backup's, after copying the
// current ones to a new safety folder. A failed write rolls back the files
// already written.
Restoration restore(const std::filesystem::path& path,
                    const std::filesystem::path& directory = app_paths::config());

}  // namespace velmora::personal_backup
