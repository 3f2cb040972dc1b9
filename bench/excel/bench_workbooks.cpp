/*
 * Generates one prescription-list sheet in two Excel formats, so that both can be read and timed
 * on equal content. A single row function derives the cells from the row number alone, which keeps
 * the two formats and repeated runs identical. Each writer walks the rows, leaves out empty texts,
 * gives each distinct text one index in a shared string table and writes cells that refer to it.
 * The test builders then turn cells and table into file bytes, which the last function saves to a
 * folder.
 */
#include "bench/excel/bench_workbooks.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <variant>
#include <vector>

#include "tests/excel/workbook_builder.h"
#include "tests/excel/xls_builder.h"

namespace velmora::bench {
namespace {

using Value = std::variant<std::string, double>;

// Needs exactly kBenchColumns titles: a missing one would be a null pointer, from which row_values
// must not build a string.
const char* const kTitles[kBenchColumns] = {
    "묶음코드", "묶음코드명칭", "구분",     "하위코드", "하위코드명칭", "총투",  "횟수",
    "일수",     "용법",         "급여구분", "비고1",    "비고2",        "비고3", "비고4",
    "비고5",    "비고6",        "비고7",    "비고8",    "비고9",        "비고10"};
const char* const kNames[] = {"타이레놀정", "판콜에이 내복액", "아목시실린 캡슐",
                              "세티리진정", "이부프로펜 시럽", "가스모틴정"};
const char* const kUses[] = {"1일 3회 식후 30분", "1일 2회 아침 저녁", "취침 전 1회"};

// Row r of the sheet (0 is the header row).
std::vector<Value> row_values(int r) {
  // Callers index the row by column, so each path has to add kBenchColumns values. An empty string
  // stands for a cell that is not written.
  std::vector<Value> row;
  if (r == 0) {
    for (const char* title : kTitles)
      row.emplace_back(std::string(title));
    return row;
  }
  // Groups are ten rows long: rows 1, 11 and 21 open G0, G1 and G2, and the nine rows after each
  // leave the first two cells empty.
  bool starts_group = r % 10 == 1;
  // Codes are one letter and digits (append keeps GCC 12's -Wrestrict quiet).
  row.emplace_back(starts_group ? std::string("G").append(std::to_string(r / 10)) : std::string());
  row.emplace_back(starts_group ? "묶음 처방 " + std::to_string(r / 10) : std::string());
  row.emplace_back(std::string(r % 3 ? "약" : "주사"));
  row.emplace_back(std::string("K").append(std::to_string(100000 + r)));
  // The row number makes this text different in each row, so the shared string table grows with
  // the sheet.
  row.emplace_back(std::string(kNames[r % 6]) + " " + std::to_string(r) + "mg 처방");
  row.emplace_back(static_cast<double>(r % 30 + 1));
  row.emplace_back(static_cast<double>(r % 3 + 1));
  // The half gives the sheet numbers that are not whole: row 10 gets 10 % 7 + 1 + 0.5 = 4.5.
  row.emplace_back(static_cast<double>(r % 7 + 1) + 0.5);
  row.emplace_back(std::string(kUses[r % 3]));
  row.emplace_back(std::string(r % 5 ? "급여" : "비급여"));
  // These texts repeat every 50 rows, so the ten columns add just 500 distinct strings.
  for (int c = 10; c < kBenchColumns; ++c)
    row.emplace_back("비고 " + std::to_string(c) + "번 내용 " + std::to_string(r % 50));
  return row;
}

}  // namespace

std::string bench_xlsx() {
  std::map<std::string, int> index;
  // Points at the map's own keys. std::map does not move its nodes on insertion, so the pointers
  // stay valid as it grows.
  std::vector<const std::string*> order;
  std::string body;
  // Row 0 is the header, so the loop runs to kBenchRows inclusive and writes 10,001 rows. Row
  // numbers in the sheet XML start at 1, hence r + 1.
  for (int r = 0; r <= kBenchRows; ++r) {
    body += "<row r=\"" + std::to_string(r + 1) + "\">";
    std::vector<Value> row = row_values(r);
    for (int c = 0; c < kBenchColumns; ++c) {
      std::string ref = testing::column_name(c) + std::to_string(r + 1);
      if (const auto* number = std::get_if<double>(&row[c])) {
        char text[32];
        // 17 significant digits are enough to read back the same double; 4.5 is still written as
        // 4.5.
        std::snprintf(text, sizeof text, "%.17g", *number);
        body += "<c r=\"" + ref + "\"><v>" + text + "</v></c>";
      } else if (!std::get<std::string>(row[c]).empty()) {
        // The size is taken before the insertion, so a new text gets the next free index, starting
        // at 0. A known text keeps its index, and added is false, which keeps order in step with
        // the indexes.
        auto [it, added] = index.emplace(std::get<std::string>(row[c]), index.size());
        if (added) order.push_back(&it->first);
        body += "<c r=\"" + ref + "\" t=\"s\"><v>" + std::to_string(it->second) + "</v></c>";
      }
    }
    body += "</row>";
  }
  std::string shared = "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
  for (const std::string* text : order)
    shared += "<si><t>" + *text + "</t></si>";  // the bench texts hold no markup
  shared += "</sst>";
  // Other readers find the parts through the content types and the package's
  // own relationships, which our reader does not need.
  auto members = testing::xlsx_members({{"등록용어", testing::worksheet(body)}}, shared);
  const std::string sml = "application/vnd.openxmlformats-officedocument.spreadsheetml.";
  members.push_back(
      {"[Content_Types].xml",
       "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
       "<Default Extension=\"rels\" ContentType=\"application/"
       "vnd.openxmlformats-package.relationships+xml\"/>"
       "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
       "<Override PartName=\"/xl/workbook.xml\" ContentType=\"" +
           sml +
           "sheet.main+xml\"/><Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"" +
           sml + "worksheet+xml\"/><Override PartName=\"/xl/sharedStrings.xml\" ContentType=\"" +
           sml + "sharedStrings+xml\"/></Types>"});
  members.push_back(
      {"_rels/.rels",
       "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
       "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
       "relationships/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"});
  return testing::zip_bytes(members);
}

std::string bench_xls() {
  std::map<std::string, std::uint32_t> index;
  std::vector<std::string> shared;
  testing::XlsSheetSpec sheet{"등록용어", {}};
  for (int r = 0; r <= kBenchRows; ++r) {
    std::vector<Value> row = row_values(r);
    for (int c = 0; c < kBenchColumns; ++c) {
      if (const auto* number = std::get_if<double>(&row[c])) {
        // Unlike the XML above, these records take the zero-based row and column as they are.
        sheet.records.push_back(testing::xls_number(r, c, *number));
      } else if (!std::get<std::string>(row[c]).empty()) {
        const std::string& text = std::get<std::string>(row[c]);
        auto [it, added] = index.emplace(text, static_cast<std::uint32_t>(shared.size()));
        if (added) shared.push_back(text);
        sheet.records.push_back(testing::xls_label_sst(r, c, it->second));
      }
    }
  }
  return testing::xls_bytes({sheet}, shared);
}

void write_bench_workbooks(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  // Binary mode keeps Windows from changing newline bytes. Each stream is a temporary, so its file
  // is closed at the end of the statement.
  std::ofstream(folder / "bench.xlsx", std::ios::binary) << bench_xlsx();
  std::ofstream(folder / "bench.xls", std::ios::binary) << bench_xls();
}

}  // namespace velmora::bench
