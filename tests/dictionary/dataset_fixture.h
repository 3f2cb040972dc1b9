#pragma once
// Small encrypted data sets for the dictionary tests, made with the data-set
// builder and the build's keys (so the program's checks accept them).
#include <filesystem>
#include <string>

#include "foundation/json.h"
#include "tools/velmora-dataset/dataset_builder.h"

namespace velmora::testing {

struct BuiltSet {
  std::string manifest;  // the signed envelope bytes
  Json payload;
  std::filesystem::path database;
};

// A minimal source set: one clinical and two pharmacy terms.
dataset::Sources tiny_sources();
// Builds folder/autocomplete.cdb and folder/autocomplete-data.json.
BuiltSet build_set(const std::filesystem::path& folder, const dataset::Sources& sources,
                   std::int64_t sequence, const std::string& version = "test-1");
// Copies the database into state/data/<sha256>.cdb; returns the manifest bytes.
std::string stage(const BuiltSet& set, const std::filesystem::path& state);
// An envelope over a payload, signed with the build's development key.
std::string sign(const Json& payload);
// The seven tables of the layout, written by hand (no rows), for databases that
// the builder would never make.
extern const char* const LAYOUT_TABLES;

}  // namespace velmora::testing
