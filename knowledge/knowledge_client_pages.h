#pragma once
// One page of a server list (PageResult), checked before anyone uses it.
#include <cstdint>

#include "foundation/json.h"

namespace velmora::knowledge_client {

// Returns value unchanged, or throws KnowledgeError with the failed rule's sentence.
const Json& page_result(const Json& value, std::int64_t size = 100);

}  // namespace velmora::knowledge_client
