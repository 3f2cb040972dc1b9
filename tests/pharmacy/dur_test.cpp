// DUR pages of one product.
#include <gtest/gtest.h>

#include "foundation/errors.h"
#include "pharmacy/pharmacy_dur.h"
#include "tests/support/shared_service.h"

namespace velmora {
namespace {

using pharmacy_dur::DurRecords;

// Builds a one-row reply. The default page size of 25 is the one the DUR pages accept, and another
// size makes the reply unacceptable without changing anything else.
Json dur_page(int size = 25) {
  return Json{{"page", 0},
              {"pages", 1},
              {"total", 1},
              {"start", 1},
              {"end", 1},
              {"page_size", size},
              {"rows", Json::array({Json{{"kind", "병용금기"}}})}};
}

// Each record breaks one condition: `_remote` must be the JSON value true, not the text "true" or
// the number 1, and the id must be a text that is not empty.
TEST(DurRecords, RefusesRecordsNotFromTheService) {
  for (Json r :
       {Json{{"_remote", "true"}, {"id", "123456789"}}, Json{{"_remote", 1}, {"id", "123456789"}},
        Json{{"_remote", true}, {"id", ""}}, Json{{"_remote", true}, {"id", 0}},
        Json{{"_remote", true}}, Json{{"id", "123456789"}}}) {
    try {
      DurRecords d(r);
      // FAIL leaves the test at once, so the first record wrongly accepted is printed and the
      // later ones are not tried.
      FAIL() << r;
    } catch (const ValueError& e) {
      EXPECT_STREQ(e.what(), "서버 품목을 다시 선택해 주세요.");
    }
  }
}

TEST(DurRecords, Kinds) {
  EXPECT_EQ(
      DurRecords(Json{{"_remote", true}, {"id", "1"}, {"dur_kinds", {{"병용금기", 3}}}}).kinds(),
      (Json{{"병용금기", 3}}));
  // A list of kinds is counted by name: "a" stands in it twice and "b" once, which gives 2 and 1.
  // A mapping, as above, is returned with its counts as they are.
  EXPECT_EQ(
      DurRecords(Json{{"_remote", true}, {"id", "1"}, {"dur_kinds", {"a", "b", "a"}}}).kinds(),
      (Json{{"a", 2}, {"b", 1}}));
  // A missing member and a null one both mean no kinds, not an error.
  EXPECT_EQ(DurRecords(Json{{"_remote", true}, {"id", "1"}}).kinds(), Json::object());
  EXPECT_EQ(DurRecords(Json{{"_remote", true}, {"id", "1"}, {"dur_kinds", nullptr}}).kinds(),
            Json::object());
}

TEST(DurRecords, Payloads) {
  testing::SharedService service([](auto&, auto&) { return dur_page(); });
  // An empty version is left out of the request, while "v7" below is sent as the last member.
  DurRecords plain(Json{{"_remote", true}, {"id", "123456789"}, {"_version", ""}});
  EXPECT_EQ(plain.page()["rows"].size(), 1u);
  DurRecords versioned(Json{{"_remote", true}, {"id", "123456789"}, {"_version", "v7"}});
  versioned.page(2, "병용금기", "아스피린");
  auto sent = service.opener().payloads("dur");
  // The dumped text is compared, so the order of the members is checked as well as their values.
  EXPECT_EQ(sent.at(0).dump(), R"({"id":"123456789","page":0,"kind":"","query":""})");
  EXPECT_EQ(sent.at(1).dump(),
            R"({"id":"123456789","page":2,"kind":"병용금기","query":"아스피린","version":"v7"})");
}

TEST(DurRecords, PagesMustHoldTwentyFive) {
  testing::SharedService service([](auto&, auto&) { return dur_page(100); });
  try {
    DurRecords(Json{{"_remote", true}, {"id", "1"}}).page();
    FAIL();
  } catch (const KnowledgeError& e) {
    EXPECT_STREQ(e.what(), "서버 쪽 번호를 확인하지 못했습니다.");
  }
}

}  // namespace
}  // namespace velmora
