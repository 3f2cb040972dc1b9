#pragma once
// Signed showcase releases for tests: payloads, envelopes signed with the
// build's development key, gzip members, and stand-ins for the catalog rules.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "foundation/json.h"
#include "showcase/showcase_updates.h"

namespace velmora::testing {

// An open release naming only a plain catalog of the given entry.
Json open_payload(const Json& files);
// A closed release: no files.
Json closed_payload();
// {sha256, size} of bytes.
Json entry_of(std::string_view bytes);
// An envelope of the payload as the publisher would sign it.
std::string sign_release(const Json& payload);
// One gzip member of bytes (level 9).
std::string gzip(std::string_view bytes);
// One gzip member of count copies of c, made without holding them in memory.
std::string gzip_repeated(char c, std::size_t count);

// The gate a stand-in for the catalog module: calendar_date accepts ASCII
// dates of real days; validate wants "schema": 1, notes where it was told to
// look for photos and keeps only each product's image.
struct GateCall {
  std::filesystem::path assets;
  bool remote_images = false;
  int calls = 0;
};
showcase_updates::CatalogRules rules(GateCall* record = nullptr);

}  // namespace velmora::testing
