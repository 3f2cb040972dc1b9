// Reading comma-separated records (declared in priority_terms.h).
#include "dictionary/priority_terms.h"

#include "foundation/errors.h"

namespace velmora::priority_terms {

std::vector<std::vector<std::string>> read_csv(std::string_view text) {
  std::vector<std::vector<std::string>> records;
  std::vector<std::string> record;
  std::string field;
  bool quoted = false;     // inside a quoted field
  bool had_field = false;  // the current line has started a record
  std::size_t i = 0;
  auto end_record = [&] {
    if (had_field) {
      record.push_back(std::move(field));
      records.push_back(std::move(record));
    } else {
      records.emplace_back();  // an empty line
    }
    record.clear();
    field.clear();
    had_field = false;
  };
  while (i < text.size()) {
    char c = text[i];
    if (quoted) {
      if (c == '"') {
        if (i + 1 < text.size() && text[i + 1] == '"') {
          field += '"';
          i += 2;
          continue;
        }
        quoted = false;
      } else {
        field += c;
      }
      ++i;
      continue;
    }
    if (c == '"' && field.empty()) {
      quoted = true;
      had_field = true;
    } else if (c == ',') {
      record.push_back(std::move(field));
      field.clear();
      had_field = true;
    } else if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      end_record();
    } else {
      // A stray quote inside an unquoted field is kept as it stands.
      field += c;
      had_field = true;
    }
    ++i;
  }
  if (quoted) throw ValueError("CSV: unexpected end of data");
  if (had_field) end_record();
  return records;
}

}  // namespace velmora::priority_terms
