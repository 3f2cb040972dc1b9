/*
 * Holds the identity of one server item and fetches its "dur" pages through the shared knowledge
 * client. The constructor refuses a record without a usable server id, so page() can send the
 * stored id unchecked.
 */
#include "pharmacy/pharmacy_dur.h"

#include "foundation/errors.h"
#include "knowledge/knowledge_client_pages.h"
#include "knowledge/knowledge_client_shared.h"

namespace velmora::pharmacy_dur {
namespace {

// Null, false, zero, an empty string and an empty container count as false; the string "0" counts
// as true.
bool truthy(const Json& v) {
  if (v.is_null()) return false;
  if (v.is_boolean()) return v.get<bool>();
  if (v.is_number()) return v.get<double>() != 0;
  if (v.is_string()) return !v.get_ref<const std::string&>().empty();
  return !v.empty();
}

}  // namespace

DurRecords::DurRecords(const Json& record) {
  const char* const refused = "서버 품목을 다시 선택해 주세요.";
  // Only the boolean true passes; 1 or "true" is refused.
  if (!record.is_object() || !record.contains("_remote") || record["_remote"] != Json(true))
    throw ValueError(refused);
  if (!record.contains("id") || !truthy(record["id"])) throw ValueError(refused);
  remote_id_ = record["id"];
  remote_version_ = record.contains("_version") ? record["_version"] : Json(nullptr);
  kinds_ = Json::object();
  if (record.contains("dur_kinds")) {
    const Json& given = record["dur_kinds"];
    if (given.is_object()) {
      kinds_ = given;
    } else if (given.is_array()) {
      // A list is turned into counts: ["a", "b", "a"] becomes {"a": 2, "b": 1}. Entries that are
      // not strings are counted under their JSON text.
      for (const Json& kind : given) {
        std::string name = kind.is_string() ? kind.get<std::string>() : kind.dump();
        kinds_[name] = kinds_.value(name, 0) + 1;
      }
    }
  }
}

Json DurRecords::page(const Json& page, const std::string& kind, const std::string& query) const {
  Json payload{{"id", remote_id_}, {"page", page}, {"kind", kind}, {"query", query}};
  // A null, zero or empty version is left out of the request.
  if (truthy(remote_version_)) payload["version"] = remote_version_;
  return knowledge_client::page_result(knowledge_client::client()->call("dur", payload), 25);
}

}  // namespace velmora::pharmacy_dur
