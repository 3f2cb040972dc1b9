/*
 * Turns the rows of a workbook into a JSON report that a user can check before registering terms.
 * Both public functions end in report(), which finds the columns from the first row, walks the
 * data rows while carrying the grouping values downwards, and marks each entry with its errors and
 * warnings. A second pass over all entries withdraws codes that stand for different names, and
 * only then are the entries moved into JSON. The file digest comes last, so a workbook refused
 * earlier is not digested.
 */
#include "excel/preview.h"

#include <functional>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

#include "foundation/errors.h"
#include "foundation/file_io.h"
#include "foundation/platform/path_text.h"
#include "foundation/secure_store.h"
#include "foundation/text.h"
#include "foundation/text_number.h"
#include "foundation/utf8.h"

namespace velmora::excel_terms {

const std::array<std::string_view, 10> HEADERS = {
    "묶음코드", "묶음코드명칭", "구분", "하위코드", "하위코드명칭",
    "총투",     "횟수",         "일수", "용법",     "급여구분"};

namespace {

constexpr std::string_view kName = "하위코드명칭";
constexpr std::string_view kCode = "하위코드";
constexpr std::size_t kMaxName = 100;

using ColumnMap = std::map<std::string_view, int>;

// Works on bytes: the bytes of a multi-byte UTF-8 character are 0x80 or higher and cannot match.
// The cast matters where char is signed, as those bytes would otherwise be negative and count as
// control characters.
bool has_control(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) < 32 || c == 127) return true;
  return false;
}

// "0매", or an empty pair of parentheses or brackets with only white space inside.
bool warning_pattern(std::string_view display) {
  if (display.find("0매") != std::string_view::npos) return true;
  // Most of the work below is the conversion to code points, which a text without an opening
  // bracket does not need.
  if (display.find_first_of("([") == std::string_view::npos) return false;
  std::u32string points = text::to_u32(display);
  for (std::size_t i = 0; i < points.size(); ++i) {
    // Only the partner of the same kind closes a pair, so "( )" and "[]" match but "(]" does not.
    char32_t close = points[i] == U'(' ? U')' : points[i] == U'[' ? U']' : 0;
    if (!close) continue;
    std::size_t j = i + 1;
    while (j < points.size() && text::is_space(points[j]))
      ++j;
    if (j < points.size() && points[j] == close) return true;
  }
  return false;
}

// Must cover every ASCII character that text::strip removes; otherwise stripped() would take its
// shortcut and leave white space at an end.
bool ascii_space(unsigned char c) {
  return c == ' ' || (c >= '\t' && c <= '\r') || (c >= 0x1c && c <= 0x1f);
}

// Whether the well-formed code point in piece (exactly one) is no white space;
// false when that cannot be told from piece alone.
bool non_space_point(std::string_view piece) {
  if (piece.size() == 1 && static_cast<unsigned char>(piece[0]) < 0x80)
    return !ascii_space(static_cast<unsigned char>(piece[0]));
  std::u32string point = text::to_u32(piece);
  // U+FFFD counts as undecided, which sends the text to the full strip.
  return point.size() == 1 && point[0] != 0xFFFD && !text::is_space(point[0]);
}

// Byte count of the UTF-8 sequence that c begins, or 0 for a byte that cannot begin one
// (continuation bytes, 0xC0, 0xC1, 0xF5 and above). On 0 stripped() gives up its shortcut.
std::size_t lead_length(unsigned char c) {
  return c < 0x80                 ? 1
         : c >= 0xC2 && c <= 0xDF ? 2
         : c >= 0xE0 && c <= 0xEF ? 3
         : c >= 0xF0 && c <= 0xF4 ? 4
                                  : 0;
}

// Nearly every cell has no white space at either end: look at its first and
// last code points only, and strip in full when either may be white space.
std::string stripped(std::string_view s) {
  if (s.empty()) return {};
  std::size_t head = lead_length(static_cast<unsigned char>(s.front()));
  std::size_t tail = s.size() - 1;
  // Steps back over at most three continuation bytes, the longest tail a UTF-8 character can have.
  // In "a가" (4 bytes) tail goes from 3 to 1, where the three-byte character starts.
  while (tail > 0 && s.size() - tail < 4 && (static_cast<unsigned char>(s[tail]) & 0xC0) == 0x80)
    --tail;
  if (head > 0 && head <= s.size() && non_space_point(s.substr(0, head)) &&
      non_space_point(s.substr(tail)))
    return std::string(s);
  return text::strip(s);
}

// cell_text(value).empty(), without building the text.
bool blank(const CellValue& value) {
  const auto* s = std::get_if<std::string>(&value);
  if (!s) return false;
  if (s->empty()) return true;
  auto first = static_cast<unsigned char>(s->front());
  if (first < 0x80 && !ascii_space(first)) return false;
  return text::all_space(*s);
}

