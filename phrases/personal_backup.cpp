/*
 * Writes the settings and pharmacy preferences into one backup file with a digest, and reads such
 * a file back. Export and inspection share validate_files and digest_of, so both sides apply the
 * same rules. restore starts with inspect, reads the present files into memory, stores them in a
 * dated safety folder and only then replaces them one by one. If a replacement fails, the ones
 * already made are undone from memory and the error goes on to the caller.
 */
#include "phrases/personal_backup.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <optional>
#include <utility>
#include <vector>

#include "foundation/errors.h"
#include "foundation/file_io.h"
#include "foundation/json_file.h"
#include "foundation/platform/file_info.h"
#include "foundation/platform/path_text.h"
#include "foundation/secure_crypto.h"
#include "foundation/secure_store.h"
#include "foundation/text.h"
#include "pharmacy/pharmacy_workflow_preferences.h"
#include "settings/desktop_settings.h"

namespace velmora::personal_backup {
namespace {

namespace fs = std::filesystem;

const char* const kProduct = "velmora-personal";
const char* const kNotBackup = "벨모라 개인 자료 백업 파일인지 확인하세요.";
const char* const kTooLarge = "백업 파일이 너무 큽니다.";
const char* const kUnsupported = "지원하는 개인 자료 백업 형식이 아닙니다.";
const char* const kTampered = "백업 파일 내용이 변경되었거나 손상되었습니다.";

// The order of FILES decides which entry is the settings and which the preferences.
const std::string kSettings(FILES[0]);
const std::string kPreferences(FILES[1]);
const std::array<const char*, 5> kMembers{"format", "product", "created_at", "files", "sha256"};

using Clock = std::chrono::system_clock;

// Whole seconds and the microseconds past them.
std::pair<std::time_t, long> split(Clock::time_point now) {
  // Rounding down keeps the microseconds between 0 and 999999, even for a time before 1970.
  auto seconds = std::chrono::floor<std::chrono::seconds>(now);
  auto micros = std::chrono::duration_cast<std::chrono::microseconds>(now - seconds);
  return {Clock::to_time_t(seconds), static_cast<long>(micros.count())};
}

// ISO 8601 in UTC with "+00:00"; the microseconds only when they are not zero.
std::string created_at(Clock::time_point now) {
  auto [seconds, micros] = split(now);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char out[64];
  std::size_t n = std::strftime(out, sizeof out, "%Y-%m-%dT%H:%M:%S", &utc);
  // 500 microseconds after noon ends in "12:00:00.000500+00:00"; on the full second the fraction
  // is left out.
  if (micros != 0)
    n += static_cast<std::size_t>(std::snprintf(out + n, sizeof out - n, ".%06ld", micros));
  return std::string(out, n) + "+00:00";
}

// Local time as YYYYMMDD-HHMMSS-ffffff, the safety folder's name.
std::string stamp(Clock::time_point now) {
  auto [seconds, micros] = split(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  char out[64];
  std::size_t n = std::strftime(out, sizeof out, "%Y%m%d-%H%M%S", &local);
  // The fraction is always six digits wide, so all names have the same layout and sort by local
  // time.
  std::snprintf(out + n, sizeof out - n, "-%06ld", micros);
  return out;
}

// The digest covers all members but itself, which lets export call this before "sha256" exists and
// inspect call it afterwards. It is taken over the canonical text of the content, not over the
// indented bytes of the file.
std::string digest_of(const Json& backup) {
  Json content = backup;
  content.erase("sha256");
  return secure_store::sha256_hex(canonical(content));
}

// The file's bytes, or nothing when it does not exist.
std::optional<std::string> current_bytes(const fs::path& path) {
  std::error_code ec;
  // An absent file gives no value, an empty file an empty string. restore relies on the difference
  // when it undoes a write.
  bool exists = fs::exists(path, ec);
  if (ec) throw_os_error(platform::path_text(path), ec.value());
  if (!exists) return std::nullopt;
  return file_io::read_file(path);
}

// Expects files that validate_files has returned, as it reads the lists without checking them.
// Missing preferences count as 0 favourites.
Json summary_of(const Json& files, const Json& created) {
  std::size_t favorites =
      files.contains(kPreferences) ? files[kPreferences]["favorites"].size() : 0;
  return Json{{"phrases", files[kSettings]["phrases"].size()},
              {"favorites", favorites},
              {"created_at", created}};
}

}  // namespace

std::string canonical(const Json& value) {
  return json::dump_canonical(value);
}

Json validate_files(const Json& files) {
  // The settings are required and the preferences optional; any other name is refused. The result
  // is built from what the two validators return, not from the input.
  if (!files.is_object() || !files.contains(kSettings)) throw ValueError(kNotBackup);
  for (const auto& [name, content] : files.items())
    if (std::find(FILES.begin(), FILES.end(), name) == FILES.end()) throw ValueError(kNotBackup);
  Json result = Json::object();
  result[kSettings] = desktop_app::validate_settings(files[kSettings]);
  if (files.contains(kPreferences))
    result[kPreferences] = pharmacy_workflow::validate_preferences(files[kPreferences]);
  return result;
}

void atomic(const fs::path& path, std::string_view raw) {
  secure_crypto::atomic_write(path, raw, "personal-");
}

Json export_backup(const fs::path& path, const Json& settings, const Json& preferences) {
  Json files = validate_files(Json{{kSettings, settings}, {kPreferences, preferences}});
  Json backup{{"format", 1},
              {"product", kProduct},
              {"created_at", created_at(Clock::now())},
              {"files", std::move(files)}};
  // Must come after the other four members are in place, as a later change to them would no longer
  // match the digest.
  backup["sha256"] = digest_of(backup);
  atomic(path, json::dump_indented(backup));
  return backup;
}

Inspection inspect(const fs::path& path) {
  json::FileReadOptions options;
  options.maximum = MAX_BYTES;  // refused while reading, before any parsing
  options.too_large = kTooLarge;
  options.not_utf8 = "'utf-8' codec can't decode the backup file";
  options.skip_bom = true;
  Json backup = json::read_file(path, options);

  // The number of members and the presence of all five names together rule out extra members.
  bool shape = backup.is_object() && backup.size() == kMembers.size() &&
               std::all_of(kMembers.begin(), kMembers.end(),
                           [&](const char* name) { return backup.contains(name); });
  if (!shape || !json::is_integer(backup["format"]) || backup["format"] != 1 ||
      backup["product"] != kProduct)
    throw ValueError(kUnsupported);
  // Compared before validate_files, which may change the content, for example by trimming watch
  // words; the digest belongs to the content as stored.
  if (backup["sha256"] != digest_of(backup)) throw ValueError(kTampered);

  Json files = validate_files(backup["files"]);
  Json summary = summary_of(files, backup["created_at"]);
  return Inspection{std::move(files), std::move(summary)};
}

Restoration restore(const fs::path& path, const fs::path& directory) {
  // An unusable backup throws here, before the directory is touched.
  Inspection backup = inspect(path);
  Json files = std::move(backup.files);

  std::error_code ec;
  fs::create_directories(directory, ec);
  if (ec) throw_os_error(platform::path_text(directory), ec.value());

  // All old contents are read before the first write, so a file that cannot be read stops the
  // restore while the files are still as they were. A file missing from the backup is not listed
  // here and stays as it is.
  std::vector<std::pair<std::string, std::optional<std::string>>> saved;
  for (const auto& [name, content] : files.items())
    saved.emplace_back(name, current_bytes(directory / platform::to_path(name)));

  fs::path safety = directory / "restore-backups" / platform::to_path(stamp(Clock::now()));
  fs::create_directories(safety.parent_path(), ec);
  if (ec) throw_os_error(platform::path_text(safety.parent_path()), ec.value());
  platform::make_folder(safety);
  // The safety copies are complete before anything is replaced. A file that did not exist has no
  // copy.
  for (const auto& [name, bytes] : saved)
    if (bytes) atomic(safety / platform::to_path(name), *bytes);

  // A restored backup never switches autocomplete on by itself.
  files[kSettings]["enabled"] = false;

  std::vector<std::size_t> written;
  try {
    for (std::size_t i = 0; i < saved.size(); ++i) {
      const std::string& name = saved[i].first;
      atomic(directory / platform::to_path(name), json::dump_indented(files[name]));
      // Noted only after the write has returned, so the undo step touches just the files that were
      // really replaced.
      written.push_back(i);
    }
  } catch (...) {
    // Put back what was replaced, newest first; a failure here is reported instead.
    for (auto it = written.rbegin(); it != written.rend(); ++it) {
      const auto& [name, bytes] = saved[*it];
      if (bytes) {
        atomic(directory / platform::to_path(name), *bytes);
      } else {
        // There was no such file before, so undoing means removing the new one.
        std::error_code removal;
        fs::remove(directory / platform::to_path(name), removal);
        if (removal)
          throw_os_error(platform::path_text(directory / platform::to_path(name)), removal.value());
      }
    }
    // Passes on the original error once the old state is back.
    throw;
  }
  return Restoration{std::move(files), std::move(backup.summary), safety};
}

}  // namespace velmora::personal_backup
