#pragma once
// The registered term lists of each role, in CONFIG/excel-terms-<role>.json:
// loading, writing, registering, replacing, switching and deleting lists.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include "foundation/json.h"

namespace velmora::excel_terms {

inline constexpr std::size_t MAX_STORE_BYTES = 16777216;
inline constexpr std::size_t MAX_ENTRIES = 20000;
inline constexpr std::size_t MAX_LIST_NAME = 80;

// The store's base folder: the configuration folder unless a check swapped
// it. Readable from any thread; set_base_folder returns the one it replaces
// (nothing: the configuration folder).
std::filesystem::path base_folder();
std::optional<std::filesystem::path> set_base_folder(std::optional<std::filesystem::path> folder);

// base/excel-terms-<role>.json; ValueError "직업을 확인하세요." for another role.
std::filesystem::path location(const std::string& role);

// The role's document {"format": 1, "lists": [...]}, a fresh one when there is
// no file. ValueError for a file over 16 MiB, undecodable or of the wrong shape.
Json load(const std::string& role);

// Replaces the file atomically (flushed before the rename) with data.
// ValueError when all lists hold more than 20000 entries; nothing is written.
void write(const std::string& role, const Json& data);

// Whether a preview entry may be registered: a name, no errors, not skipped.
bool registrable(const Json& entry);

// Stores the selected rows of a preview report as a list named name, or in
// place of the list replace_id; returns the stored record.
Json register_list(const std::string& role, const Json& report, const std::set<long long>& selected,
                   const std::string& name, bool aliases = false,
                   const std::string& replace_id = "");

// Switches the list ident on or off, or deletes it.
void change(const std::string& role, const std::string& ident, bool remove = false);

}  // namespace velmora::excel_terms
