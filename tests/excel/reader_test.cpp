// The workbook reader: limits at their edges, sheet choice, package paths,
// cell values and the refusals of hostile packages.
#include <gtest/gtest.h>

#include "excel/workbook.h"
#include "foundation/errors.h"
#include "tests/excel/workbook_builder.h"
#include "tests/support/refusal.h"
#include "tests/support/sandbox.h"

namespace velmora::excel_terms {
namespace {

using testing::refusal;
using testing::SheetPart;
using testing::text_row;
using testing::worksheet;
using testing::xlsx_bytes;

class ReaderTest : public ::testing::Test {
 protected:
  // A second call with the same name overwrites the first file, so one test can read many books in
  // turn.
  std::filesystem::path put(const std::string& bytes, const std::string& name = "book.xlsx") {
    std::filesystem::path path = dir_ / name;
    testing::write_file(path, bytes);
    return path;
  }
  Workbook read(const std::string& bytes, const std::string& name = "book.xlsx") {
    return read_rows(put(bytes, name));
  }
  // The name matters as much as the bytes, because its extension picks the way the file is read.
  std::string refused(const std::string& bytes, const std::string& name = "book.xlsx") {
    return refusal([&] { read(bytes, name); });
  }
  // The extra markup goes beside the rows instead of among them; the merge tests use it.
  std::string one_sheet(const std::string& body, const std::string& extra = "") {
    return xlsx_bytes({{"Sheet1", worksheet(body, extra)}});
  }
  testing::TempDir dir_;
};

// std::get throws when the cell holds a number, so each use checks the cell's type along with its
// text.
std::string text_of(const CellValue& value) {
  return std::get<std::string>(value);
}

// A package padded with a stored member to exactly size bytes.
std::string padded_to(std::size_t size) {
  // The pad member is stored without compression, so each byte of data adds exactly one byte to
  // the package. Building once with an empty pad gives the overhead, and the rest is filled. The
  // size must be at least that overhead, or the unsigned subtraction wraps.
  auto members = testing::xlsx_members({{"Sheet1", worksheet(text_row(1, {"단어"}))}});
  members.push_back({"pad.bin", "", false});
  std::size_t base = testing::zip_bytes(members).size();
  members.back().data.assign(size - base, 'x');
  return testing::zip_bytes(members);
}

// The limit itself still passes and one byte more fails. The .csv case breaks both rules and gets
// the size sentence, which fixes the order of the two checks.
TEST_F(ReaderTest, FileSizeIsCappedAtTenMebibytesBeforeTheExtension) {
  std::string exact = padded_to(MAX_FILE_BYTES);
  ASSERT_EQ(exact.size(), MAX_FILE_BYTES);
  EXPECT_EQ(text_of(read(exact).rows.at(0).at(0)), "단어");
  std::string over = padded_to(MAX_FILE_BYTES + 1);
  EXPECT_EQ(refused(over), "엑셀 파일은 10MB 이하로 등록하세요.");
  EXPECT_EQ(refused(over, "book.csv"), "엑셀 파일은 10MB 이하로 등록하세요.");
}

// The same valid package is used throughout, so only the name can change the outcome. A file
// called "xlsx" has no extension and is refused like the others.
TEST_F(ReaderTest, ExtensionDecidesThePathWithoutRegardToCase) {
  std::string book = one_sheet(text_row(1, {"단어"}));
  EXPECT_EQ(text_of(read(book, "BOOK.XLSX").rows.at(0).at(0)), "단어");
  EXPECT_EQ(refused(book, "book.xlsm"), ".xls 또는 .xlsx 파일을 선택하세요.");
  EXPECT_EQ(refused(book, "book.csv"), ".xls 또는 .xlsx 파일을 선택하세요.");
  EXPECT_EQ(refused(book, "xlsx"), ".xls 또는 .xlsx 파일을 선택하세요.");
  // The extension alone decides: a package named .XLS takes the legacy path.
  EXPECT_EQ(refused(book, "book.XLS"), "엑셀 파일을 열 수 없습니다: OLE2 문서가 아닙니다");
}

// A sheet named 등록용어 wins at any position, and a lone sheet is taken whatever its name. Several
// sheets without that name are refused. The name must match exactly, so a trailing space spoils
// it. A workbook with no sheets gets the same sentence.
TEST_F(ReaderTest, SheetChoice) {
  auto sheet = [](const std::string& name, const std::string& word) {
    return SheetPart{name, worksheet(text_row(1, {word}))};
  };
  EXPECT_EQ(text_of(read(xlsx_bytes({sheet("A", "a"), sheet("등록용어", "b")})).rows[0][0]), "b");
  EXPECT_EQ(text_of(read(xlsx_bytes({sheet("등록용어", "a"), sheet("B", "b")})).rows[0][0]), "a");
  EXPECT_EQ(text_of(read(xlsx_bytes({sheet("아무 이름", "a")})).rows[0][0]), "a");
  EXPECT_EQ(refused(xlsx_bytes({sheet("A", "a"), sheet("B", "b")})),
            "여러 시트가 있으면 가져올 시트 이름을 등록용어로 지정하세요.");
  EXPECT_EQ(refused(xlsx_bytes({sheet("등록용어 ", "a"), sheet("B", "b")})),
            "여러 시트가 있으면 가져올 시트 이름을 등록용어로 지정하세요.");
  EXPECT_EQ(refused(xlsx_bytes({})),
            "여러 시트가 있으면 가져올 시트 이름을 등록용어로 지정하세요.");
}

// A plain target is resolved from the xl folder, one with a leading slash from the package root.
// Empty and "." segments are dropped and ".." goes up one level, so all four spellings reach
// xl/worksheets/sheet1.xml.
TEST_F(ReaderTest, RelationshipTargets) {
  std::string xml = worksheet(text_row(1, {"단어"}));
  for (std::string target : {"worksheets/sheet1.xml", "/xl/worksheets/sheet1.xml",
                             "//xl/./worksheets//sheet1.xml", "../xl/worksheets/sheet1.xml"})
    EXPECT_EQ(text_of(read(xlsx_bytes({{"S", xml, target}})).rows[0][0]), "단어") << target;
  // The first three resolve to places outside xl: "worksheets/../../etc/passwd", for one, becomes
  // "etc/passwd". The last is refused for its mode, with a sentence of its own.
  struct Case {
    std::string target, mode, sentence;
  } cases[] = {
      {"../sheet1.xml", "", "시트 경로가 올바르지 않습니다."},
      {"/worksheets/sheet1.xml", "", "시트 경로가 올바르지 않습니다."},
      {"worksheets/../../etc/passwd", "", "시트 경로가 올바르지 않습니다."},
      {"http://example.invalid/a.xml", "External", "외부 시트는 지원하지 않습니다."},
  };
  for (const Case& c : cases)
    EXPECT_EQ(refused(xlsx_bytes({{"S", xml, c.target, c.mode}})), c.sentence) << c.target;
  // No Target at all: the path "xl".
  auto members = testing::xlsx_members({{"S", xml}});
  // Only the relationships part is replaced. The sheet is still in the package, so the refusal
  // comes from the path and not from an absent member.
  for (auto& m : members)
    if (m.name == "xl/_rels/workbook.xml.rels")
      m.data = "<Relationships><Relationship Id=\"rId1\"/></Relationships>";
  EXPECT_EQ(refused(testing::zip_bytes(members)), "시트 경로가 올바르지 않습니다.");
}

// Row 10002 alone would give the row-limit sentence, yet the merge sentence comes out. A row
// failure therefore cannot be reported before the whole sheet has been checked for mergeCells. The
// element itself is enough, even with a count of 0.
TEST_F(ReaderTest, MergedCellsAnywhereOutrankRowFailures) {
  EXPECT_EQ(refused(one_sheet(text_row(1, {"단어"}), "<mergeCells/>")),
            "등록 시트의 셀 병합을 해제하고 작성하세요.");
  EXPECT_EQ(refused(one_sheet(text_row(10002, {"x"}), "<mergeCells count=\"0\"></mergeCells>")),
            "등록 시트의 셀 병합을 해제하고 작성하세요.");
}

// A row is stored at its number minus one. The absent row 2 leaves an empty row, while a row
// present in the sheet is filled up to at least ten cells, even if it has one or none.
TEST_F(ReaderTest, RowNumbersAndTheRowLimit) {
  Workbook book = read(one_sheet(text_row(1, {"단어"}) + text_row(3, {"가"})));
  ASSERT_EQ(book.rows.size(), 3u);
  EXPECT_TRUE(book.rows[1].empty());
  EXPECT_EQ(book.rows[0].size(), 10u);
  EXPECT_EQ(text_of(book.rows[2][0]), "가");

  // The limit of 10000 does not count the header, so row 10001 is the last one allowed. A missing
  // number, zero, and one too large for an integer are refused with the same sentence.
  EXPECT_EQ(read(one_sheet(text_row(10001, {"x"}))).rows.size(), 10001u);
  EXPECT_EQ(refused(one_sheet(text_row(10002, {"x"}))), "최대 10000행입니다.");
  EXPECT_EQ(refused(one_sheet("<row><c r=\"A1\"/></row>")), "최대 10000행입니다.");
  EXPECT_EQ(refused(one_sheet("<row r=\"0\"/>")), "최대 10000행입니다.");
  EXPECT_EQ(refused(one_sheet("<row r=\"99999999999999999999999\"/>")), "최대 10000행입니다.");
  // The first offending row decides.
  EXPECT_EQ(refused(one_sheet("<row r=\"1\"><c r=\"1\"/></row><row r=\"20000\"/>")),
            "셀 주소가 올바르지 않습니다.");
  // An empty last row still counts; a repeated number replaces the earlier row.
  book = read(one_sheet(text_row(1, {"a"}) + text_row(1, {"b"}) + "<row r=\"4\"/>"));
  // Row 4 sets the size although it has no cells; rows 2 and 3 are filled in as gaps.
  ASSERT_EQ(book.rows.size(), 4u);
  EXPECT_EQ(text_of(book.rows[0][0]), "b");
  EXPECT_EQ(book.rows[3].size(), 10u);
}

// T is the 20th column and U the 21st. The cells have no value, only a style, and still count
// towards the width. The long run of letters must meet the limit too instead of overflowing into a
// small column number.
TEST_F(ReaderTest, CellReferencesAndTheColumnLimit) {
  Workbook book = read(one_sheet("<row r=\"1\"><c r=\"T1\" s=\"3\"/></row>"));
  EXPECT_EQ(book.rows[0].size(), 20u);
  EXPECT_EQ(refused(one_sheet("<row r=\"1\"><c r=\"U1\" s=\"3\"/></row>")), "최대 20열입니다.");
  EXPECT_EQ(refused(one_sheet("<row r=\"1\"><c r=\"AAAAAAAAAAAAAAAA1\"/></row>")),
            "최대 20열입니다.");
  // Lower case, dollar signs, an empty reference and digits before letters are bad addresses, not
  // columns beyond the limit.
  for (std::string ref : {"a1", "$A$1", "", "1A"})
    EXPECT_EQ(refused(one_sheet("<row r=\"1\"><c r=\"" + ref + "\"/></row>")),
              "셀 주소가 올바르지 않습니다.")
        << ref;
  // The row comes from the row element, never from the reference.
  book = read(one_sheet("<row r=\"2\"><x r=\"C9\" t=\"str\"><v>v</v></x></row>"));
  // Row 2 and column C give indexes 1 and 2; the 9 in the reference is ignored. The element is
  // named x, so the reader does not depend on the name c.
  EXPECT_EQ(text_of(book.rows[1][2]), "v");
}

// Type s gives text even when it looks like a number, so "12" in B1 stays apart from the 12.0 in
// A1. A boolean becomes a double, an error keeps its text, and a formula cell takes its stored
// result. For an inline string the v element is ignored and the runs inside the is element are
// joined, giving "inline".
TEST_F(ReaderTest, CellValuesByType) {
  // Index 0 is text made of digits, index 1 is split into runs, and index 2 is empty. All t
  // elements of an item are joined, the phonetic one included, hence "가 나ka" below.
  std::string shared =
      "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
      "<si><t>12</t></si><si><r><t>가</t></r><r><t xml:space=\"preserve\"> 나</t></r>"
      "<rPh><t>ka</t></rPh></si><si><t/></si></sst>";
  std::string body =
      "<row r=\"1\"><c r=\"A1\"><v>12</v></c><c r=\"B1\" t=\"s\"><v>0</v></c>"
      "<c r=\"C1\" t=\"b\"><v>1</v></c><c r=\"D1\" t=\"s\"><v>1</v></c>"
      "<c r=\"E1\" t=\"inlineStr\"><v>x</v><is><t>in</t><r><t>line</t></r></is></c>"
      "<c r=\"F1\" t=\"e\"><v>#DIV/0!</v></c><c r=\"G1\" t=\"str\"><f>A1&amp;\"\"</f><v>12</v></c>"
      "<c r=\"H1\"><f>1+1</f><v>2</v></c><c r=\"I1\" t=\"s\"><v>2</v></c>"
      "<c r=\"J1\"><v>-1.5E-3</v></c><c r=\"K1\"/></row>";
  Workbook book = read(xlsx_bytes({{"S", worksheet(body)}}, shared));
  const Row& row = book.rows.at(0);
  // K1 is the eleventh column, so its empty cell widens the row beyond the usual ten.
  ASSERT_EQ(row.size(), 11u);
  EXPECT_EQ(std::get<double>(row[0]), 12.0);
  EXPECT_EQ(text_of(row[1]), "12");
  EXPECT_EQ(std::get<double>(row[2]), 1.0);
  EXPECT_EQ(text_of(row[3]), "가 나ka");
  EXPECT_EQ(text_of(row[4]), "inline");
  EXPECT_EQ(text_of(row[5]), "#DIV/0!");
  EXPECT_EQ(text_of(row[6]), "12");
  EXPECT_EQ(std::get<double>(row[7]), 2.0);
  EXPECT_EQ(text_of(row[8]), "");
  EXPECT_EQ(std::get<double>(row[9]), -0.0015);
  EXPECT_EQ(text_of(row[10]), "");
  // The pairs are row and column counted from zero: G1 is (0, 6) and H1 is (0, 7). The set marks
  // formulas, which the cell values no longer show.
  EXPECT_EQ(book.formulas, (std::set<std::pair<int, int>>{{0, 6}, {0, 7}}));
}

// The declaration says UTF-16 without a byte order, so only the mark at the start tells the reader
// which byte comes first.
TEST_F(ReaderTest, PartsInUtf16AreReadByTheirByteOrderMark) {
  std::u16string shared =
      u"\uFEFF<?xml version=\"1.0\" encoding=\"UTF-16\"?><sst "
      u"xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><si><t>타이레놀</t></"
      u"si>"
      u"</sst>";
  std::string bytes;
  // The low byte goes first, which makes the part little-endian on any machine; the mark U+FEFF
  // becomes FF FE.
  for (char16_t unit : shared) {
    bytes += static_cast<char>(unit & 0xff);
    bytes += static_cast<char>(unit >> 8);
  }
  Workbook book = read(
      xlsx_bytes({{"S", worksheet("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>")}}, bytes));
  EXPECT_EQ(text_of(book.rows.at(0).at(0)), "타이레놀");
}

// The shared table has one item, so indexes -1 and 1 both fall outside it; a missing index and a
// hexadecimal one fail as well. Number cells refuse dates, "inf" and full-width digits. Each must
// end in ValueError, not in an exception of the conversion or of the container.
TEST_F(ReaderTest, ValuesThatDoNotConvertFailTheRead) {
  std::string shared =
      "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><si><t>a</t></si>"
      "</sst>";
  for (std::string cell : {"<c r=\"A1\" t=\"s\"><v>-1</v></c>", "<c r=\"A1\" t=\"s\"><v>1</v></c>",
                           "<c r=\"A1\" t=\"s\"/>", "<c r=\"A1\" t=\"s\"><v>0x0</v></c>",
                           "<c r=\"A1\"><v>2024-01-01</v></c>", "<c r=\"A1\"><v>inf</v></c>",
                           "<c r=\"A1\"><v>１２</v></c>", "<c r=\"A1\" t=\"d\"><v>1e</v></c>"}) {
    std::string book = xlsx_bytes({{"S", worksheet("<row r=\"1\">" + cell + "</row>")}}, shared);
    EXPECT_THROW(read(book), ValueError) << cell;
  }
  // Without the member the table is empty.
  EXPECT_THROW(read(one_sheet("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>")), ValueError);
}

// The Strict form of the format uses another namespace. Its sheet elements are not recognised, so
// the workbook is refused like one that has no sheets.
TEST_F(ReaderTest, StrictNamespaceFindsNoSheet) {
  auto members = testing::xlsx_members({{"S", worksheet(text_row(1, {"a"}))}});
  for (auto& m : members)
    if (m.name == "xl/workbook.xml")
      m.data =
          "<workbook xmlns=\"http://purl.oclc.org/ooxml/spreadsheetml/main\"><sheets><sheet "
          "name=\"S\"/></sheets></workbook>";
  EXPECT_EQ(refused(testing::zip_bytes(members)),
            "여러 시트가 있으면 가져올 시트 이름을 등록용어로 지정하세요.");
}

// One Korean sentence each; what libzip or expat said goes with the error
// for the log only.
TEST_F(ReaderTest, DamagedFilesFailWithAClearError) {
  // The failure after read() is needed: without it, a read that succeeds would skip the handler
  // and pass unnoticed.
  try {
    read("not a zip at all");
    ADD_FAILURE() << "read";
  } catch (const ValueError& refused) {
    EXPECT_STREQ(refused.what(), "엑셀 파일이 아니거나 손상되었습니다.");
    EXPECT_TRUE(refused.detail().starts_with("libzip: ")) << refused.detail();
  }
  EXPECT_THROW(read(""), ValueError);
  try {
    read(one_sheet("<row r=\"1\">"));
    ADD_FAILURE() << "read";
  } catch (const ValueError& refused) {
    // The sentence ends with the part that failed, here the sheet.
    EXPECT_STREQ(refused.what(), "엑셀 파일의 XML이 올바르지 않습니다: sheet");
    EXPECT_TRUE(refused.detail().starts_with("expat: ")) << refused.detail();
  }
  auto members = testing::xlsx_members({{"S", worksheet(text_row(1, {"a"}))}});
  members.erase(members.begin());  // the sheet part
  // The workbook still lists the sheet, but the member it points to is gone.
  EXPECT_THROW(read(testing::zip_bytes(members)), ValueError);
  EXPECT_THROW(read(one_sheet("<row r=\"1\">")), ValueError);
  // A file that is not there is an OsError, so callers can tell it from a damaged workbook, which
  // is a ValueError.
  EXPECT_THROW(read_rows(dir_ / "missing.xlsx"), OsError);
}

}  // namespace
}  // namespace velmora::excel_terms
