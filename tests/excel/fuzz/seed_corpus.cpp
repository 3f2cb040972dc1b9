// Writes the seed corpora of the workbook fuzz targets: small valid workbooks
// of each shape the readers know, and a few they refuse. The first folder gets
// the packages (.xlsx), the second, when given, the legacy workbooks (.xls).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/excel/workbook_builder.h"
#include "tests/excel/xls_builder.h"

namespace {

using velmora::testing::text_row;
using velmora::testing::worksheet;
using velmora::testing::xlsx_bytes;

// The stream is a temporary, so the file is flushed and closed by the end of the statement. An
// ofstream creates no directories, so the folder must exist before the first call.
void put(const std::filesystem::path& folder, const std::string& name, const std::string& bytes) {
  std::ofstream(folder / name, std::ios::binary) << bytes;
}

// Called from main when a second folder is given. It makes that folder itself, because put cannot.
void put_legacy(const std::filesystem::path& folder) {
  using namespace velmora::testing;
  std::filesystem::create_directories(folder);
  put(folder, "words.xls", table_xls({{"단어"}, {"타이레놀정 500mg"}, {"()"}}));
  // One workbook mixes many record kinds on its middle sheet, with a formula sheet before it and
  // an empty sheet after it, so a fuzzer can mutate from a file that already reaches those paths.
  // The last argument is a separate list of two strings, one of them 300 characters long.
  put(folder, "values.xls",
      xls_bytes({{"other", {xls_formula(0, 0, 1)}},
                 {"등록용어",
                  {xls_label_sst(0, 0, 0), xls_label(0, 1, "abc"), xls_number(0, 2, 1.5),
                   xls_rk(1, 0, 7), xls_mulrk(1, 1, {1, 2}), xls_boolerr(1, 3, 1), xls_blank(2, 0),
                   xls_mulblank(2, 1, 3), xls_formula(3, 0, 2), xls_formula_text(3, 1, "값")}},
                 {"chart", {}, 2, 0x0020}},
                {"타이레놀", std::string(300, 'x')}));
  put(folder, "merged.xls", xls_bytes({{"S", {xls_label(0, 0, "a"), xls_merged(0, 0, 0, 1)}}}));
  // Each label record takes at least 12 bytes before its text: 4 of record header and 8 of row,
  // column, format and length. 400 rows therefore pass 4800 bytes, above the 4096-byte cutoff, and
  // the stream lands in ordinary sectors instead of the mini stream.
  std::vector<std::string> rows;
  for (int r = 0; r < 400; ++r)
    rows.push_back(xls_label(r, 0, "이름"));
  put(folder, "large.xls", xls_bytes({{"S", rows}}));
  // The label is assembled by hand: its length field of 2 is followed directly by two raw text
  // bytes, with no flag byte between them.
  put(folder, "excel95.xls",
      xls_bytes({{"S", {biff(0x0204, le16(0) + le16(0) + le16(15) + le16(2) + "\xB0\xA1")}}}, {},
                {true, "Book"}));
  std::printf("legacy seed corpus in %s\n", folder.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: %s FOLDER [LEGACY_FOLDER]\n", argv[0]);
    return 2;
  }
  std::filesystem::path folder(argv[1]);
  std::filesystem::create_directories(folder);
  // Two shared strings: index 0 is plain text, index 1 is a rich text run followed by a phonetic
  // guide. Cells A1 and T3 of values.xlsx refer to them by these numbers.
  const std::string shared =
      "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
      "<si><t>타이레놀</t></si><si><r><t>가</t></r><rPh><t>ka</t></rPh></si></sst>";
  put(folder, "words.xlsx", velmora::testing::table_xlsx({{"단어"}, {"타이레놀정 500mg"}, {"()"}}));
  put(folder, "prescription.xlsx",
      velmora::testing::table_xlsx(
          {{"묶음코드", "묶음코드명칭", "구분", "하위코드", "하위코드명칭"},
           {"A1", "묶음", "약", "K1", "이름"}}));
  // Row 2 is absent and row 3 holds just T3, the twentieth column, so the seed covers a gap in the
  // rows and a cell far to the right.
  put(folder, "values.xlsx",
      xlsx_bytes({{"등록용어", worksheet("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c>"
                                         "<c r=\"B1\"><v>1.5e3</v></c><c r=\"C1\" t=\"b\"><v>1</v>"
                                         "</c><c r=\"D1\" t=\"str\"><f>A1</f><v>x</v></c></row>"
                                         "<row r=\"3\"><c r=\"T3\" t=\"s\"><v>1</v></c></row>")},
                  {"other", worksheet("")}},
                 shared));
  put(folder, "merged.xlsx",
      xlsx_bytes({{"S", worksheet(text_row(1, {"단어"}), "<mergeCells count=\"0\"/>")}}));
  put(folder, "external.xlsx",
      xlsx_bytes({{"S", worksheet(text_row(1, {"a"})), "http://x.invalid/a.xml", "External"}}));
  put(folder, "target.xlsx", xlsx_bytes({{"S", worksheet(text_row(1, {"a"})), "/xl/../a.xml"}}));
  // The added member holds 30 bytes but declares 4. It is stored, not compressed, so the mismatch
  // lies in the sizes alone.
  auto members = velmora::testing::xlsx_members({{"S", worksheet(text_row(1, {"a"}))}});
  members.push_back({"xl/sharedStrings.xml", "<sst><si><t>lie</t></si></sst>", false, 4});
  put(folder, "lying.xlsx", velmora::testing::zip_bytes(members));
  std::printf("seed corpus in %s\n", folder.c_str());
  if (argc == 3) put_legacy(argv[2]);
  return 0;
}
