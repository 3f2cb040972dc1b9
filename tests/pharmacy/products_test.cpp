// Drug product records, sections and official links.
#include <gtest/gtest.h>

#include "foundation/errors.h"
#include "knowledge/knowledge_client_shared.h"
#include "pharmacy/pharmacy_workflow_products.h"
#include "tests/support/shared_service.h"

namespace velmora {
namespace {

namespace pw = pharmacy_workflow;
const std::string kItem = "https://nedrug.mfds.go.kr/pbp/CCBBB01/getItemDetail?itemSeq=";

// A valid reply without matches. Its page size is 100, unlike the 25 of the DUR pages.
Json empty_page() {
  return Json{{"page", 0},
              {"pages", 1},
              {"total", 0},
              {"start", 0},
              {"end", 0},
              {"page_size", 100},
              {"rows", Json::array()},
              {"search_kind", "name"}};
}

// A reply that product_record accepts for this id, which the tests then spoil one member at a
// time. The address must end in the same id, and the collection time falls on 2 March in Korea.
Json record(const std::string& id) {
  return Json{{"id", id},
              {"url", kItem + id},
              {"_remote", true},
              {"product", {{"제품명", "약"}}},
              {"fetched_at", "2024-03-01T15:30:00Z"},
              {"_version", "v1"}};
}

// Returns the text of the error, or an empty text when nothing was thrown. An exception outside
// the Error family passes through and fails the test.
std::string message(const std::function<void()>& f) {
  try {
    f();
    return "";
  } catch (const Error& e) {
    return e.what();
  }
}

TEST(SearchProducts, Payloads) {
  testing::SharedService service([](auto&, auto&) { return empty_page(); });
  EXPECT_EQ(pw::search_products("타이레놀")["search_kind"], "name");
  pw::search_products("a", false, Json::array(), "name", 2);
  pw::search_products("b", true, Json::array({"123456789"}));
  auto sent = service.opener().payloads("products");
  // With the defaults no `ids` member is sent. The next request gives an empty list, and that one
  // is sent as `[]`, so leaving the list out and passing an empty one are different requests.
  EXPECT_EQ(sent.at(0).dump(),
            R"({"query":"타이레놀","active_only":true,"scope":"auto","page":0})");
  EXPECT_EQ(sent.at(1).dump(),
            R"({"query":"a","active_only":false,"scope":"name","page":2,"ids":[]})");
  EXPECT_EQ(sent.at(2)["ids"], Json::array({"123456789"}));
}

TEST(ProductRecord, IdsAreCheckedBeforeAnyRequest) {
  testing::SharedService service([](auto&, const Json& p) { return record(p["id"]); });
  for (Json bad :
       {Json("12345678"), Json(123456789), Json("12345678a"), Json("1234567890"), Json(nullptr)})
    EXPECT_EQ(message([&] { pw::product_record(bad); }), "품목을 다시 선택하세요.") << bad;
  // No request was recorded, so the five bad ids were refused before the service was asked.
  EXPECT_EQ(service.opener().requests().size(), 0u);
  EXPECT_EQ(pw::product_record("123456789")["id"], "123456789");
  // Arabic-Indic digits are decimal digits too.
  EXPECT_EQ(pw::product_url("١٢٣٤٥٦٧٨٩"), kItem + "١٢٣٤٥٦٧٨٩");
}

TEST(ProductRecord, RepliesMustBeThePlainRecord) {
  Json reply;
  testing::SharedService service([&](auto&, auto&) { return reply; });
  // Puts a good record in place, changes it and asks again. The client is reset each time, since a
  // reply kept from an earlier call would otherwise hide the change.
  auto with = [&](std::function<void(Json&)> change) {
    reply = record("123456789");
    change(reply);
    knowledge_client::reset_client_for_testing();
    return message([] { pw::product_record("123456789"); });
  };
  const char* bad = "서버 품목 정보를 확인하지 못했습니다.";
  // The unchanged record must pass. This shows that the refusals below come from the one change
  // made in each.
  EXPECT_EQ(with([](Json&) {}), "");
  EXPECT_EQ(with([](Json& r) { r["id"] = 123456789; }), bad);
  EXPECT_EQ(with([](Json& r) {
              r["url"] = "http://nedrug.mfds.go.kr/pbp/CCBBB01/getItemDetail?itemSeq=123456789";
            }),
            bad);
  EXPECT_EQ(with([](Json& r) { r["_remote"] = 1; }), bad);
  EXPECT_EQ(with([](Json& r) { r.erase("_remote"); }), bad);
  EXPECT_EQ(with([](Json& r) { r["product"] = "x"; }), bad);
  EXPECT_EQ(with([](Json& r) { r = Json::array(); }), bad);
}

// Each reply carries a running number, so an equal number on the second call shows that no new
// reply was made.
TEST(ProductRecord, FreshSkipsTheCache) {
  int n = 0;
  testing::SharedService service([&](auto&, const Json& p) {
    Json r = record(p["id"]);
    r["n"] = ++n;
    return r;
  });
  EXPECT_EQ(pw::product_record("123456789")["n"], 1);
  EXPECT_EQ(pw::product_record("123456789")["n"], 1);
  EXPECT_EQ(pw::product_record("123456789", true)["n"], 2);
  Json original = record("123456789");
  Json referenced = pw::with_online_reference(original);
  // The number rises to 3, so the reference comes from a new request and not from the copy kept at
  // 2.
  EXPECT_EQ(referenced["n"], 3);
  EXPECT_EQ(referenced["reference_status"], "서버에 게시된 최신 수집본을 확인했습니다.");
  EXPECT_EQ(referenced["reference_date"], "2024-03-02");
  // The status is added to the returned record, and the caller's own stays as it was.
  EXPECT_FALSE(original.contains("reference_status"));
  EXPECT_THROW(pw::with_online_reference(Json::object()), KeyError);
}

// Without a collection time the reference date is empty, and the record is still accepted.
TEST(ProductRecord, ReferenceWithoutFetchedAt) {
  testing::SharedService service([](auto&, const Json& p) {
    Json r = record(p["id"]);
    r.erase("fetched_at");
    return r;
  });
  EXPECT_EQ(pw::with_online_reference(Json{{"id", "123456789"}})["reference_date"], "");
}

TEST(Sections, AvailableAndText) {
  // Names outside the known sections are dropped, here the third one.
  EXPECT_EQ(pw::available_sections(Json{{"sections", {"효능", "보관", "기타"}}}),
            (std::set<std::string>{"효능", "보관"}));
  EXPECT_TRUE(pw::available_sections(Json::object()).empty());
  EXPECT_EQ(message([] { pw::section_text(Json::object(), "효능"); }),
            "서버 설명은 화면의 쪽별 읽기로 불러오세요.");
  EXPECT_EQ(pw::SECTIONS.size(), 12u);
  EXPECT_EQ(pw::SECTIONS[11], "DUR 수록정보");
  EXPECT_EQ(pw::SEARCH_SCOPES[2].scope, "efficacy");
}

// The scheme may be in capitals, but the host must match exactly, without a port or a user name. A
// query and a fragment are allowed, and so is a further path part, but not a bare slash at the
// end.
TEST(OfficialUrl, Table) {
  const char* refused = "공식 원문 주소를 확인하지 못했습니다.";
  struct Case {
    std::string url;
    const char* error;
  } cases[] = {
      {kItem + "123456789", ""},
      {"https://nedrug.mfds.go.kr/pbp/CCBBB01/getItemDetail?anything=1#x", ""},
      {"HTTPS://nedrug.mfds.go.kr/pbp/CCBAF10", ""},
      {"https://nedrug.mfds.go.kr/pbp/CCBAF10/getItem", ""},
      {"https://nedrug.mfds.go.kr/pbp/CCBAI01", ""},
      {"http://nedrug.mfds.go.kr/pbp/CCBAF10", refused},
      {"https://nedrug.mfds.go.kr:443/pbp/CCBAF10", refused},
      {"https://NEDRUG.mfds.go.kr/pbp/CCBAF10", refused},
      {"https://nedrug.mfds.go.kr/pbp/CCBAF10/", refused},
      {"https://nedrug.mfds.go.kr/pbp/other", refused},
      {"https://user@nedrug.mfds.go.kr/pbp/CCBAF10", refused},
      {"https://evil.example/pbp/CCBAF10", refused},
      {"javascript:alert(1)", refused},
  };
  // The inner check requires an accepted address to come back unchanged. The outer one compares
  // the error text, which is empty for accepted addresses.
  for (const Case& c : cases)
    EXPECT_EQ(message([&] { EXPECT_EQ(pw::official_url(c.url), c.url); }), c.error) << c.url;
}

TEST(DataGeneration, ServerAndMinutes) {
  auto a = pw::data_generation();
  EXPECT_EQ(a.first, "server");
  // Two calls may give the same number or a later one, so only a step backwards is an error.
  EXPECT_GE(pw::data_generation().second, a.second);
}

}  // namespace
}  // namespace velmora
