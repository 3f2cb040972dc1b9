#include "tools/velmora-keygen/key_files.h"

#include <fcntl.h>
#include <openssl/rand.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace velmora::keygen {
namespace {

namespace fs = std::filesystem;

// Key records and generated sources are a few kilobytes.
constexpr std::size_t kMaxRead = 1048576;

[[noreturn]] void fail(const std::string& what, const fs::path& path, int error) {
  throw std::runtime_error(what + " " + path.string() + ": " + std::strerror(error));
}

std::string random_suffix() {
  unsigned char bytes[8];
  if (RAND_bytes(bytes, sizeof bytes) != 1) throw std::runtime_error("no random bytes");
  return hex(std::string_view(reinterpret_cast<const char*>(bytes), sizeof bytes));
}

// A fresh file beside path that nobody else can have opened or linked.
int create_temporary(const fs::path& path, mode_t mode, fs::path& temporary) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = path;
    temporary += ".tmp-" + random_suffix();
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0) return fd;
    if (errno != EEXIST) fail("cannot create", temporary, errno);
  }
  throw std::runtime_error("cannot create a temporary file beside " + path.string());
}

void write_all(int fd, std::string_view bytes, const fs::path& temporary) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) fail("cannot write", temporary, n < 0 ? errno : EIO);
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void sync_folder(const fs::path& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) fail("cannot open", folder, errno);
  int synced = ::fsync(fd);
  int error = errno;
  if (::close(fd) != 0 && synced == 0) fail("cannot close", folder, errno);
  if (synced != 0) fail("cannot sync", folder, error);
}

}  // namespace

std::string hex(std::string_view bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

std::string read_small_file(const fs::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) fail("cannot read", path, errno);
  std::string out;
  char buffer[8192];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int error = errno;
      ::close(fd);
      fail("cannot read", path, error);
    }
    if (n == 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
    if (out.size() > kMaxRead) {
      ::close(fd);
      throw std::runtime_error(path.string() + " is larger than a key file can be");
    }
  }
  ::close(fd);
  return out;
}

void write_new_file(const fs::path& path, std::string_view bytes, mode_t mode) {
  fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
  fs::create_directories(folder);
  fs::path temporary;
  int fd = create_temporary(path, mode, temporary);
  try {
    try {
      write_all(fd, bytes, temporary);
      if (::fsync(fd) != 0) fail("cannot sync", temporary, errno);
    } catch (...) {
      ::close(fd);
      throw;
    }
    if (::close(fd) != 0) fail("cannot close", temporary, errno);
    if (::rename(temporary.c_str(), path.c_str()) != 0) fail("cannot rename over", path, errno);
  } catch (...) {
    ::unlink(temporary.c_str());
    throw;
  }
  sync_folder(folder);
}

void write_if_changed(const fs::path& path, std::string_view bytes, mode_t mode) {
  std::error_code error;
  fs::file_status status = fs::symlink_status(path, error);
  if (fs::is_regular_file(status) && read_small_file(path) == bytes) {
    // A file left by an older build may be wider open than it should be.
    fs::perms now = status.permissions() & fs::perms::mask;
    fs::perms allowed = now & static_cast<fs::perms>(mode);
    if (now != allowed) fs::permissions(path, allowed);
    return;
  }
  write_new_file(path, bytes, mode);
}

}  // namespace velmora::keygen
