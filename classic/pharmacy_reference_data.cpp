/*
 * Sends the reference page's requests through the shared knowledge client and turns the JSON
 * replies into display text and rows. Missing or null cells become empty text and unusable rows
 * are dropped, but a search reply without a list of rows raises an error. No state is kept here
 * between calls, so a reply can be formatted at any time after it arrives.
 */
#include "classic/pharmacy_reference_data.h"

#include <set>

#include "foundation/errors.h"
#include "foundation/text.h"
#include "knowledge/knowledge_client_shared.h"
#include "pharmacy/pharmacy_workflow_products.h"

namespace velmora::pharmacy_reference {
namespace {

// A value that is not text comes back as its JSON form, so the number 12 reads as 12.
std::string cell(const Json& row, const char* key) {
  auto found = row.find(key);
  if (found == row.end() || found->is_null()) return {};
  if (found->is_string()) return found->get<std::string>();
  return found->dump();
}

// The line break goes in front of a field, so the first field has none and the text does not end
// with one.
void add_field(std::string& out, const std::string& key, const Json& value) {
  if (value.is_null()) return;
  std::string shown = value.is_string() ? value.get<std::string>() : value.dump();
  if (shown.empty()) return;
  if (!out.empty()) out += "\n";
  out += key + ": " + shown;
}

}  // namespace

Json coverage() {
  return knowledge_client::client()->call("coverage", Json::object());
}

Json find_products(const std::string& query) {
  return knowledge_client::client()->call("products", Json{{"query", query}});
}

Json detail(const Json& ident) {
  return knowledge_client::client()->call("product", Json{{"id", ident}});
}

std::string coverage_text(const Json& record) {
  std::string built;
  if (record.is_object()) built = cell(record, "builtAt");
  // A timestamp such as 2024-05-01T09:30:00 is cut to 2024-05-01; without builtAt the date is
  // blank.
  return "수집 기준 " + text::cut(built, 10) +
         " · 취하·원료·의약외품도 조회됩니다. 품목 상태를 확인하세요.\n"
         "설명은 원문 수집본이며 현재 처방·조제에 대한 자동 판단이 아닙니다.";
}

std::vector<ListedRow> listed_rows(const Json& reply) {
  // An object without "rows" leaves this pointer on the object itself, which then fails the array
  // check below.
  const Json* rows = &reply;
  if (reply.is_object()) {
    auto found = reply.find("rows");
    if (found != reply.end()) rows = &*found;
  }
  if (!rows->is_array()) throw ValueError("자료를 읽지 못했습니다.");
  std::vector<ListedRow> listed;
  std::set<std::string> seen;
  for (const Json& row : *rows) {
    if (!row.is_object()) continue;
    auto id = row.find("id");
    if (id == row.end() || !id->is_string() || id->get<std::string>().empty()) continue;
    // For ids a, b, a the second a is not inserted, so the cells of the first one stand.
    if (!seen.insert(id->get<std::string>()).second) continue;
    listed.push_back({id->get<std::string>(), cell(row, "name"), cell(row, "supplier"),
                      cell(row, "status"), cell(row, "category")});
  }
  return listed;
}

std::string detail_text(const Json& reply) {
  if (reply.is_string()) return reply.get<std::string>();
  if (!reply.is_object()) return reply.is_null() ? std::string() : reply.dump(2);
  std::string out;
  auto product = reply.find("product");
  if (product != reply.end() && product->is_object()) {
    for (const auto& [key, value] : product->items())
      add_field(out, key, value);
  } else {
    // Without a product record the reply's own plain fields are shown. rfind with position 0 tests
    // the first character, so "_id" is left out and "item_id" is kept.
    for (const auto& [key, value] : reply.items())
      if (!value.is_object() && !value.is_array() && key.rfind('_', 0) != 0)
        add_field(out, key, value);
  }
  auto sections = reply.find("sections");
  if (sections != reply.end() && sections->is_object()) {
    for (const auto& [name, value] : sections->items()) {
      if (!value.is_string() || value.get<std::string>().empty()) continue;
      out += (out.empty() ? "" : "\n\n") + name + "\n" + value.get<std::string>();
    }
  }
  return out;
}

std::optional<std::string> item_link(const std::string& ident) {
  try {
    return pharmacy_workflow::official_url(pharmacy_workflow::product_url(Json(ident)));
  } catch (const ValueError&) {
    // A refusal becomes an empty result; exceptions of other types still reach the caller.
    return std::nullopt;
  }
}

std::string search_status(std::size_t count) {
  return std::to_string(count) +
         "건 표시 · 최대 100건. 검색어를 구체적으로 입력하면 범위를 좁힐 수 있습니다.";
}

}  // namespace velmora::pharmacy_reference
