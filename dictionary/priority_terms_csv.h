#pragma once
// Comma-separated records in the common form of RFC 4180: fields may be quoted
// (a quote inside written twice, line breaks inside kept); records end at
// CR LF, LF or CR. Also used by the data-set tool for its sources.
#include <string>
#include <string_view>
#include <vector>

namespace velmora::priority_terms {

// Every record of the text, in order; an empty line gives an empty record.
// ValueError "CSV: unexpected end of data" for a quoted field left open.
std::vector<std::vector<std::string>> read_csv(std::string_view text);

}  // namespace velmora::priority_terms