// Maps titles to column numbers. A single "단어" column wins and supplies names only, so code and
// grouping stay empty. Otherwise the first five HEADERS must each occur exactly once, while the
// later ones may be missing or repeated, the first occurrence counting.
ColumnMap layout(const std::vector<std::string>& headers) {
  int word_count = 0, word_column = -1;
  for (std::size_t j = 0; j < headers.size(); ++j)
    if (headers[j] == "단어") ++word_count, word_column = static_cast<int>(j);
  if (word_count == 1) return {{kName, word_column}};
  ColumnMap map;
  for (std::size_t t = 0; t < HEADERS.size(); ++t) {
    int count = 0, first = -1;
    for (std::size_t j = 0; j < headers.size(); ++j)
      if (headers[j] == HEADERS[t] && count++ == 0) first = static_cast<int>(j);
    if (t < 5 && count != 1)
      throw ValueError(
          "첫 줄에 「단어」를 쓰고 그 아래에 이름을 한 줄씩 적어 주세요. 기존 병원 처방 목록 "
          "양식도 사용할 수 있습니다.");
    if (count > 0) map[HEADERS[t]] = first;
  }
  return map;
}

int column_of(const ColumnMap& map, std::string_view title) {
  auto found = map.find(title);
  return found == map.end() ? -1 : found->second;
}

// Null when the layout lacks the column (-1) or when this row is shorter than the header row;
// text_at turns both into an empty text.
const CellValue* value_at(const Row& row, int column) {
  if (column < 0 || static_cast<std::size_t>(column) >= row.size()) return nullptr;
  return &row[static_cast<std::size_t>(column)];
}

std::string text_at(const Row& row, int column) {
  const CellValue* value = value_at(row, column);
  return value ? cell_text(*value) : std::string();
}

// One entry before it becomes JSON; the report is built once at the end.
struct Entry {
  int row = 0;
  std::string group, group_name, category, code, display;
  bool formula = false, too_long = false, warning = false, searchable = false;
};

Json to_json(Entry&& e) {
  Json errors = Json::array(), warnings = Json::array();
  if (e.formula) errors.push_back(FORMULA_NAME);
  if (e.too_long) errors.push_back(NAME_TOO_LONG);
  if (e.warning) warnings.push_back(EMPTY_BRACKETS);
  // Must be computed before display is moved away below. An empty name that comes from a formula
  // is not skipped, so that its error stays visible.
  const bool skipped = e.display.empty() && !e.formula;
  Json entry(Json::value_t::object);
  auto& members = entry.get_ref<Json::object_t&>();
  // The ten members are appended directly, so each name may be given only once.
  members.reserve(10);
  members.emplace_back("row", e.row);
  members.emplace_back("group", std::move(e.group));
  members.emplace_back("group_name", std::move(e.group_name));
  members.emplace_back("category", std::move(e.category));
  members.emplace_back("code", std::move(e.code));
  members.emplace_back("display", std::move(e.display));
  members.emplace_back("errors", std::move(errors));
  members.emplace_back("warnings", std::move(warnings));
  members.emplace_back("skipped", skipped);
  members.emplace_back("code_searchable", e.searchable);
  return entry;
}

}  // namespace

std::string cell_text(const CellValue& value) {
  if (const auto* s = std::get_if<std::string>(&value)) return stripped(*s);
  if (const auto* d = std::get_if<double>(&value)) return text::float_repr(*d);
  return std::to_string(std::get<long long>(value));
}

