#pragma once
// Reading one UTF-8 JSON file under a size cap that holds while reading (a file
// that grows after its size was taken is still refused).
#include <cstddef>
#include <filesystem>
#include <string>

#include "foundation/json.h"

namespace velmora::json {

struct FileReadOptions {
  std::size_t maximum = 65536;
  // ValueError texts of the refusals.
  std::string too_large = "파일 크기가 허용 범위를 넘었습니다.";
  std::string not_utf8 = "'utf-8' codec can't decode the file";
  std::string bom_refused = "Unexpected UTF-8 BOM (decode using utf-8-sig)";
  // A leading UTF-8 byte-order mark is skipped instead of refused.
  bool skip_bom = false;
  bool reject_duplicates = false;
};

// The parsed file. OsError when it cannot be read, ValueError for the rest.
Json read_file(const std::filesystem::path& path, const FileReadOptions& options);

}  // namespace velmora::json
