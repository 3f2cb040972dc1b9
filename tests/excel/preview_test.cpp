// The preview: layouts, carried groups, row errors and warnings, code keys.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "excel/preview.h"
#include "excel/term_store.h"
#include "foundation/errors.h"
#include "foundation/secure_store.h"
#include "foundation/text.h"
#include "tests/excel/workbook_builder.h"
#include "tests/support/refusal.h"
#include "tests/support/sandbox.h"

namespace velmora::excel_terms {
namespace {

using testing::refusal;
using Rows = std::vector<std::vector<std::string>>;

// The tests fill these columns by position: index 0 is the group, 1 its name, 2 the category, 3
// the code and 4 the name to display. The first five are enough for the layout, as
// CodeSearchability shows, while a sheet with only the first four is refused.
const std::vector<std::string> kTitles = {"묶음코드",     "묶음코드명칭", "구분", "하위코드",
                                          "하위코드명칭", "총투",         "횟수", "일수",
                                          "용법",         "급여구분"};
// The refusal when the first row fits neither layout. It is compared whole, so a change of wording
// in the preview has to be made here too.
const char* kLayout =
    "첫 줄에 「단어」를 쓰고 그 아래에 이름을 한 줄씩 적어 주세요. 기존 병원 처방 목록 양식도 "
    "사용할 수 있습니다.";

class PreviewTest : public ::testing::Test {
 protected:
  // The workbook goes through a real file because preview() takes a path. The name and hash checks
  // run on each preview that succeeds; when preview() throws they are never reached, which is what
  // refused() relies on.
  Json run(const std::string& bytes) {
    std::filesystem::path path = dir_ / "목록.xlsx";
    testing::write_file(path, bytes);
    Json report = preview(path);
    EXPECT_EQ(report["filename"], "목록.xlsx");
    EXPECT_EQ(report["sha256"], secure_store::sha256_hex(bytes));
    return report;
  }
  Json entries(const Rows& rows) { return run(testing::table_xlsx(rows))["entries"]; }
  std::string refused(const std::string& bytes) {
    return refusal([&] { run(bytes); });
  }
  testing::TempDir dir_;
};

// Doubles keep a fraction, so 12.0 gives "12.0" while the integer 1 gives "1". Plain digits last
// up to 1e15 and down to 0.0001; 1e16 and 1.5e-5 take an exponent of at least two digits. The sign
// of negative zero is kept.
TEST(CellText, NumbersAsTheirShortestRoundTripForm) {
  struct Case {
    CellValue value;
    const char* text;
  } cases[] = {{12.0, "12.0"},
               {0.0001, "0.0001"},
               {1e15, "1000000000000000.0"},
               {1e16, "1e+16"},
               {1.5e-5, "1.5e-05"},
               {1.2345678901234568e+17, "1.2345678901234568e+17"},
               {-0.0, "-0.0"},
               {std::numeric_limits<double>::infinity(), "inf"},
               {-std::numeric_limits<double>::infinity(), "-inf"},
               {std::nan(""), "nan"},
               {1LL, "1"},
               {std::string("\u3000 가 \n"), "가"}};
  for (const Case& c : cases)
    EXPECT_EQ(cell_text(c.value), c.text);
}

// Text cells are stripped by looking at their ends only when no white space
// can be there; every kind of end must still strip exactly like strip().
TEST(CellText, TextStripsExactlyAsStrip) {
  // Besides real white space at either end, the list holds broken UTF-8 that resembles it.
  // "\xe3\x80" is U+3000 without its last byte, and "\xc2" is the lead byte of U+0085 and U+00A0.
  // The five "\x80" bytes have no lead byte at all, so a search backwards for one has to stop by
  // itself.
  const std::string texts[] = {"가",
                               "a",
                               " ",
                               "\u3000",
                               "\u3000가",
                               "가\u00a0",
                               "\u0085가\u2028",
                               "\x1f가 나\x1c",
                               "가\xed\x9f",
                               "\xff가",
                               "\x80\x80\x80\x80\x80",
                               "가\xe3\x80",
                               "\xe3\x80\x80",
                               "\xf0\x9f\x98\x80",
                               "x\xc2",
                               "정 (5)"};
  for (const std::string& s : texts)
    EXPECT_EQ(cell_text(CellValue(s)), text::strip(s)) << s;
}

// Row 2 vanishes, since U+0085 and U+00A0 count as white space. Row 3 stays because the zero-width
// space U+200B does not. It still reports 3: entries carry the sheet's row number, not their place
// in the result.
TEST_F(PreviewTest, RowsOfOnlyWhiteSpaceAreBlank) {
  Json e =
      entries({kTitles, {" ", "\u3000", "\t\n", "\u0085", "\u00a0"}, {"", "", "", "", "\u200b"}});
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0]["row"], 3);
}