namespace {

// A file name is bytes on Linux and may be no UTF-8 ("caf\xe9.xls"); stored
// as given it would make the whole term-list file unreadable.
std::string readable_name(const std::filesystem::path& path) {
  return text::well_formed(platform::path_text(path.filename()));
}

// The report of the rows read; file_bytes gives the content that is digested.
Json report(const Workbook& book, const std::filesystem::path& path,
            const std::function<std::string()>& file_bytes) {
  if (book.rows.empty()) throw ValueError("엑셀이 비어 있습니다.");
  std::vector<std::string> headers;
  for (const CellValue& value : book.rows[0])
    headers.push_back(cell_text(value));
  ColumnMap map = layout(headers);
  for (const auto& cell : book.formulas)
    if (cell.first == 0) throw ValueError("첫 행의 열 이름은 수식을 사용할 수 없습니다.");

  const int name_column = column_of(map, kName), code_column = column_of(map, kCode);
  const int bundle_column = column_of(map, "묶음코드");
  const int bundle_name_column = column_of(map, "묶음코드명칭");
  const int kind_column = column_of(map, "구분");
  // Grouping values last seen, carried down to rows that leave these cells empty. Blank rows do
  // not reset them.
  std::string group, group_name, category;
  std::vector<Entry> entries;
  entries.reserve(book.rows.size());
  for (std::size_t p = 1; p < book.rows.size(); ++p) {
    const Row& row = book.rows[p];
    bool is_blank = true;
    for (const CellValue& value : row)
      if (!blank(value)) {
        is_blank = false;
        break;
      }
    if (is_blank) continue;

    std::string bundle = text_at(row, bundle_column);
    std::string bundle_name = text_at(row, bundle_name_column);
    std::string kind = text_at(row, kind_column);
    // A new bundle code starts a new group: its name is replaced even by an empty one, and the
    // category is cleared. A row with only a bundle name renames the current group. For example,
    // after a row with code A, name X and kind K, an empty row of grouping cells inherits A, X, K,
    // while a row with only code B gets B and two empty values.
    if (!bundle.empty()) {
      group = std::move(bundle);
      group_name = std::move(bundle_name);
      category.clear();
    } else if (!bundle_name.empty()) {
      group_name = std::move(bundle_name);
    }
    // Comes after the reset above, so a kind in the same row as a new bundle code is kept.
    if (!kind.empty()) category = std::move(kind);

    Entry& entry = entries.emplace_back();
    // Sheet rows count from 1 and p from 0, so the first data row, p = 1, is row 2. Skipped blank
    // rows keep their numbers. register_list selects entries by this number.
    entry.row = static_cast<int>(p) + 1;
    entry.code = text_at(row, code_column);
    entry.display = text_at(row, name_column);
    const int position = static_cast<int>(p);
    const std::string& code = entry.code;
    const std::string& display = entry.display;
    entry.formula = !book.formulas.empty() && book.formulas.count({position, name_column}) > 0;
    // A text has no more characters than bytes, so counting is needed only above 100 bytes: 50
    // Korean syllables take 150 bytes but pass.
    entry.too_long =
        (display.size() > kMaxName && text::length(display) > kMaxName) || has_control(display);
    entry.warning = warning_pattern(display);
    // The code must be a text cell. A numeric cell was rendered by cell_text, for example as
    // "12.0", and such a rendering is not used as a search key.
    const CellValue* code_value = value_at(row, code_column);
    entry.searchable =
        !code.empty() && code_value && std::holds_alternative<std::string>(*code_value) &&
        !book.formulas.count({position, code_column}) &&
        (code.size() <= kMaxName || text::length(code) <= kMaxName) && !has_control(code);
    entry.group = group;
    entry.group_name = group_name;
    entry.category = category;
  }

  // A code that names two different things is no search key for any of them.
  std::unordered_map<std::string_view, std::pair<std::string_view, bool>> names;
  names.reserve(entries.size());
  // names holds views into entries, so entries must not grow or give up their strings until the
  // next loop is done. Equal names under one code are no conflict: A1 with X twice stays
  // searchable, A1 with X and Y does not.
  for (const Entry& entry : entries) {
    if (entry.code.empty() || entry.display.empty()) continue;
    auto [found, added] = names.try_emplace(entry.code, entry.display, false);
    if (!added && found->second.first != entry.display) found->second.second = true;
  }
  // Reaches rows with a conflicting code but an empty name as well, although they took no part in
  // the comparison.
  for (Entry& entry : entries) {
    auto found = names.find(entry.code);
    if (found != names.end() && found->second.second) entry.searchable = false;
  }

  Json report_entries = Json::array();
  auto& items = report_entries.get_ref<Json::array_t&>();
  items.reserve(entries.size());
  for (Entry& entry : entries)
    items.push_back(to_json(std::move(entry)));

  // Called exactly once, as the callback from preview() moves its buffer out.
  std::string bytes = file_bytes();
  return Json{{"filename", readable_name(path)},
              {"sha256", secure_store::sha256_hex(bytes)},
              {"entries", std::move(report_entries)}};
}

std::string read_bounded(const std::filesystem::path& path) {
  std::string bytes = file_io::read_file(path, MAX_FILE_BYTES);
  // A file of exactly MAX_FILE_BYTES is accepted.
  if (bytes.size() > MAX_FILE_BYTES) throw ValueError("엑셀 파일은 10MB 이하로 등록하세요.");
  return bytes;
}

}  // namespace

// One read serves both the rows and the digest, so they always agree.
Json preview(const std::filesystem::path& path) {
  std::string bytes = read_bounded(path);
  Workbook book = read_workbook(bytes, platform::generic_path_text(path));
  return report(book, path, [&bytes] { return std::move(bytes); });
}

Json preview_rows(const Workbook& book, const std::filesystem::path& path) {
  return report(book, path, [&path] { return read_bounded(path); });
}

}  // namespace velmora::excel_terms
