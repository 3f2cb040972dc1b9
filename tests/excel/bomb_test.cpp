// Hostile packages are refused quickly and within the unpacked cap.
#include <gtest/gtest.h>

#include "excel/workbook.h"
#include "foundation/errors.h"
#include "tests/excel/workbook_builder.h"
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

}  // namespace
}  // namespace velmora::excel_terms
