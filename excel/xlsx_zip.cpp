/*
 * Opens a ZIP archive held in memory through libzip and hands out its members as strings. The
 * constructor adds up the declared sizes before anything is inflated; read then counts the bytes
 * that really come out and charges them to budget_, which lasts as long as the package. libzip
 * works on the caller's bytes without copying them, so they must outlive the ZipPackage.
 */
#include "excel/xlsx_zip.h"

#include <zip.h>

#include <algorithm>

#include "foundation/errors.h"

namespace velmora::excel_terms {
namespace {

// libzip's own words go with the error for the log; the user reads one
// Korean sentence.
[[noreturn]] void fail_open(zip_error_t* error) {
  // The text belongs to the error object, so it is copied before zip_error_fini releases it.
  std::string detail = zip_error_strerror(error);
  zip_error_fini(error);
  throw ValueError(std::string(NOT_A_WORKBOOK), "libzip: " + detail);
}

struct FileCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};

}  // namespace

ZipPackage::ZipPackage(std::string_view bytes) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  if (!source) fail_open(&error);
  archive_ = zip_open_from_source(source, ZIP_RDONLY, &error);
  if (!archive_) {
    // The archive takes over the source only when opening succeeds; after a failure it must be
    // freed here.
    zip_source_free(source);
    fail_open(&error);
  }
  zip_error_fini(&error);

  std::uint64_t total = 0;
  zip_int64_t count = zip_get_num_entries(archive_, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive_, static_cast<zip_uint64_t>(i), 0, &stat) != 0) continue;
    if (stat.valid & ZIP_STAT_SIZE) total += stat.size;
    if (total > MAX_UNPACKED_BYTES) {
      // The destructor does not run for an object whose constructor throws, so the archive is
      // released by hand.
      zip_discard(archive_);
      archive_ = nullptr;
      throw ValueError(std::string(UNPACKED_TOO_LARGE));
    }
  }
}

ZipPackage::~ZipPackage() {
  if (archive_) zip_discard(archive_);
}

bool ZipPackage::has(const std::string& name) const {
  return zip_name_locate(archive_, name.c_str(), ZIP_FL_ENC_RAW) >= 0;
}

std::string ZipPackage::read(const std::string& name) {
  zip_int64_t index = zip_name_locate(archive_, name.c_str(), ZIP_FL_ENC_RAW);
  if (index < 0) throw ValueError("엑셀 파일에 필요한 부분이 없습니다: " + name);
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(archive_, static_cast<zip_uint64_t>(index), 0, &stat) != 0 ||
      !(stat.valid & ZIP_STAT_SIZE))
    throw ValueError("엑셀 파일의 부분을 읽을 수 없습니다: " + name);
  // A member that inflates past what it declares, or past the package's
  // remaining total, is stopped there.
  std::uint64_t cap = std::min<std::uint64_t>(stat.size, budget_);
  std::unique_ptr<zip_file_t, FileCloser> file(
      zip_fopen_index(archive_, static_cast<zip_uint64_t>(index), 0));
  if (!file)
    throw ValueError("엑셀 파일의 부분을 읽을 수 없습니다: " + name,
                     std::string("libzip: ") + zip_strerror(archive_));
  std::string out;
  out.reserve(static_cast<std::size_t>(cap));
  char buffer[65536];
  for (;;) {
    zip_int64_t n = zip_fread(file.get(), buffer, sizeof buffer);
    if (n < 0)
      throw ValueError("엑셀 파일의 부분을 읽을 수 없습니다: " + name,
                       std::string("libzip: ") + zip_file_strerror(file.get()));
    if (n == 0) break;
    if (out.size() + static_cast<std::uint64_t>(n) > cap)
      throw ValueError(std::string(UNPACKED_TOO_LARGE));
    out.append(buffer, static_cast<std::size_t>(n));
  }
  // Reading the same member twice is charged twice.
  budget_ -= out.size();
  return out;
}

}  // namespace velmora::excel_terms
