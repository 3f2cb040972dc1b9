#pragma once
// The operator's priority list (priority-<role>.csv) and the lookup that puts
// the imported Excel lists and the operator's entries before the dictionary.
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/json.h"

namespace velmora::priority_terms {

inline constexpr std::size_t LIMIT = 10000;
inline constexpr std::uintmax_t MAX_BYTES = 4194304;

// The candidate-source choices of the settings page, in this order.
struct SourceChoice {
  std::string_view label;
  std::string_view value;
};
extern const std::array<SourceChoice, 3> SOURCE_CHOICES;

// The settings member "autocomplete_source" ("both" when missing): "both",
// "builtin" or "excel"; anything else is ValueError "자동완성에 사용할 자료를 선택하세요.".
std::string source_mode(const Json& settings);

// The role's list file: CONFIG/priority-<role>.csv, or in developer mode the file
// VELMORA_PRIORITY_FILE names. ValueError "Unknown priority list role" for
// a role other than "physician" or "pharmacist".
std::filesystem::path source(const std::string& role);

// One entry: normalised input, priority, row number, trimmed completion.
// Lists are sorted by this tuple.
struct Entry {
  std::string key;
  long priority = 0;
  long row = 0;
  std::string completion;
  auto operator<=>(const Entry&) const = default;
};

// Comma-separated records in the common form of RFC 4180: fields may be quoted
// (a quote inside written twice, line breaks inside kept); records end at
// CR LF, LF or CR. Every record of the text, in order; an empty line gives an
// empty record. ValueError "CSV: unexpected end of data" for a quoted field
// left open. The data-set tool reads its sources with it too.
std::vector<std::vector<std::string>> read_csv(std::string_view text);

// The file's text to sorted entries; ValueError with the first problem found.
std::vector<Entry> parse(std::string_view text);

// The cached parse of a file (shared, never changed), re-read only when its
// modification time or size changes. A file problem is reported in error and
// the last good entries of that path stay in service.
struct Snapshot {
  std::shared_ptr<const std::vector<std::string>> keys;
  std::shared_ptr<const std::vector<Entry>> entries;
  std::string error;
};
Snapshot snapshot(const std::filesystem::path& path);

// {"path", "count", "error"} of the role's list, for display.
Json status(const std::string& role);

// The imported Excel term lists' lookup (query, settings, limit) -> rows. The
// Excel subsystem registers it; until then there are no Excel rows. It is
// called with this module's lock held (lock order: this module, then Excel's).
using ExcelProvider =
    std::function<std::vector<Json>(const std::string& query, const Json& settings, int limit)>;
void set_excel_provider(ExcelProvider provider);

// Excel-list rows, then operator rows, distinct by normalised display, at most
// limit. Failures of source_mode and source pass out; the Excel lookup's
// OsError, ValueError, KeyError and TypeError mean no Excel rows.
std::vector<Json> lookup(std::string_view query, const Json& settings, int limit = 10);

}  // namespace velmora::priority_terms
