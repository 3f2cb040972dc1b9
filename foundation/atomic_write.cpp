#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <random>

#include "foundation/errors.h"
#include "foundation/file_io.h"
#include "foundation/secure_crypto.h"

namespace velmora::secure_crypto {
namespace {

std::atomic<void (*)(const std::filesystem::path&)> g_fault{nullptr};

std::string random_part() {
  static const char alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789_";
  thread_local std::mt19937_64 engine{std::random_device{}()};
  std::uniform_int_distribution<std::size_t> pick(0, sizeof alphabet - 2);
  std::string out;
  for (int i = 0; i < 8; ++i)
    out += alphabet[pick(engine)];
  return out;
}

}  // namespace

void set_atomic_write_fault_for_testing(void (*fault)(const std::filesystem::path&)) {
  g_fault.store(fault);
}

void atomic_write(const std::filesystem::path& path, std::string_view raw) {
  atomic_write(path, raw, path.filename().string() + ".");
}

void atomic_write(const std::filesystem::path& path, std::string_view raw,
                  std::string_view temporary_prefix) {
  std::filesystem::path folder = path.parent_path();
  if (folder.empty()) folder = ".";
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) throw_os_error(folder.string(), ec.value());

  std::filesystem::path temporary;
  int fd = -1;
  for (int attempt = 0; fd < 0; ++attempt) {
    temporary = folder / (std::string(temporary_prefix) + random_part() + ".tmp");
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && (errno != EEXIST || attempt > 100)) throw_os_error(temporary.string(), errno);
  }
  try {
    file_io::write_all(fd, raw, temporary);
    if (::fsync(fd) != 0) throw_os_error(temporary.string(), errno);
    int closing = fd;
    fd = -1;
    if (::close(closing) != 0) throw_os_error(temporary.string(), errno);
    if (auto fault = g_fault.load()) fault(temporary);
    if (::rename(temporary.c_str(), path.c_str()) != 0) throw_os_error(path.string(), errno);
  } catch (...) {
    if (fd >= 0) ::close(fd);
    ::unlink(temporary.c_str());
    throw;
  }
  // Make the rename itself durable; a failure here cannot undo the write.
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

}  // namespace velmora::secure_crypto
