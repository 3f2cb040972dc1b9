// Fuzz entry of the legacy reader: any bytes, read as a .xls file, through the
// compound document, the BIFF records and the formula scan. A refusal is an
// expected outcome; a crash, a leak or a sanitizer report is not.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "excel/workbook.h"
#include "foundation/errors.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  try {
    velmora::excel_terms::read_workbook(bytes, "fuzz.xls");
  } catch (const velmora::Error&) {
  }
  return 0;
}
