/*
 * Replaces a file so that a failed write leaves the old content in place. The data goes to a new
 * temporary file in the target's folder, is flushed and closed, and only then takes the target's
 * name. An error before that point removes the temporary file and is passed on to the caller.
 */
#include <atomic>
#include <cerrno>
#include <optional>
#include <random>

#include "foundation/errors.h"
#include "foundation/platform/file.h"
#include "foundation/platform/path_text.h"
#include "foundation/secure_crypto.h"

namespace velmora::secure_crypto {
namespace {

std::atomic<void (*)(const std::filesystem::path&)> g_fault{nullptr};

std::string random_part() {
  static const char alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789_";
  thread_local std::mt19937_64 engine{std::random_device{}()};
  // Both bounds are inclusive: sizeof is 38 with the closing zero, so the last index is 36, the
  // 37th character.
  std::uniform_int_distribution<std::size_t> pick(0, sizeof alphabet - 2);
  std::string out;
  for (int i = 0; i < 8; ++i)
    out += alphabet[pick(engine)];
  return out;
}

// A fresh temporary file beside the target; a taken name is never opened.
platform::File create_temporary(const std::filesystem::path& folder, std::string_view prefix) {
  platform::OpenOptions options;
  options.access = platform::Access::write;
  options.creation = platform::Creation::create_new;
  options.follow_links = false;
  options.permissions = 0600;
  for (int attempt = 0;; ++attempt) {
    try {
      return platform::File(
          folder / platform::to_path(std::string(prefix) + random_part() + ".tmp"), options);
    } catch (const OsError& error) {
      // Only a taken name leads to another try, with a new random part; the 102nd collision in a
      // row is passed on.
      if (error.errno_value() != EEXIST || attempt > 100) throw;
    }
  }
}

}  // namespace

void set_atomic_write_fault_for_testing(void (*fault)(const std::filesystem::path&)) {
  g_fault.store(fault);
}

void atomic_write(const std::filesystem::path& path, std::string_view raw) {
  // For a.json the temporary name looks like a.json.k3x_9bq0.tmp.
  atomic_write(path, raw, platform::path_text(path.filename()) + ".");
}

void atomic_write(const std::filesystem::path& path, std::string_view raw,
                  std::string_view temporary_prefix) {
  std::filesystem::path folder = path.parent_path();
  // A bare file name has no parent path; the current folder is meant.
  if (folder.empty()) folder = ".";
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) throw_os_error(platform::path_text(folder), ec.value());

  platform::File file = create_temporary(folder, temporary_prefix);
  const std::filesystem::path temporary = file.path();
  try {
    file.write_all(raw);
    // Flushed before the replacement, so that the target's name does not come to refer to data
    // still missing from the disk.
    file.flush_to_disk();
    file.close();
    if (auto fault = g_fault.load()) fault(temporary);
    platform::replace_file(temporary, path);
  } catch (...) {
    file = platform::File();  // closed before it is removed
    // The error code form does not throw, so a failed removal cannot hide the original exception.
    std::filesystem::remove(temporary, ec);
    throw;
  }
  // Make the rename itself durable; a failure here cannot undo the write.
  platform::sync_folder(folder);
}

}  // namespace velmora::secure_crypto
