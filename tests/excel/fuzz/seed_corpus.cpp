// Writes the seed corpus of the package fuzz target: small valid workbooks of
// each shape the reader knows, and a few it refuses.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/excel/workbook_builder.h"

namespace {

using velmora::testing::text_row;
using velmora::testing::worksheet;
using velmora::testing::xlsx_bytes;

void put(const std::filesystem::path& folder, const std::string& name, const std::string& bytes) {
  std::ofstream(folder / name, std::ios::binary) << bytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  std::filesystem::path folder(argv[1]);
  std::filesystem::create_directories(folder);
  const std::string shared =
      "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
      "<si><t>타이레놀</t></si><si><r><t>가</t></r><rPh><t>ka</t></rPh></si></sst>";
  put(folder, "words.xlsx", velmora::testing::table_xlsx({{"단어"}, {"타이레놀정 500mg"}, {"()"}}));
  put(folder, "prescription.xlsx",
      velmora::testing::table_xlsx(
          {{"묶음코드", "묶음코드명칭", "구분", "하위코드", "하위코드명칭"},
           {"A1", "묶음", "약", "K1", "이름"}}));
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
  auto members = velmora::testing::xlsx_members({{"S", worksheet(text_row(1, {"a"}))}});
  members.push_back({"xl/sharedStrings.xml", "<sst><si><t>lie</t></si></sst>", false, 4});
  put(folder, "lying.xlsx", velmora::testing::zip_bytes(members));
  std::printf("seed corpus in %s\n", folder.c_str());
  return 0;
}
