// Pruning of dictionary data files and old installers.
#include "updates/cache_maintenance.h"

#include <algorithm>
#include <chrono>
#include <regex>

#include "foundation/errors.h"
#include "foundation/platform/links.h"
#include "foundation/platform/path_text.h"
#include "updates/runtime_receipt.h"

namespace velmora::cache_maintenance {
namespace fs = std::filesystem;
namespace {

// Decides which dictionary files and old installers may be deleted, and deletes them. Both prune
// functions list a folder, skip links and entries that resolve outside it, then demand an exact
// name and a minimum age. prune_installers() also sorts the version folders, spares the two newest
// and hands runtime copies to prune_runtime(). One reference time is taken at the start of a call,
// so all its entries are judged against the same moment.
bool is_hex_lower(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

// The first dot must be at index 64, which also proves that the 64 characters checked next exist.
// A name with a further suffix, such as ".cdb.bak", fails the extension comparison.
bool data_file_name(const std::string& name) {
  std::size_t dot = name.find('.');
  if (dot != 64) return false;
  if (!std::all_of(name.begin(), name.begin() + 64, is_hex_lower)) return false;
  std::string extension = name.substr(64);
  return extension == ".cdb" || extension == ".part";
}

// Three runs of decimal digits; empty when the name is no version folder.
std::vector<std::string> version_parts(const std::string& name) {
  static const std::regex pattern("([0-9]+)\\.([0-9]+)\\.([0-9]+)");
  std::smatch match;
  // The whole name must match, so "1.2.3-beta" yields no parts and its folder is left alone.
  if (!std::regex_match(name, match, pattern)) return {};
  return {match[1], match[2], match[3]};
}

// Whole numbers of any length compared as numbers.
bool number_less(std::string a, std::string b) {
  // Leading zeros go first, so that length can decide: "010" becomes "10" and is greater than "9".
  // For "000" the search finds nothing, the minimum clamps to the size and the text becomes empty,
  // equal to "0".
  a.erase(0, std::min(a.find_first_not_of('0'), a.size()));
  b.erase(0, std::min(b.find_first_not_of('0'), b.size()));
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

// The first differing part decides, so 1.10.0 is newer than 1.9.9. Equal versions give false both
// ways, as the sort's strict ordering requires.
bool newer(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  for (int i = 0; i < 3; ++i) {
    if (number_less(b[i], a[i])) return true;
    if (number_less(a[i], b[i])) return false;
  }
  return false;
}

bool runtime_folder_name(const std::string& name) {
  static const std::regex pattern("installer-runtime-[a-zA-Z0-9_-]+");
  return std::regex_match(name, pattern);
}

// The version in the name must be that of its folder: in "1.2.3", "Velmora-Setup-1.2.3.exe"
// matches and "Velmora-Setup-1.2.4.exe" does not.
bool installer_name(const std::string& name, const std::string& version) {
  for (const char* prefix : {"Velmora-Setup-", "Velmora-Protected-Setup-", "Velmora-Server-Setup-",
                             "Velmora-Pharmacist-Setup-"})
    if (name == prefix + version + ".exe") return true;
  return false;
}

// True only when this call deleted the file. A failure leaves the file out of the result and lets
// pruning continue.
bool remove_file(const fs::path& path) {
  std::error_code error;
  return fs::remove(path, error) && !error;
}

}  // namespace

double now_seconds() {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

double modified_seconds(const fs::path& path) {
  using namespace std::chrono;
  // File times may count from another epoch than the system clock, so they are converted before
  // being subtracted from now_seconds().
  auto time = fs::last_write_time(path);
  return duration<double>(file_clock::to_sys(time).time_since_epoch()).count();
}

std::vector<std::string> prune_data(const fs::path& directory, const std::set<std::string>& keep,
                                    std::optional<double> now, double grace_days) {
  std::vector<std::string> deleted;
  const fs::file_status own = platform::link_status(directory);
  // Of the folder itself a junction is followed like a folder; a link is not.
  if (!fs::exists(own) ||
      (own.type() == fs::file_type::symlink && !platform::is_junction(directory)))
    return deleted;
  const fs::path base = platform::canonical_path(directory);
  const double reference = now ? *now : now_seconds();
  for (const fs::directory_entry& entry : fs::directory_iterator(directory)) {
    const fs::path path = entry.path();
    fs::file_status status = platform::link_status(path);
    if (status.type() == fs::file_type::symlink || !fs::is_regular_file(status)) continue;
    if (platform::canonical_path(path).parent_path() != base) continue;
    const std::string name = platform::path_text(path.filename());
    if (!data_file_name(name) || keep.count(name)) continue;
    // Seven days are 604800 seconds; a file of exactly that age is deleted. A modification time in
    // the future gives a negative age and keeps the file, and a recent ".part" of a running
    // download is kept too.
    if (reference - modified_seconds(path) < grace_days * SECONDS_PER_DAY) continue;
    if (remove_file(path)) deleted.push_back(name);
  }
  return deleted;
}

std::vector<std::string> prune_installers(const fs::path& directory, std::optional<double> now) {
  std::vector<std::string> deleted;
  const fs::file_status own = platform::link_status(directory);
  // Stricter than prune_data(): no exception is made for a junction.
  if (!fs::exists(own) || own.type() == fs::file_type::symlink) return deleted;
  const fs::path base = platform::canonical_path(directory);
  const double reference = now ? *now : now_seconds();
  struct Folder {
    fs::path path;
    std::vector<std::string> parts;
  };
  std::vector<Folder> folders;
  for (const fs::directory_entry& entry : fs::directory_iterator(directory)) {
    fs::file_status status = platform::link_status(entry.path());
    if (status.type() == fs::file_type::symlink || !fs::is_directory(status)) continue;
    if (platform::canonical_path(entry.path()).parent_path() != base) continue;
    auto parts = version_parts(platform::path_text(entry.path().filename()));
    if (!parts.empty()) folders.push_back({entry.path(), parts});
  }
  std::stable_sort(folders.begin(), folders.end(),
                   [](const Folder& a, const Folder& b) { return newer(a.parts, b.parts); });
  // Sorted newest first, so indexes 0 and 1 are kept: of 1.2.0, 1.10.0 and 1.9.0 only 1.2.0 is
  // searched. With two folders or fewer the loop does nothing.
  for (std::size_t i = 2; i < folders.size(); ++i) {
    const fs::path& folder = folders[i].path;
    const std::string version = platform::path_text(folder.filename());
    const fs::path resolved = platform::canonical_path(folder);
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
      const fs::path path = entry.path();
      const std::string name = platform::path_text(path.filename());
      const std::string relative = platform::path_text(folder.filename() / path.filename());
      // This status follows links, but prune_runtime() refuses a linked folder itself. A runtime
      // folder is finished here whether or not it was removed.
      if (fs::is_directory(fs::status(path)) && runtime_folder_name(name)) {
        if (prune_runtime(path, reference)) deleted.push_back(relative);
        continue;
      }
      fs::file_status status = platform::link_status(path);
      if (!installer_name(name, version) || status.type() == fs::file_type::symlink ||
          !fs::is_regular_file(status) || platform::canonical_path(path).parent_path() != resolved)
        continue;
      // 2592000 seconds are 30 days. Only the installer is deleted; its version folder stays, even
      // when empty.
      if (reference - modified_seconds(path) < INSTALLER_AGE) continue;
      if (remove_file(path)) deleted.push_back(relative);
    }
  }
  return deleted;
}

}  // namespace velmora::cache_maintenance
