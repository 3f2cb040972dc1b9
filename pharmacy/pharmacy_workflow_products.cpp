/*
 * Asks the knowledge service for product lists and single products, and builds or checks links to
 * the official database. product_url is the gate for ids: product_record calls it before any
 * request, then uses the address it returns to check the reply. with_online_reference builds on
 * product_record and adds a status sentence and the collection date. A reply that does not match
 * what was asked is refused as a whole.
 */
#include "pharmacy/pharmacy_workflow_products.h"

#include <chrono>

#include "foundation/errors.h"
#include "foundation/text.h"
#include "knowledge/knowledge_client_pages.h"
#include "knowledge/knowledge_client_shared.h"
#include "knowledge/url_parts.h"
#include "pharmacy/pharmacy_official.h"

namespace velmora::pharmacy_workflow {

constinit const std::string_view OFFICIAL_HOST = "nedrug.mfds.go.kr";

// available_sections compares a record's section names with these texts exactly, so a changed
// spelling here makes that section disappear from its result.
constinit const std::array<std::string_view, 12> SECTIONS = {
    "기본정보",  "효능",      "사용법",    "주의·상호작용", "이상반응",       "보관",
    "회수·폐기", "전체 원문", "성분 분량", "허가 상세",     "용법·조제 원문", "DUR 수록정보"};

constinit const std::array<SearchScope, 3> SEARCH_SCOPES = {{
    {"자동으로 찾기", "auto"},
    {"제품명·성분·업체", "name"},
    {"효능 설명에서 찾기", "efficacy"},
}};

namespace {

const char* const kBadId = "품목을 다시 선택하세요.";
const char* const kBadRecord = "서버 품목 정보를 확인하지 못했습니다.";

}  // namespace

Json search_products(const std::string& query, bool active_only, const Json& favorites,
                     const std::string& scope, const Json& page) {
  Json payload{{"query", query},
               {"active_only", active_only},
               {"scope", scope},
               {"page", page.is_null() ? Json(0) : page}};
  // Null leaves "ids" out of the request, while an empty list sends an empty "ids"; the two must
  // stay distinct.
  if (!favorites.is_null()) {
    Json ids = Json::array();
    for (const Json& id : favorites)
      ids.push_back(id);
    payload["ids"] = std::move(ids);
  }
  return knowledge_client::page_result(knowledge_client::client()->call("products", payload));
}

std::string product_url(const Json& ident) {
  if (!ident.is_string()) throw ValueError(kBadId);
  std::u32string code_points = text::to_u32(ident.get_ref<const std::string&>());
  // The count is in code points; the separate UTF-8 test covers the raw bytes, which go into the
  // address as they are.
  if (code_points.size() != 9 || !text::valid_utf8(ident.get_ref<const std::string&>()))
    throw ValueError(kBadId);
  for (char32_t c : code_points)
    if (!text::is_decimal(c)) throw ValueError(kBadId);
  return "https://" + std::string(OFFICIAL_HOST) +
         "/pbp/CCBBB01/getItemDetail?itemSeq=" + ident.get<std::string>();
}

Json product_record(const Json& ident, bool fresh) {
  // Runs first for two reasons: a bad id throws before any request is made, and the result is the
  // address the reply must carry.
  std::string expected = product_url(ident);
  Json reply = knowledge_client::client()->call("product", Json{{"id", ident}}, !fresh);
  // The presence tests come before each member is read. "_remote" has to be the boolean true; the
  // number 1 or the text "true" does not match.
  bool ok = reply.is_object() && reply.contains("id") && reply["id"] == ident &&
            reply.contains("product") && reply["product"].is_object() && reply.contains("url") &&
            reply["url"] == Json(expected) && reply.contains("_remote") &&
            reply["_remote"] == Json(true);
  if (!ok) throw KnowledgeError(kBadRecord);
  return reply;
}

Json with_online_reference(const Json& record, bool /*force*/) {
  if (!record.is_object() || !record.contains("id")) throw KeyError("id");
  // Only the id is taken from the given record; its other members do not reach the result.
  Json fresh = product_record(record["id"], true);
  fresh["reference_status"] = "서버에 게시된 최신 수집본을 확인했습니다.";
  // Without "fetched_at" the date becomes empty text.
  fresh["reference_date"] = pharmacy_official::collected_date(
      fresh.contains("fetched_at") ? fresh["fetched_at"] : Json(""));
  return fresh;
}

// Names come back in the set's own sort order, not in the order of SECTIONS. Unknown names and
// entries that are not text are skipped, and a record without a section list gives an empty set.
std::set<std::string> available_sections(const Json& record) {
  std::set<std::string> out;
  if (!record.is_object() || !record.contains("sections") || !record["sections"].is_array())
    return out;
  for (const Json& name : record["sections"])
    if (name.is_string())
      for (std::string_view s : SECTIONS)
        if (name.get_ref<const std::string&>() == s) out.insert(std::string(s));
  return out;
}

void section_text(const Json&, std::string_view) {
  throw ValueError("서버 설명은 화면의 쪽별 읽기로 불러오세요.");
}

// The result refers to the caller's own string and is valid only as long as that string lives.
const std::string& official_url(const std::string& value) {
  static const std::set<std::string, std::less<>> paths{
      "/pbp/CCBAF10", "/pbp/CCBAF10/getItem", "/pbp/CCBBB01/getItemDetail", "/pbp/CCBAI01"};
  knowledge_transport::UrlParts parts = knowledge_transport::split_url(value);
  if (parts.scheme != "https" || parts.authority != OFFICIAL_HOST || !paths.count(parts.path))
    throw ValueError("공식 원문 주소를 확인하지 못했습니다.");
  return value;
}

std::pair<std::string, std::int64_t> data_generation() {
  using namespace std::chrono;
  // The steady clock is not the time of day, so changes to the system clock do not disturb the
  // count. 125 seconds give minute 2.
  auto seconds = duration_cast<std::chrono::seconds>(steady_clock::now().time_since_epoch());
  return {"server", seconds.count() / 60};
}

}  // namespace velmora::pharmacy_workflow
