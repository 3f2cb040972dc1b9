// Hostile packages are refused quickly and within the unpacked cap.
#include <gtest/gtest.h>

#include "excel/workbook.h"
#include "foundation/errors.h"
#include "tests/excel/workbook_builder.h"
#include "tests/excel/xls_builder.h"
#include "tests/support/refusal.h"

namespace velmora::excel_terms {
namespace {

using testing::refusal;
using testing::text_row;
using testing::worksheet;
using testing::ZipMember;

const char* kTooLarge = "압축을 푼 엑셀 자료가 너무 큽니다.";

std::vector<ZipMember> plain_book() {
  return testing::xlsx_members({{"S", worksheet(text_row(1, {"단어"}))}});
}

std::string refused(const std::vector<ZipMember>& members) {
  std::string bytes = testing::zip_bytes(members);
  return refusal([&] { read_workbook(bytes, "bomb.xlsx"); });
}

TEST(WorkbookBombs, DeclaredUnpackedTotalIsCappedBeforeInflating) {
  auto members = plain_book();
  members.push_back({"xl/sharedStrings.xml", std::string(MAX_FILE_BYTES * 4 + 1, 'a')});
  EXPECT_EQ(refused(members), kTooLarge);
  // Exactly the total passes the directory check; the member is then read whole.
  std::uint64_t sum = 0;
  for (const auto& m : members)
    sum += m.data.size();
  members.back().data.resize(members.back().data.size() - (sum - 41943040));
  EXPECT_TRUE(
      refused(members).starts_with("엑셀 파일의 XML이 올바르지 않습니다: xl/sharedStrings.xml"));
}

TEST(WorkbookBombs, AMemberThatLiesAboutItsSizeStopsAtItsDeclaredSize) {
  std::string strings =
      "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><si><t>" +
      std::string(30 * 1024 * 1024, 'x') + "</t></si></sst>";
  auto members = plain_book();
  members.push_back({"xl/sharedStrings.xml", strings, true, 1000});
  EXPECT_EQ(refused(members), kTooLarge);
  // Stored members lie the same way.
  members.back() = ZipMember("xl/sharedStrings.xml", strings.substr(0, 5000), false, 100);
  EXPECT_EQ(refused(members), kTooLarge);
}

TEST(WorkbookBombs, EntityDeclarationsAreNeverExpanded) {
  std::string laughs = "<?xml version=\"1.0\"?><!DOCTYPE sst [<!ENTITY a \"aaaaaaaaaa\">";
  for (char c = 'b'; c <= 'j'; ++c)
    laughs += std::string("<!ENTITY ") + c + " \"" + std::string(10, '&') + "\">";
  laughs += "]><sst><si><t>&j;</t></si></sst>";
  auto members = plain_book();
  members.push_back({"xl/sharedStrings.xml", laughs});
  EXPECT_EQ(refused(members),
            "엑셀 파일에 허용하지 않는 문서 형식 선언이 있습니다: xl/sharedStrings.xml");
  // A bare document type declaration, and an external entity, in other parts.
  members = plain_book();
  members[0].data =
      "<!DOCTYPE worksheet SYSTEM \"file:///etc/passwd\">" + members[0].data.substr(38);
  EXPECT_EQ(refused(members), "엑셀 파일에 허용하지 않는 문서 형식 선언이 있습니다: sheet");
  // An undeclared entity is plain malformed XML.
  members = plain_book();
  members[0].data =
      worksheet("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>&x;</t></is></c></row>");
  EXPECT_THROW(read_workbook(testing::zip_bytes(members), "b.xlsx"), ValueError);
}

TEST(WorkbookBombs, ManyMembersAreReadInBoundedTime) {
  auto members = plain_book();
  for (int i = 0; i < 100000; ++i)
    members.push_back({"m/" + std::to_string(i), "", false});
  std::string bytes = testing::zip_bytes(members);
  ASSERT_LT(bytes.size(), MAX_FILE_BYTES);
  Workbook book = read_workbook(bytes, "many.xlsx");
  EXPECT_EQ(std::get<std::string>(book.rows.at(0).at(0)), "단어");
}

TEST(WorkbookBombs, ManyCellsOfOneLargeSharedStringAreCapped) {
  std::string strings =
      "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><si><t>" +
      std::string(8 * 1024 * 1024, 'x') + "</t></si></sst>";
  std::string body;
  for (int r = 1; r <= 6; ++r)
    body += "<row r=\"" + std::to_string(r) + "\"><c r=\"A" + std::to_string(r) +
            "\" t=\"s\"><v>0</v></c></row>";
  auto members = testing::xlsx_members({{"S", worksheet(body)}}, strings);
  EXPECT_EQ(refused(members), kTooLarge);
}

// A legacy workbook of one sheet large enough to sit in big sectors.
std::string legacy_stream(int rows = 600) {
  std::vector<std::string> records;
  for (int r = 0; r < rows; ++r)
    records.push_back(testing::xls_label(r, 0, "이름"));
  return testing::xls_stream({{"S", records}});
}

std::string refused_xls(const std::string& bytes) {
  return refusal([&] { read_workbook(bytes, "bomb.xls"); });
}

TEST(WorkbookBombs, CompoundDocumentChainsThatLoopOrLeaveTheFile) {
  std::string stream = legacy_stream();
  ASSERT_GT(stream.size(), 4096u);
  EXPECT_EQ(refused_xls(testing::ole2_bytes({{"Workbook", stream}}, testing::Ole2Fault::fat_loop)),
            "엑셀 파일을 열 수 없습니다: 섹터 체인이 순환합니다");
  EXPECT_EQ(refused_xls(testing::ole2_bytes({{"Workbook", stream}},
                                            testing::Ole2Fault::sector_out_of_range)),
            "엑셀 파일을 열 수 없습니다: 섹터 번호가 파일 범위를 벗어납니다");
  // The same in the mini stream's own table.
  std::string small = testing::xls_stream({{"S", {testing::xls_label(0, 0, "a")}}});
  ASSERT_LT(small.size(), 4096u);
  EXPECT_EQ(refused_xls(testing::ole2_bytes({{"Workbook", small}}, testing::Ole2Fault::fat_loop)),
            "엑셀 파일을 열 수 없습니다: 섹터 체인이 순환합니다");
}

TEST(WorkbookBombs, CompoundDocumentHeadersThatClaimTooMuch) {
  std::string bytes = testing::ole2_bytes({{"Workbook", legacy_stream()}});
  auto patch = [&](std::size_t at, std::uint32_t value) {
    std::string copy = bytes;
    copy.replace(at, 4, testing::le32(value));
    return refused_xls(copy);
  };
  const char* out_of_range = "엑셀 파일을 열 수 없습니다: 섹터 번호가 파일 범위를 벗어납니다";
  EXPECT_EQ(patch(0x2C, 0xFFFFFFF0), out_of_range);  // FAT sectors
  EXPECT_EQ(patch(0x4C, 0x7FFFFFFF), out_of_range);  // the first FAT sector's index
  EXPECT_EQ(patch(0x30, 0x7FFFFFFF), out_of_range);  // the directory
  EXPECT_EQ(patch(0x40, 0xFFFFFFF0), out_of_range);  // mini FAT sectors
  // A list of FAT sectors continued past the header in a chain that points
  // at itself.
  std::string looping = testing::ole2_bytes({{"Workbook", legacy_stream(20000)}});
  std::uint32_t sectors = static_cast<std::uint32_t>(looping.size() / 512 - 1);
  looping.replace(0x2C, 4, testing::le32(sectors));
  for (std::size_t slot = 0; slot < 109; ++slot)
    looping.replace(0x4C + 4 * slot, 4, testing::le32(0));
  looping.replace(0x44, 4, testing::le32(0));
  looping.replace(512 + 508, 4, testing::le32(0));
  EXPECT_EQ(refused_xls(looping), "엑셀 파일을 열 수 없습니다: 섹터 체인이 순환합니다");
}

TEST(WorkbookBombs, RecordsLongerThanTheirStream) {
  // A record that claims 65535 bytes in place of the sheet's EOF record.
  std::string cut = legacy_stream();
  cut.resize(cut.size() - 4);
  cut += testing::le16(0x0204) + testing::le16(0xFFFF) + "short";
  EXPECT_EQ(refused_xls(testing::ole2_bytes({{"Workbook", cut}})),
            "엑셀 파일이 손상되었습니다: 레코드가 스트림 끝을 넘습니다");
  // A text that claims more characters than its record holds.
  std::string label = testing::le16(0) + testing::le16(0) + testing::le16(15) +
                      testing::le16(60000) + std::string(1, 1) + "ab";
  EXPECT_EQ(refused_xls(testing::xls_bytes({{"S", {testing::biff(0x0204, label)}}})),
            "엑셀 파일이 손상되었습니다: 문자열이 레코드 끝을 넘습니다");
  // Shared strings that claim four billion entries stop at the record's end.
  std::string sst = testing::le32(0xFFFFFFFF) + testing::le32(0xFFFFFFFF) + testing::le16(1) +
                    std::string(1, 0) + "a";
  std::string globals = testing::xls_stream({{"S", {}}});
  std::size_t at = globals.find(std::string("\xFC\x00", 2));
  ASSERT_NE(at, std::string::npos);
  std::string patched = globals.substr(0, at) + testing::biff(0x00FC, sst);
  patched += globals.substr(at + 4 + 8);
  EXPECT_TRUE(refused_xls(testing::ole2_bytes({{"Workbook", patched}}))
                  .starts_with("엑셀 파일이 손상되었습니다: 레코드 0x00FC가 너무 짧습니다"));
}

TEST(WorkbookBombs, SheetsClaimingEveryRowAndColumnCostNoMemory) {
  // 65536 rows of 256 blank cells in well under the file cap: counted, never stored.
  std::vector<std::string> records;
  for (int r = 0; r < 65536; r += 64)
    records.push_back(testing::xls_mulblank(r, 0, 255));
  std::string bytes = testing::xls_bytes({{"S", records}});
  EXPECT_EQ(refused_xls(bytes), "최대 10000행·20열까지 등록할 수 있습니다.");
}

}  // namespace
}  // namespace velmora::excel_terms
