// One runtime copy: removed only when its receipt is old enough and matches
// every file, all checks finished before the first deletion.
#include <algorithm>

#include "foundation/errors.h"
#include "foundation/file_io.h"
#include "foundation/platform/links.h"
#include "foundation/platform/path_text.h"
#include "foundation/secure_store.h"
#include "updates/cache_maintenance.h"
#include "updates/runtime_receipt.h"

namespace velmora::cache_maintenance {
namespace fs = std::filesystem;
namespace {

// Removes an installed runtime copy after proving that it holds exactly the files its receipt
// lists. prune_runtime() makes the cheap checks on link, age and size, then checked_removal()
// reads the receipt, walks the tree and hashes each file. Deletion starts only when all of that
// has passed and runs from files to receipt to folders.
bool is_digest(const Json& value) {
  if (!value.is_string()) return false;
  const std::string& text = value.get_ref<const std::string&>();
  return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

// Compares whole path components, so "/a/bc" is not inside "/a/b". The base itself does not count
// as inside either.
bool inside(const fs::path& path, const fs::path& base) {
  const fs::path resolved = platform::weakly_canonical_path(path);
  auto mismatch = std::mismatch(base.begin(), base.end(), resolved.begin(), resolved.end());
  return mismatch.first == base.end() && resolved != base;
}

// Steps after the cheap checks; false on any refusal.
bool checked_removal(const fs::path& directory, const fs::path& receipt) {
  const fs::path base = platform::canonical_path(directory);
  json::ReadOptions options;
  options.maximum = MAX_RECEIPT;
  options.detect_encoding = false;
  const Json members = json::parse(file_io::read_file(receipt, MAX_RECEIPT), options);
  if (!members.is_object() || members.empty() || members.size() > MAX_RECEIPT_MEMBERS) return false;
  const std::vector<runtime_receipt::Entry> entries = runtime_receipt::list_tree(directory);
  std::vector<const runtime_receipt::Entry*> files;
  for (const auto& entry : entries) {
    // One link, or one entry resolving outside the folder, refuses the whole copy.
    if (entry.status.type() == fs::file_type::symlink || !inside(entry.path, base)) return false;
    if (fs::is_regular_file(entry.status) && entry.relative != RECEIPT) files.push_back(&entry);
  }
  // Equal counts plus the membership test below prove both sets equal: a file missing from the
  // receipt, or a listed file missing on disk, ends in refusal.
  if (files.size() != members.size()) return false;
  for (const auto* file : files)
    if (!members.contains(file->relative)) return false;
  for (const auto* file : files) {
    const Json& value = members[file->relative];
    // The digest's form is tested first, so a value that is no string is refused before it is read
    // as one.
    if (!is_digest(value) || value.get<std::string>() != secure_store::digest(file->path))
      return false;
  }
  for (const auto* file : files)
    fs::remove(file->path);
  fs::remove(receipt);
  std::vector<const runtime_receipt::Entry*> folders;
  for (const auto& entry : entries)
    if (fs::is_directory(platform::link_status(entry.path))) folders.push_back(&entry);
  // Counts separators: "bin" has depth 0 and "bin/x64" depth 1. Deeper folders must go first
  // because fs::remove() deletes a folder only when it is empty.
  auto depth = [](const runtime_receipt::Entry* e) {
    return std::count(e->relative.begin(), e->relative.end(), '/');
  };
  std::stable_sort(folders.begin(), folders.end(),
                   [&](auto* a, auto* b) { return depth(a) > depth(b); });
  for (const auto* folder : folders)
    fs::remove(folder->path);
  fs::remove(directory);
  return true;
}

}  // namespace

bool prune_runtime(const fs::path& directory, double now) {
  const fs::path receipt = directory / platform::to_path(RECEIPT);
  if (platform::is_link(directory)) return false;
  fs::file_status status = platform::link_status(receipt);
  if (status.type() == fs::file_type::symlink || !fs::is_regular_file(status)) return false;
  // The receipt's age stands for that of the whole copy, which must be at least 30 days.
  if (now - modified_seconds(receipt) < INSTALLER_AGE) return false;
  if (fs::file_size(receipt) > MAX_RECEIPT) return false;
  try {
    return checked_removal(directory, receipt);
  } catch (const OsError&) {
    return false;
  } catch (const ValueError&) {
    return false;
  } catch (const TypeError&) {
    return false;
  } catch (const fs::filesystem_error&) {
    return false;
  } catch (const Json::exception&) {
    return false;
  }
}

}  // namespace velmora::cache_maintenance
