#include "excel/preview.h"

#include <map>
#include <set>

#include "foundation/errors.h"
#include "foundation/file_io.h"
#include "foundation/secure_store.h"
#include "foundation/text.h"
#include "foundation/text_number.h"

namespace velmora::excel_terms {

const std::array<std::string_view, 10> HEADERS = {
    "묶음코드", "묶음코드명칭", "구분", "하위코드", "하위코드명칭",
    "총투",     "횟수",         "일수", "용법",     "급여구분"};

namespace {

constexpr std::string_view kName = "하위코드명칭";
constexpr std::string_view kCode = "하위코드";
constexpr std::size_t kMaxName = 100;

using ColumnMap = std::map<std::string_view, int>;

bool has_control(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) < 32 || c == 127) return true;
  return false;
}

// "0매", or an empty pair of parentheses or brackets with only white space inside.
bool warning_pattern(std::string_view display) {
  if (display.find("0매") != std::string_view::npos) return true;
  std::u32string points = text::to_u32(display);
  for (std::size_t i = 0; i < points.size(); ++i) {
    char32_t close = points[i] == U'(' ? U')' : points[i] == U'[' ? U']' : 0;
    if (!close) continue;
    std::size_t j = i + 1;
    while (j < points.size() && text::is_space(points[j]))
      ++j;
    if (j < points.size() && points[j] == close) return true;
  }
  return false;
}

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

const CellValue* value_of(const Row& row, const ColumnMap& map, std::string_view title) {
  auto found = map.find(title);
  if (found == map.end() || static_cast<std::size_t>(found->second) >= row.size()) return nullptr;
  return &row[static_cast<std::size_t>(found->second)];
}

std::string text_of(const Row& row, const ColumnMap& map, std::string_view title) {
  const CellValue* value = value_of(row, map, title);
  return value ? cell_text(*value) : std::string();
}

int column_of(const ColumnMap& map, std::string_view title) {
  auto found = map.find(title);
  return found == map.end() ? -1 : found->second;
}

}  // namespace

std::string cell_text(const CellValue& value) {
  if (const auto* s = std::get_if<std::string>(&value)) return text::strip(*s);
  if (const auto* d = std::get_if<double>(&value)) return text::float_repr(*d);
  return std::to_string(std::get<long long>(value));
}

Json preview(const std::filesystem::path& path) {
  return preview_rows(read_rows(path), path);
}

Json preview_rows(const Workbook& book, const std::filesystem::path& path) {
  if (book.rows.empty()) throw ValueError("엑셀이 비어 있습니다.");
  std::vector<std::string> headers;
  for (const CellValue& value : book.rows[0])
    headers.push_back(cell_text(value));
  ColumnMap map = layout(headers);
  for (const auto& cell : book.formulas)
    if (cell.first == 0) throw ValueError("첫 행의 열 이름은 수식을 사용할 수 없습니다.");

  const int name_column = column_of(map, kName), code_column = column_of(map, kCode);
  std::string group, group_name, category;
  Json entries = Json::array();
  for (std::size_t p = 1; p < book.rows.size(); ++p) {
    const Row& row = book.rows[p];
    bool blank = true;
    for (const CellValue& value : row)
      if (!cell_text(value).empty()) {
        blank = false;
        break;
      }
    if (blank) continue;

    std::string bundle = text_of(row, map, "묶음코드");
    std::string bundle_name = text_of(row, map, "묶음코드명칭");
    std::string kind = text_of(row, map, "구분");
    if (!bundle.empty()) {
      group = bundle;
      group_name = bundle_name;
      category.clear();
    } else if (!bundle_name.empty()) {
      group_name = bundle_name;
    }
    if (!kind.empty()) category = kind;

    std::string code = text_of(row, map, kCode);
    std::string display = text_of(row, map, kName);
    const int position = static_cast<int>(p);
    bool name_formula = book.formulas.count({position, name_column}) > 0;
    Json errors = Json::array(), warnings = Json::array();
    if (name_formula) errors.push_back(FORMULA_NAME);
    if (text::length(display) > kMaxName || has_control(display)) errors.push_back(NAME_TOO_LONG);
    if (warning_pattern(display)) warnings.push_back(EMPTY_BRACKETS);
    const CellValue* code_value = value_of(row, map, kCode);
    bool searchable = !code.empty() && code_value &&
                      std::holds_alternative<std::string>(*code_value) &&
                      !book.formulas.count({position, code_column}) &&
                      text::length(code) <= kMaxName && !has_control(code);
    entries.push_back(Json{{"row", position + 1},
                           {"group", group},
                           {"group_name", group_name},
                           {"category", category},
                           {"code", code},
                           {"display", display},
                           {"errors", errors},
                           {"warnings", warnings},
                           {"skipped", display.empty() && !name_formula},
                           {"code_searchable", searchable}});
  }

  // A code that names two different things is no search key for any of them.
  std::map<std::string, std::set<std::string>> names;
  for (const Json& entry : entries) {
    const auto& code = entry["code"].get_ref<const std::string&>();
    const auto& display = entry["display"].get_ref<const std::string&>();
    if (!code.empty() && !display.empty()) names[code].insert(display);
  }
  for (Json& entry : entries) {
    auto found = names.find(entry["code"].get_ref<const std::string&>());
    if (found != names.end() && found->second.size() >= 2) entry["code_searchable"] = false;
  }

  std::string bytes = file_io::read_file(path, MAX_FILE_BYTES);
  if (bytes.size() > MAX_FILE_BYTES) throw ValueError("엑셀 파일은 10MB 이하로 등록하세요.");
  return Json{{"filename", path.filename().string()},
              {"sha256", secure_store::sha256_hex(bytes)},
              {"entries", std::move(entries)}};
}

}  // namespace velmora::excel_terms
