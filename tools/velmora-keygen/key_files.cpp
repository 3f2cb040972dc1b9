/*
 * Reads and writes small key files. New content goes to a randomly named temporary file beside the
 * target, is flushed and closed, and then replaces the target by a rename, so an interrupted write
 * does not leave half a file under the final name. write_if_changed first compares with what is
 * there and goes through that path only when the file differs. Platform errors become runtime
 * errors that name the failed step and the path.
 */
#include "tools/velmora-keygen/key_files.h"

#include <openssl/rand.h>

#include <cerrno>
#include <stdexcept>

#include "foundation/errors.h"
#include "foundation/platform/file.h"
#include "foundation/platform/links.h"
#include "foundation/platform/path_text.h"

namespace velmora::keygen {
namespace {

namespace fs = std::filesystem;

// Key records and generated sources are a few kilobytes.
constexpr std::size_t kMaxRead = 1048576;

[[noreturn]] void fail(const std::string& what, const fs::path& path, const OsError& error) {
  throw std::runtime_error(what + " " + platform::path_text(path) + ": " + error.what());
}

std::string random_suffix() {
  unsigned char bytes[8];
  if (RAND_bytes(bytes, sizeof bytes) != 1) throw std::runtime_error("no random bytes");
  return hex(std::string_view(reinterpret_cast<const char*>(bytes), sizeof bytes));
}

// A fresh file beside path that nobody else can have opened or linked.
platform::File create_temporary(const fs::path& path, unsigned mode) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path temporary = path;
    temporary += platform::to_path(".tmp-" + random_suffix());
    try {
      return platform::File(
          temporary, {platform::Access::write, platform::Creation::create_new, false, false, mode});
    } catch (const OsError& error) {
      // Only a name that is already taken is worth another try with a new suffix; other errors end
      // the loop at once.
      if (error.errno_value() != EEXIST) fail("cannot create", temporary, error);
    }
  }
  throw std::runtime_error("cannot create a temporary file beside " + platform::path_text(path));
}

}  // namespace

std::string hex(std::string_view bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (char c : bytes) {
    // Without the cast, a byte above 127 could be negative and index before the digits. The byte
    // 0x3f gives "3" and then "f".
    const auto b = static_cast<unsigned char>(c);
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

std::string read_small_file(const fs::path& path) {
  try {
    platform::File file(path, {});
    std::string out;
    char buffer[8192];
    while (std::size_t n = file.read(buffer, sizeof buffer)) {
      out.append(buffer, n);
      // Checked after each chunk, so memory use passes the limit by one buffer at most.
      if (out.size() > kMaxRead)
        throw std::runtime_error(platform::path_text(path) + " is larger than a key file can be");
    }
    return out;
  } catch (const OsError& error) {
    fail("cannot read", path, error);
  }
}

void write_new_file(const fs::path& path, std::string_view bytes, unsigned mode) {
  fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
  fs::create_directories(folder);
  platform::File file = create_temporary(path, mode);
  const fs::path temporary = file.path();
  // Moves along with the work so that the handler can say which step failed, and whether to name
  // the target or the temporary file.
  const char* step = "cannot write";
  try {
    file.write_all(bytes);
    step = "cannot sync";
    file.flush_to_disk();
    step = "cannot close";
    file.close();
    step = "cannot rename over";
    platform::replace_file(temporary, path);
  } catch (const OsError& error) {
    // Assigning an empty File lets go of the handle first, since Windows does not normally delete
    // a file that is still open.
    file = platform::File();
    std::error_code ignored;
    fs::remove(temporary, ignored);
    fail(step, std::string(step) == "cannot rename over" ? path : temporary, error);
  }
  // The rename is a change to the folder, so the folder is synced after it.
  platform::sync_folder(folder);
}

void write_if_changed(const fs::path& path, std::string_view bytes, unsigned mode) {
  std::error_code error;
  fs::file_status status = platform::link_status(path, error);
  if (fs::is_regular_file(status) && read_small_file(path) == bytes) {
    // A file left by an older build may be wider open than it should be.
    fs::perms now = status.permissions() & fs::perms::mask;
    // The mask can only take permissions away: with mode 0600, a file at 0644 becomes 0600, and
    // one at 0400 stays as it is.
    fs::perms allowed = now & static_cast<fs::perms>(mode);
    if (now != allowed) fs::permissions(path, allowed);
    return;
  }
  write_new_file(path, bytes, mode);
}

}  // namespace velmora::keygen