// Both layouts are present in the first row here, and the single word column decides the display
// name. The group, category and code of the other layout are then left empty, even though the row
// has values for them.
TEST_F(PreviewTest, WordLayoutWinsAndHeadersCompareAfterStripping) {
  Rows rows = {kTitles, {"A1", "N", "C", "K", "이름"}};
  rows[0].push_back(" 단어 ");
  // The row has five cells, so it must grow before index 10, the one under the added title, can be
  // written.
  rows[1].resize(11);
  rows[1][10] = "낱말";
  Json e = entries(rows);
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0],
            Json::parse(R"({"row": 2, "group": "", "group_name": "", "category": "", "code": "",
            "display": "낱말", "errors": [], "warnings": [], "skipped": false,
            "code_searchable": false})"));
  // Two word columns fall back to the prescription-list titles.
  rows[0].push_back("단어");
  // The data row is unchanged; only the second word column makes the name come from index 4
  // instead of index 10.
  e = entries(rows);
  EXPECT_EQ(e[0]["display"], "이름");
  EXPECT_EQ(e[0]["code"], "K");
  // Without the list titles there is nothing to fall back to. The next cases show that a title
  // must match whole and that only the first row is searched for it.
  EXPECT_EQ(refused(testing::table_xlsx({{"단어", "단어"}, {"a"}})), kLayout);
  EXPECT_EQ(refused(testing::table_xlsx({{"단어1"}, {"a"}})), kLayout);
  EXPECT_EQ(refused(testing::table_xlsx({{}, {"단어"}, {"a"}})), kLayout);
  EXPECT_EQ(refused(testing::table_xlsx({{"묶음코드", "묶음코드명칭", "구분", "하위코드"}})),
            kLayout);
}

TEST_F(PreviewTest, EmptySheetAndHeaderFormulasFail) {
  using testing::worksheet;
  EXPECT_EQ(refused(testing::xlsx_bytes({{"S", worksheet("")}})), "엑셀이 비어 있습니다.");
  // The formula stands in E1, away from the word column in A1, and still refuses the sheet: any
  // header cell counts, not just the ones the layout uses.
  std::string formula_header = testing::xlsx_bytes(
      {{"S", worksheet("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>단어</t></is></c>"
                       "<c r=\"E1\"><f>1+1</f><v>2</v></c></row>")}});
  EXPECT_EQ(refused(formula_header), "첫 행의 열 이름은 수식을 사용할 수 없습니다.");
  // A header without names is a valid, empty preview, not a refusal.
  EXPECT_TRUE(entries({{"단어"}}).empty());
  EXPECT_TRUE(entries({{"단어"}, {}, {" "}}).empty());
}

