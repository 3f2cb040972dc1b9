/*
 * Loads a JSON file in a fixed order: size cap, UTF-8 check, byte-order mark, then the parser. A
 * file of exactly maximum bytes still passes.
 */
#include "foundation/json_file.h"

#include "foundation/errors.h"
#include "foundation/file_io.h"
#include "foundation/text.h"

namespace velmora::json {

Json read_file(const std::filesystem::path& path, const FileReadOptions& options) {
  std::string raw = file_io::read_file(path, options.maximum);
  if (raw.size() > options.maximum) throw ValueError(options.too_large);
  if (!text::valid_utf8(raw)) throw ValueError(options.not_utf8);
  if (raw.starts_with("\xEF\xBB\xBF")) {
    if (!options.skip_bom) throw ValueError(options.bom_refused);
    raw.erase(0, 3);
  }
  ReadOptions read;
  read.maximum = options.maximum;
  read.reject_duplicates = options.reject_duplicates;
  // The text has already passed as UTF-8, so parse need not guess the encoding.
  read.detect_encoding = false;
  return parse(raw, read);
}

}  // namespace velmora::json
