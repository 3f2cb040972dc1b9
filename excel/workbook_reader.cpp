// The common start of a read: the size cap, then the extension.
#include <algorithm>

#include "excel/workbook.h"
#include "foundation/errors.h"
#include "foundation/file_io.h"
#include "foundation/platform/path_text.h"

namespace velmora::excel_terms {
namespace {

std::string lower_ascii(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// The last extension of the final path component, dot included, lower case.
std::string extension_of(const std::string& name) {
  std::size_t slash = name.find_last_of('/');
  std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
  std::size_t dot = last.find_last_of('.');
  return dot == std::string::npos ? std::string() : lower_ascii(last.substr(dot));
}

}  // namespace

Workbook read_rows(const std::filesystem::path& path) {
  // One bounded read from the opened file: no size taken apart from the read.
  std::string bytes = file_io::read_file(path, MAX_FILE_BYTES);
  if (bytes.size() > MAX_FILE_BYTES) throw ValueError("엑셀 파일은 10MB 이하로 등록하세요.");
  return read_workbook(bytes, platform::generic_path_text(path));
}

Workbook read_workbook(std::string_view bytes, const std::string& name) {
  if (bytes.size() > MAX_FILE_BYTES) throw ValueError("엑셀 파일은 10MB 이하로 등록하세요.");
  std::string extension = extension_of(name);
  if (extension == ".xlsx") return read_xlsx(bytes);
  if (extension == ".xls") return read_xls(bytes);
  throw ValueError(".xls 또는 .xlsx 파일을 선택하세요.");
}

}  // namespace velmora::excel_terms
