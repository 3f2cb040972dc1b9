// The legacy (.xls) path of the workbook reader: cell values of every record
// kind, shared strings over CONTINUE records, sheet choice, limits at their
// edges, formula cells and Excel 95 workbooks.
#include <gtest/gtest.h>

#include "excel/preview.h"
#include "excel/workbook.h"
#include "foundation/errors.h"
#include "tests/excel/xls_builder.h"
#include "tests/support/refusal.h"
#include "tests/support/sandbox.h"

namespace velmora::excel_terms {
namespace {

using testing::refusal;
using testing::xls_bytes;
using testing::XlsSheetSpec;
using namespace velmora::testing;

const char* kLimits = "최대 10000행·20열까지 등록할 수 있습니다.";

Workbook read(const std::string& bytes) {
  return read_workbook(bytes, "book.xls");
}
std::string refused(const std::string& bytes) {
  return refusal([&] { read(bytes); });
}
std::string text_of(const CellValue& value) {
  return std::get<std::string>(value);
}

TEST(XlsReader, CellValuesOfEveryRecordKind) {
  XlsSheetSpec sheet{
      "Sheet1",
      {xls_label_sst(0, 0, 0), xls_label(0, 1, "하위코드명칭"), xls_number(0, 2, 12.5),
       xls_rk(1, 0, -7), xls_mulrk(1, 1, {3, 4}), xls_boolerr(2, 0, 1),
       xls_boolerr(2, 1, 0x07, true), xls_blank(2, 4), xls_formula(3, 0, 2.0),
       xls_formula_text(3, 1, "결과"), xls_label_sst(4, 0, 1)}};
  Workbook book = read(xls_bytes({sheet}, {"단어", "타이레놀정 500mg"}));
  ASSERT_EQ(book.rows.size(), 5u);
  for (const Row& row : book.rows)
    EXPECT_EQ(row.size(), 5u);  // one value per column of the sheet
  EXPECT_EQ(text_of(book.rows[0][0]), "단어");
  EXPECT_EQ(text_of(book.rows[0][1]), "하위코드명칭");
  EXPECT_EQ(std::get<double>(book.rows[0][2]), 12.5);
  EXPECT_EQ(text_of(book.rows[0][3]), "");
  EXPECT_EQ(std::get<double>(book.rows[1][0]), -7.0);
  EXPECT_EQ(std::get<double>(book.rows[1][2]), 4.0);
  EXPECT_EQ(std::get<long long>(book.rows[2][0]), 1);  // a boolean is the integer 1
  EXPECT_EQ(std::get<long long>(book.rows[2][1]), 7);  // an error cell its code
  EXPECT_EQ(text_of(book.rows[2][4]), "");
  EXPECT_EQ(std::get<double>(book.rows[3][0]), 2.0);
  EXPECT_EQ(text_of(book.rows[3][1]), "결과");
  EXPECT_EQ(text_of(book.rows[4][0]), "타이레놀정 500mg");
  EXPECT_EQ(book.formulas, (std::set<std::pair<int, int>>{{3, 0}, {3, 1}}));
}

TEST(XlsReader, SharedStringsSplitOverContinueRecords) {
  // Long strings cross the 8224-byte record limit inside their characters,
  // compressed and UTF-16 alike; the one after them starts a record whole.
  std::string korean;
  for (int i = 0; i < 5000; ++i)
    korean += i % 2 ? "가" : "힣";
  std::vector<std::string> shared{std::string(9000, 'a'), korean, "끝", std::string(20000, 'z')};
  XlsSheetSpec sheet{"S", {}};
  for (std::uint32_t i = 0; i < shared.size(); ++i)
    sheet.records.push_back(xls_label_sst(static_cast<int>(i), 0, i));
  Workbook book = read(xls_bytes({sheet}, shared));
  for (std::size_t i = 0; i < shared.size(); ++i)
    EXPECT_EQ(text_of(book.rows.at(i).at(0)), shared[i]) << i;
}

TEST(XlsReader, SheetChoiceAndFormulasOfOtherSheets) {
  XlsSheetSpec other{"Other", {xls_label(0, 0, "x"), xls_formula(0, 1, 1)}};
  XlsSheetSpec terms{"등록용어", {xls_label(0, 0, "단어"), xls_formula(1, 0, 1)}};
  Workbook book = read(xls_bytes({other, terms}));
  EXPECT_EQ(text_of(book.rows.at(0).at(0)), "단어");
  EXPECT_EQ(book.formulas, (std::set<std::pair<int, int>>{{1, 0}}));
  EXPECT_EQ(refused(xls_bytes({other, {"B", {xls_label(0, 0, "b")}}})),
            "여러 시트가 있으면 가져올 시트 이름을 등록용어로 지정하세요.");
  EXPECT_EQ(refused(xls_bytes({other, {"등록용어 ", {}}})),
            "여러 시트가 있으면 가져올 시트 이름을 등록용어로 지정하세요.");
  // A chart sheet is no worksheet: the one worksheet is read, whatever its name.
  XlsSheetSpec chart{"Chart1", {}, 2, 0x0020};
  EXPECT_EQ(text_of(read(xls_bytes({chart, other})).rows.at(0).at(0)), "x");
}

TEST(XlsReader, RowAndColumnLimitsAtTheirEdges) {
  auto sheet = [](std::vector<std::string> records) {
    records.insert(records.begin(), xls_label(0, 0, "단어"));
    return xls_bytes({{"S", records}});
  };
  Workbook book = read(sheet({xls_blank(10000, 19)}));
  ASSERT_EQ(book.rows.size(), 10001u);
  EXPECT_EQ(book.rows.back().size(), 20u);
  EXPECT_EQ(refused(sheet({xls_blank(10001, 0)})), kLimits);
  EXPECT_EQ(refused(sheet({xls_mulblank(3, 18, 20)})), kLimits);
  EXPECT_EQ(refused(sheet({xls_number(65535, 255, 1)})), kLimits);
  // Merged cells are refused before the limits, even an empty range list aside.
  EXPECT_EQ(refused(sheet({xls_blank(10001, 0), xls_merged(0, 0, 0, 1)})),
            "등록 시트의 셀 병합을 해제하고 작성하세요.");
  EXPECT_EQ(read(sheet({biff(0x00E5, le16(0))})).rows.size(), 1u);
}

TEST(XlsReader, Excel95WorkbookStreamInItsCodePage) {
  // "등록용어" and "가한" in code page 949.
  std::string name("\xB5\xEE\xB7\xCF\xBF\xEB\xBE\xEE", 8);
  std::string label = le16(0) + le16(0) + le16(15) + le16(4) + std::string("\xB0\xA1\xC7\xD1", 4);
  std::string formula = le16(1) + le16(2) + le16(15) + std::string(8, '\0') + le16(0) + le32(0);
  XlsOptions options{true, "Book"};
  std::string bytes = xls_bytes(
      {{"x", {biff(0x0204, label)}}, {name, {biff(0x0204, label), biff(0x0006, formula)}}}, {},
      options);
  Workbook book = read(bytes);
  EXPECT_EQ(text_of(book.rows.at(0).at(0)), "가한");
  EXPECT_EQ(std::get<double>(book.rows.at(1).at(2)), 0.0);
  EXPECT_EQ(book.formulas, (std::set<std::pair<int, int>>{{1, 2}}));
}

TEST(XlsReader, SmallAndLargeStreamsAndTheFileSizeCap) {
  std::vector<std::vector<std::string>> rows{{"단어"}};
  EXPECT_EQ(read(table_xls(rows)).rows.size(), 1u);  // in the mini stream
  for (int i = 0; i < 2000; ++i)
    rows.push_back({"이름 " + std::to_string(i)});
  std::string large = table_xls(rows);
  ASSERT_GT(large.size(), 8192u);
  EXPECT_EQ(text_of(read(large).rows.at(2000).at(0)), "이름 1999");
  // Bytes after the last sector are never read: pad to the cap and one past it.
  testing::TempDir dir;
  large.resize(MAX_FILE_BYTES, '\0');
  testing::write_file(dir / "exact.xls", large);
  EXPECT_EQ(read_rows(dir / "exact.xls").rows.size(), 2001u);
  testing::write_file(dir / "over.xls", large + "x");
  EXPECT_EQ(refusal([&] { read_rows(dir / "over.xls"); }), "엑셀 파일은 10MB 이하로 등록하세요.");
}

TEST(XlsReader, DamagedAndUnsupportedFilesFailWithAClearSentence) {
  auto one = [](std::vector<std::string> records) { return xls_bytes({{"S", records}}, {"a"}); };
  EXPECT_EQ(refused("not a compound document"), "엑셀 파일을 열 수 없습니다: OLE2 문서가 아닙니다");
  EXPECT_EQ(refused(ole2_bytes({{"Other", "x"}})), "엑셀 파일에서 통합 문서를 찾을 수 없습니다.");
  EXPECT_EQ(refused(one({xls_label_sst(0, 0, 1)})), "공유 문자열 번호가 올바르지 않습니다: 1");
  // Bytes after the last sheet are never read as records.
  std::string trailing = xls_stream({{"S", {xls_label(0, 0, "a")}}}) + le16(0x0204) + le16(9999);
  EXPECT_EQ(std::get<std::string>(read(ole2_bytes({{"Workbook", trailing}})).rows.at(0).at(0)),
            "a");
  EXPECT_EQ(refused(one({xls_label_sst(0, 0, 0xFFFFFFFF)})),
            "공유 문자열 번호가 올바르지 않습니다: 4294967295");
  EXPECT_EQ(refused(one({biff(0x0203, le16(0))})),
            "엑셀 파일이 손상되었습니다: 레코드 0x0203가 너무 짧습니다");
  EXPECT_EQ(refused(one({biff(0x00BE, le16(0) + le16(0) + le16(15) + le16(9))})),
            "엑셀 파일이 손상되었습니다: 여러 셀 레코드의 열 범위가 맞지 않습니다");
  std::string encrypted = xls_stream({{"S", {}}});
  encrypted.insert(20, biff(0x002F, std::string(6, '\0')));
  EXPECT_EQ(refused(ole2_bytes({{"Workbook", encrypted}})),
            "암호가 걸린 엑셀 파일은 읽을 수 없습니다.");
  std::string biff4 = biff(0x0409, le16(0x0400) + le16(0x0005)) + biff(0x000A, "");
  EXPECT_EQ(refused(ole2_bytes({{"Workbook", biff4}})),
            "엑셀 파일이 손상되었습니다: 통합 문서의 시작 레코드가 없습니다");
}

TEST(XlsReader, PreviewOfALegacyWorkbook) {
  // A name formula is an error, a legacy boolean code reads "1" and is no
  // search key, and the header row may hold no formula.
  XlsSheetSpec sheet{
      "등록용어",
      {xls_label(0, 0, "하위코드"), xls_label(0, 1, "하위코드명칭"), xls_label(0, 2, "묶음코드"),
       xls_label(0, 3, "묶음코드명칭"), xls_label(0, 4, "구분"), xls_label(1, 0, "K1"),
       xls_label(1, 1, "타이레놀"), xls_boolerr(2, 0, 1), xls_formula_text(2, 1, "수식")}};
  testing::TempDir dir;
  testing::write_file(dir / "목록.xls", xls_bytes({sheet}));
  Json report = preview(dir / "목록.xls");
  EXPECT_EQ(report["filename"], "목록.xls");
  ASSERT_EQ(report["entries"].size(), 2u);
  EXPECT_EQ(report["entries"][0]["display"], "타이레놀");
  EXPECT_EQ(report["entries"][0]["code_searchable"], true);
  EXPECT_EQ(report["entries"][1]["code"], "1");
  EXPECT_EQ(report["entries"][1]["code_searchable"], false);
  EXPECT_EQ(report["entries"][1]["errors"], Json::array({FORMULA_NAME}));
  sheet.records.push_back(xls_formula(0, 7, 1));
  testing::write_file(dir / "header.xls", xls_bytes({sheet}));
  EXPECT_EQ(refusal([&] { preview(dir / "header.xls"); }),
            "첫 행의 열 이름은 수식을 사용할 수 없습니다.");
}

}  // namespace
}  // namespace velmora::excel_terms