// An empty group cell takes the value from above, and the empty row 4 neither breaks the carry nor
// makes an entry. A new group name alone (row 5) keeps group A1 and category C1, but a new group
// code (row 6) clears both, so B2 does not inherit N2 or C1. Row 7 has text only in an unused
// column: that makes it an entry, skipped for want of a name but without an error.
TEST_F(PreviewTest, GroupsAreCarriedDownAcrossBlankRows) {
  Json e = entries({kTitles,
                    {"A1", "N1", "C1", "", "X"},
                    {"", "", "", "", "Y"},
                    {},
                    {"", "N2", "", "", "Z"},
                    {"B2", "", "", "", "W"},
                    {"", "", "", "", "", "only unused"}});
  ASSERT_EQ(e.size(), 5u);
  auto triple = [](const Json& x) {
    return x["group"].get<std::string>() + "/" + x["group_name"].get<std::string>() + "/" +
           x["category"].get<std::string>() + "@" + std::to_string(x["row"].get<int>());
  };
  EXPECT_EQ(triple(e[0]), "A1/N1/C1@2");
  EXPECT_EQ(triple(e[1]), "A1/N1/C1@3");
  EXPECT_EQ(triple(e[2]), "A1/N2/C1@5");
  EXPECT_EQ(triple(e[3]), "B2//@6");
  EXPECT_EQ(e[4]["display"], "");
  EXPECT_EQ(e[4]["skipped"], true);
  EXPECT_EQ(e[4]["errors"], Json::array());
}

// The limit is 100 characters, not bytes: a hundred "가" take 300 bytes and pass, one more fails. A
// control character inside the name gives the same error, but a line feed at the end is stripped
// first, so "ab" passes. A count such as "10매" or an empty bracket warns, U+3000 inside the
// bracket counting as empty. The last case has both and still gets a single warning.
TEST_F(PreviewTest, NameErrorsAndWarnings) {
  std::string hundred;
  for (int i = 0; i < 100; ++i)
    hundred += "가";
  struct Case {
    std::string name;
    bool error, warning;
  } cases[] = {{hundred, false, false},   {hundred + "나", true, false}, {"a&#10;b", true, false},
               {"ab&#10;", false, false}, {"x&#127;", true, false},      {"정 10매", false, true},
               {"정 (  )", false, true},  {"정 [\u3000]", false, true},  {"정 (5)", false, false},
               {"정 0매 ()", false, true}};
  Rows rows = {{"단어"}};
  for (const Case& c : cases)
    rows.push_back({c.name});
  Json e = entries(rows);
  // Later checks pair entries and cases by index, so a row dropped as blank has to stop the test
  // here.
  ASSERT_EQ(e.size(), std::size(cases));
  for (std::size_t i = 0; i < e.size(); ++i) {
    EXPECT_EQ(e[i]["errors"].size(), cases[i].error ? 1u : 0u) << i;
    if (cases[i].error) {
      EXPECT_EQ(e[i]["errors"][0], NAME_TOO_LONG);
    }
    EXPECT_EQ(e[i]["warnings"].size(), cases[i].warning ? 1u : 0u) << i;
  }
  EXPECT_EQ(e[3]["display"], "ab");
}

// Row 3 has an empty formula result too, but the memo beside it keeps the row from being blank. It
// is then an error and not a skipped row. Row 4 breaks two rules and lists both, the formula
// first.
TEST_F(PreviewTest, FormulaNamesAreErrorsEvenWhenEmpty) {
  using testing::worksheet;
  // One character over the limit of 100.
  std::string long_name(101, 'x');
  std::string body =
      "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>단어</t></is></c></row>"
      "<row r=\"2\"><c r=\"A2\" t=\"str\"><f>\"\"</f><v></v></c></row>"
      "<row r=\"3\"><c r=\"A3\" t=\"str\"><f>\"\"</f><v></v></c><c r=\"B3\" "
      "t=\"str\"><v>memo</v></c></row>"
      "<row r=\"4\"><c r=\"A4\" t=\"str\"><f>x</f><v>" +
      long_name + "</v></c></row>";
  Json e = run(testing::xlsx_bytes({{"S", worksheet(body)}}))["entries"];
  ASSERT_EQ(e.size(), 2u);  // row 2, all of it empty text, is blank
  EXPECT_EQ(e[0]["row"], 3);
  EXPECT_EQ(e[0]["errors"], Json::array({FORMULA_NAME}));
  EXPECT_EQ(e[0]["skipped"], false);
  EXPECT_EQ(e[1]["errors"], Json::array({FORMULA_NAME, NAME_TOO_LONG}));
}

