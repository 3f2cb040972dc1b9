#pragma once
// A small valid catalog to break one member at a time.
#include "foundation/json.h"

namespace velmora::testing {

// A real catalog: one manufacturer, one supplier, one company of both kinds,
// a supplies product, a medicine and a store.
Json real_catalog();
// A development example: the same rows with demo ids and no links.
Json demo_catalog();

}  // namespace velmora::testing
