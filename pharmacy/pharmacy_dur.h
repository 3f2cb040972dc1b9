#pragma once
// The DUR entries of one product from the knowledge service, 25 a page.
#include <optional>
#include <string>

#include "foundation/json.h"

namespace velmora::pharmacy_dur {

class DurRecords {
 public:
  // ValueError "서버 품목을 다시 선택해 주세요." unless record["_remote"] is true
  // itself and record["id"] is present and not empty. No I/O.
  explicit DurRecords(const Json& record);

  // One checked page of route "dur" (KnowledgeError on failure).
  Json page(const Json& page = 0, const std::string& kind = "",
            const std::string& query = "") const;

  const Json& remote_id() const { return remote_id_; }
  const Json& remote_version() const { return remote_version_; }
  // Kind name -> number of entries announced by the record.
  const Json& kinds() const { return kinds_; }

 private:
  Json remote_id_;
  Json remote_version_;
  Json kinds_;
};

}  // namespace velmora::pharmacy_dur
