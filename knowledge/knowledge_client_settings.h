#pragma once
// Where the knowledge service lives and where inline autocomplete gets its
// candidates. Nothing is cached: every call reads the build constants, the
// environment and at most one file afresh.
#include <optional>
#include <string>
#include <string_view>

#include "foundation/json.h"

namespace velmora::knowledge_client {

// Build constants: the pinned service origin (empty: not pinned) and whether
// inline autocomplete runs from the local dictionary.
extern const std::string_view PINNED_SERVICE_URL;
extern const bool PINNED_LOCAL_AUTOCOMPLETE;

// {"mode": "server", "url": ...}, the parsed assets/knowledge-service.json, or
// {}. A new record on every call. OsError / ValueError from the file.
Json settings();
// settings()["mode"] is exactly "server".
bool enabled();
bool local_autocomplete();

// The same rules with the build constants given (tests, other editions).
Json settings_for(std::string_view pinned_url);
bool local_autocomplete_for(bool pinned);

// Test seams: replace PINNED_SERVICE_URL for settings() and
// PINNED_LOCAL_AUTOCOMPLETE for local_autocomplete() while set.
void set_pinned_url_for_testing(std::optional<std::string> url);
void set_pinned_local_autocomplete_for_testing(std::optional<bool> pinned);

}  // namespace velmora::knowledge_client