// A code is searchable when it is text, is no formula, and stands for one name. Row 2 holds a
// number and row 8 a formula. A1 in rows 4 and 5 has two names, so both lose it, while B1 in rows
// 6 and 7 repeats the same name and both keep it.
TEST_F(PreviewTest, CodeSearchability) {
  using testing::worksheet;
  std::string head = "<row r=\"1\">" + [] {
    std::string cells;
    for (int j = 0; j < 5; ++j)
      cells += "<c r=\"" + testing::column_name(j) + "1\" t=\"inlineStr\"><is><t>" +
               kTitles[static_cast<std::size_t>(j)] + "</t></is></c>";
    return cells;
  }() + "</row>";
  // The caller gives the whole code cell as XML, since its type and formula are what the test
  // varies; column E always holds the name as text.
  auto row = [](int r, const std::string& code_cell, const std::string& name) {
    std::string n = std::to_string(r);
    return "<row r=\"" + n + "\">" + code_cell + "<c r=\"E" + n + "\" t=\"inlineStr\"><is><t>" +
           name + "</t></is></c></row>";
  };
  std::string body = head + row(2, "<c r=\"D2\"><v>1234</v></c>", "수치") +
                     row(3, "<c r=\"D3\" t=\"inlineStr\"><is><t>1234</t></is></c>", "글자") +
                     row(4, "<c r=\"D4\" t=\"inlineStr\"><is><t>A1</t></is></c>", "가") +
                     row(5, "<c r=\"D5\" t=\"inlineStr\"><is><t>A1</t></is></c>", "나") +
                     row(6, "<c r=\"D6\" t=\"inlineStr\"><is><t>B1</t></is></c>", "가") +
                     row(7, "<c r=\"D7\" t=\"inlineStr\"><is><t>B1</t></is></c>", "가") +
                     row(8, "<c r=\"D8\" t=\"str\"><f>x</f><v>C1</v></c>", "다");
  Json e = run(testing::xlsx_bytes({{"S", worksheet(body)}}))["entries"];
  ASSERT_EQ(e.size(), 7u);
  // The number is read as a double, so its text gains ".0" and is no longer what the sheet's
  // author typed.
  EXPECT_EQ(e[0]["code"], "1234.0");
  std::vector<bool> searchable;
  for (const Json& x : e)
    searchable.push_back(x["code_searchable"].get<bool>());
  EXPECT_EQ(searchable, (std::vector<bool>{false, true, false, false, true, true, false}));
}

// "\xE9" before a space is an incomplete sequence, and "\xEB\xAA" is a three-byte character cut
// short. Each becomes a single U+FFFD, so the two cut bytes do not turn into two marks.
TEST(PreviewFileName, NameThatIsNoUtf8IsStoredReplacedAndTheListsStayUsable) {
  testing::Sandbox sandbox;
  // A Linux file name is bytes: this one is Latin-1, not UTF-8.
  const std::filesystem::path path = sandbox.config() / "caf\xE9 \xEB\xAA.xlsx";
  testing::write_file(path, testing::table_xlsx({{"단어"}, {"아스피린"}}));
  Json report = preview(path);
  EXPECT_EQ(report["filename"].get<std::string>(), "caf\uFFFD \uFFFD.xlsx");

  // Row 2 is the one name under the header. The record takes its file name from the report, so the
  // replacement must already have been made by preview().
  Json record = register_list("pharmacist", report, {2}, "목록", false);
  EXPECT_EQ(record["filename"].get<std::string>(), "caf\uFFFD \uFFFD.xlsx");
  // The role's file still loads, and another list can still be added.
  EXPECT_EQ(load("pharmacist")["lists"].size(), 1u);
  register_list("pharmacist", report, {2}, "둘째 목록", false);
  EXPECT_EQ(load("pharmacist")["lists"].size(), 2u);
}

}  // namespace
}  // namespace velmora::excel_terms
