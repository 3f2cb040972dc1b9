// The installer download: streamed under a hard size bound, proved by size and
// SHA-256, put in place by one rename, the manifest stored beside it.
#include <cerrno>
#include <fstream>

#include "cache_maintenance.h"
#include "foundation/errors.h"
#include "foundation/file_io.h"
#include "foundation/platform/file.h"
#include "foundation/platform/path_text.h"
#include "foundation/secure_store.h"
#include "updates/file_errors.h"
#include "updates/update_service.h"

namespace velmora::update_service {
namespace {

// Deletes the temporary file on every way out.
struct RemoveOnExit {
  std::filesystem::path path;
  // After a successful rename nothing is left at this path and the removal does nothing. The
  // error_code form keeps a failed removal from throwing out of a destructor.
  ~RemoveOnExit() {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
  }
};

// Starts from an empty file, so the remains of an earlier attempt are overwritten. close() flushes
// to disk first and must be called explicitly for that.
class OutputFile {
 public:
  explicit OutputFile(const std::filesystem::path& path)
      : file_(path, {platform::Access::write, platform::Creation::truncate_or_create, false}) {}
  void write(std::string_view bytes) { file_.write_all(bytes); }
  void close() {
    file_.flush_to_disk();
    file_.close();
  }

 private:
  platform::File file_;
};

std::int64_t size_of(const Json& item) {
  return item["size"].get<std::int64_t>();
}

std::filesystem::path download_unchecked(std::string_view raw, const DownloadOptions& options);

}  // namespace

std::uintmax_t free_space(const std::filesystem::path& folder) {
  return std::filesystem::space(folder).available;
}

// Compares the size first, so a file of the wrong length is refused without hashing it. An
// unreadable size is an OsError, a mismatch a ValueError.
void verify_installer(const std::filesystem::path& path, const Json& item) {
  std::error_code error;
  std::uintmax_t size = std::filesystem::file_size(path, error);
  if (error) throw OsError(platform::path_text(path) + ": " + error.message(), error.value());
  if (size != static_cast<std::uintmax_t>(size_of(item)))
    throw ValueError("설치파일 크기가 일치하지 않습니다.");
  if (secure_store::digest(path) != item["sha256"].get<std::string>())
    throw ValueError("설치파일 검증에 실패했습니다. 다시 다운로드하세요.");
}

std::filesystem::path download(std::string_view raw, const DownloadOptions& options) {
  return file_errors::as_os_errors([&] { return download_unchecked(raw, options); });
}

namespace {
std::filesystem::path download_unchecked(std::string_view raw, const DownloadOptions& options) {
  // The raw bytes are parsed and proved again here, so the size, digest and address below do not
  // depend on what the caller did with them.
  std::optional<Json> item = parse_manifest(raw);
  if (!item) throw ValueError("이미 같은 버전 또는 더 새로운 버전입니다.");
  const std::filesystem::path directory =
      options.directory.empty() ? update_dir() : options.directory;
  std::filesystem::create_directories(directory);
  const std::int64_t size = size_of(*item);
  const std::uintmax_t available = options.space ? options.space(directory) : free_space(directory);
  // The installer's size plus the margin must be free: 100,000,000 bytes need 167,108,864.
  if (available < static_cast<std::uintmax_t>(size) + SPACE_MARGIN)
    throw OsError("다운로드할 디스크 공간이 부족합니다.");
  const std::string name = (*item)["version"].get<std::string>();
  const std::filesystem::path folder = directory / platform::to_path(name);
  // An existing folder is no error, so the same version can be downloaded again.
  std::filesystem::create_directory(folder);
  const std::filesystem::path target =
      folder / platform::to_path((*item)["filename"].get<std::string>());
  std::filesystem::path temporary = target;
  // Only the last extension changes: a name ending in "1.2.3.exe" becomes "1.2.3.part". Staying in
  // the same folder lets the final step be a plain rename.
  temporary.replace_extension(".part");
  // Declared outside the block below, so the output file is closed before the removal, also when
  // an exception is on its way out.
  RemoveOnExit cleanup{temporary};
  {
    std::unique_ptr<Response> response = options.opener
                                             ? options.opener((*item)["url"].get<std::string>())
                                             : open_update((*item)["url"].get<std::string>());
    OutputFile out(temporary);
    std::int64_t total = 0;
    for (;;) {
      std::string piece = response->read(PIECE);
      // An early end of the body is not noticed here; the size test in verify_installer() catches
      // it.
      if (piece.empty()) break;
      total += static_cast<std::int64_t>(piece.size());
      // Cut off at the first piece that crosses the bound, before writing it.
      if (total > size) throw ValueError("허용된 설치파일 크기를 초과했습니다.");
      out.write(piece);
      // Whole percent, rounded down: 262,144 of 1,000,000 bytes gives 26. A size of 0 never
      // reaches the division, because any non-empty piece has already exceeded it.
      if (options.progress) options.progress(static_cast<int>(total * 100 / size));
    }
    out.close();
  }
  // Proved under the temporary name, so the final name is given only to a file that matches the
  // manifest.
  verify_installer(temporary, *item);
  std::filesystem::rename(temporary, target);
  const std::filesystem::path stored = folder / "update.json";
  {
    OutputFile out(stored);
    // The bytes as received, not the parsed item, because the signature is checked against them.
    // Written only once the installer is in place.
    out.write(raw);
    out.close();
  }
  try {
    // Failures of these two kinds are swallowed; any other exception would still make the download
    // fail.
    cache_maintenance::prune_installers(directory);
  } catch (const OsError&) {
    // The download is complete; pruning waits for a later run.
  } catch (const std::filesystem::filesystem_error&) {
  }
  return stored;
}

}  // namespace

}  // namespace velmora::update_service
