// The operator's priority list: any bytes as comma-separated records, and as
// the list file's text when they are UTF-8 (the file's reader refuses other
// bytes first). What is accepted is a sorted list of entries within the rules.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "dictionary/priority_terms.h"
#include "foundation/errors.h"
#include "foundation/text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velmora;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    priority_terms::read_csv(text);
  } catch (const ValueError&) {
  }
  if (!text::valid_utf8(text)) return 0;
  try {
    auto entries = priority_terms::parse(text);
    if (entries.size() > priority_terms::LIMIT || !std::is_sorted(entries.begin(), entries.end()))
      __builtin_trap();
    for (const auto& entry : entries)
      if (entry.priority < 1 || entry.priority > 10000 || entry.row < 2 ||
          entry.completion.empty() || text::strip(entry.completion) != entry.completion)
        __builtin_trap();
  } catch (const ValueError&) {
  }
  return 0;
}
