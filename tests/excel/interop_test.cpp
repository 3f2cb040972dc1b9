// Workbooks written by other programs (Debian's python3-xlwt and
// python3-openpyxl, through fixtures/make_fixtures.py) read the same as the
// same cells written by the tests' own builders. Skipped without them.
#include <gtest/gtest.h>

#include <cstdlib>

#include "excel/workbook.h"
#include "tests/excel/workbook_builder.h"
#include "tests/excel/xls_builder.h"
#include "tests/support/sandbox.h"

namespace velmora::excel_terms {
namespace {

using namespace velmora::testing;

// An absolute path, so another python3 found earlier on PATH is not picked up.
const char* kPython = "/usr/bin/python3";

enum class Kind { text, number, boolean, formula };
// Row and column count from zero. For a formula cell, text holds the formula; number is used by
// number and boolean cells and stays 0 elsewhere.
struct Cell {
  int row, column;
  Kind kind;
  std::string text;
  double number = 0;
};

// The same cells as make_fixtures.py writes on its sheet "등록용어".
const std::vector<Cell>& terms() {
  // Cells must stay sorted by row, because own_xlsx opens a new row element whenever the row
  // changes. Row 6 has no cells and the last cell is at row 7, column 19, so a reader that keeps
  // gaps returns eight rows.
  static const std::vector<Cell> cells{
      {0, 0, Kind::text, "묶음코드"},     {0, 1, Kind::text, "묶음코드명칭"},
      {0, 2, Kind::text, "구분"},         {0, 3, Kind::text, "하위코드"},
      {0, 4, Kind::text, "하위코드명칭"}, {1, 0, Kind::text, "A1"},
      {1, 1, Kind::text, "감기 묶음"},    {1, 2, Kind::text, "약"},
      {1, 3, Kind::text, "K100"},         {1, 4, Kind::text, "타이레놀정 500mg"},
      {2, 3, Kind::text, "K200"},         {2, 4, Kind::text, "판콜에이 내복액"},
      {3, 3, Kind::number, "", 1234},     {3, 4, Kind::text, "마스크 10매 [ ]"},
      {4, 0, Kind::boolean, "", 1},       {4, 4, Kind::text, "𝔘 넓은 글자"},
      {5, 3, Kind::number, "", 0.25},     {5, 4, Kind::formula, "D6*2"},
      {7, 19, Kind::text, "T열"}};
  return cells;
}

// The decoy sheet comes first, so the tests also show that the sheet is not picked by position.
// The formula's own text is not written here; the record carries an empty text result, and the
// comparison rests on the formula's position.
std::string own_xls() {
  XlsSheetSpec sheet{"등록용어", {}};
  for (const Cell& c : terms()) {
    if (c.kind == Kind::text) sheet.records.push_back(xls_label(c.row, c.column, c.text));
    if (c.kind == Kind::number) sheet.records.push_back(xls_number(c.row, c.column, c.number));
    if (c.kind == Kind::boolean) sheet.records.push_back(xls_boolerr(c.row, c.column, 1));
    if (c.kind == Kind::formula) sheet.records.push_back(xls_formula_text(c.row, c.column, ""));
  }
  return xls_bytes({{"다른시트", {xls_label(0, 0, "다른 시트")}}, sheet});
}

std::string own_xlsx() {
  std::string body;
  // Minus one means no row is open yet, so the first cell writes no closing tag. Going from row 0
  // to row 1 writes the closing tag and then a row numbered 2, since the format counts rows from
  // one.
  int open = -1;
  for (const Cell& c : terms()) {
    if (c.row != open) {
      body +=
          (open < 0 ? "" : "</row>") + std::string("<row r=\"") + std::to_string(c.row + 1) + "\">";
      open = c.row;
    }
    std::string ref = column_name(c.column) + std::to_string(c.row + 1);
    if (c.kind == Kind::text)
      body += "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + c.text + "</t></is></c>";
    // The two numbers in the table are written as literals, as std::to_string would give
    // 1234.000000 and 0.250000. Another number in terms() needs its own literal here, or it is
    // written as 0.25.
    if (c.kind == Kind::number)
      body += "<c r=\"" + ref + "\"><v>" + (c.number == 1234 ? "1234" : "0.25") + "</v></c>";
    if (c.kind == Kind::boolean) body += "<c r=\"" + ref + "\" t=\"b\"><v>1</v></c>";
    // The formula cell gets no cached value element.
    if (c.kind == Kind::formula) body += "<c r=\"" + ref + "\"><f>" + c.text + "</f></c>";
  }
  body += "</row>";
  return xlsx_bytes(
      {{"다른시트", worksheet(text_row(1, {"다른 시트"}))}, {"등록용어", worksheet(body)}});
}

class InteropTest : public ::testing::Test {
 protected:
  // A skip or a fatal failure in SetUp keeps the test body from running, so the tests can count on
  // both fixture files having been requested successfully.
  void SetUp() override {
    std::string probe = std::string(kPython) + " -c 'import xlwt, openpyxl' 2>/dev/null";
    if (std::system(probe.c_str()) != 0) GTEST_SKIP() << "python3-xlwt or python3-openpyxl missing";
    // The script macro must expand to a string literal, because it is joined to its neighbours by
    // literal concatenation. The quotes keep a folder name with spaces as one shell argument.
    std::string make =
        std::string(kPython) + " " VELMORA_INTEROP_SCRIPT " '" + dir_.path().string() + "'";
    ASSERT_EQ(std::system(make.c_str()), 0);
  }
  TempDir dir_;
};

TEST_F(InteropTest, LegacyWorkbookOfXlwtReadsLikeOurs) {
  Workbook theirs = read_rows(dir_ / "interop.xls");
  Workbook ours = read_workbook(own_xls(), "own.xls");
  EXPECT_EQ(theirs.rows, ours.rows);
  EXPECT_EQ(theirs.formulas, ours.formulas);
  ASSERT_EQ(theirs.rows.size(), 8u);
  EXPECT_EQ(std::get<std::string>(theirs.rows[7][19]), "T열");
  // The boolean comes back as an integer from the legacy format, but as a double from the package
  // format in the next test. std::get throws when the variant holds another type, so this checks
  // the type as well as the value.
  EXPECT_EQ(std::get<long long>(theirs.rows[4][0]), 1);
  EXPECT_EQ(theirs.formulas, (std::set<std::pair<int, int>>{{5, 4}}));
}

TEST_F(InteropTest, PackageOfOpenpyxlReadsLikeOurs) {
  Workbook theirs = read_rows(dir_ / "interop.xlsx");
  Workbook ours = read_workbook(own_xlsx(), "own.xlsx");
  EXPECT_EQ(theirs.rows, ours.rows);
  EXPECT_EQ(theirs.formulas, ours.formulas);
  ASSERT_EQ(theirs.rows.size(), 8u);
  EXPECT_EQ(std::get<std::string>(theirs.rows[4][4]), "𝔘 넓은 글자");
  EXPECT_EQ(std::get<double>(theirs.rows[4][0]), 1.0);
  // The pair is row and column from zero: {5, 4} is cell E6.
  EXPECT_EQ(theirs.formulas, (std::set<std::pair<int, int>>{{5, 4}}));
}

}  // namespace
}  // namespace velmora::excel_terms
