#pragma once
// Dictionary data sets: the signed manifest, the checks every data set passes,
// the choice of the active data set at start, activation of newer ones, and
// each thread's read-only connection to the active one.
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/cipher/connection.h"
#include "foundation/errors.h"
#include "foundation/json.h"

namespace velmora::autocomplete_store {

inline constexpr std::string_view PRODUCT = "velmora-autocomplete-pharmacist";
inline constexpr std::string_view PURPOSE = "dictionary-data";
inline constexpr std::string_view DATASET = "autocomplete-v1";
inline constexpr std::int64_t MAX_BYTES = 536870912;
inline constexpr std::int64_t MIN_BYTES = 4096;
inline constexpr std::int64_t MAX_SEQUENCE = 2147483647;
// The exact set of tables a dictionary database holds.
extern const std::array<std::string_view, 7> TABLES;

// The encrypted database engine's failure class, under this module's name.
using DatabaseError = velmora::DatabaseError;

// BUNDLED: the program folder's "data" (the starting data set).
std::filesystem::path bundled_folder();
// STATE: CONFIG/"autocomplete" (active-data.json, previous-data.json, data/, update.lock).
std::filesystem::path state_folder();

// --- Manifest and validation ---

// Verifies the signed manifest bytes and checks the payload; returns it unchanged.
Json manifest(std::string_view raw);
// The payload checks of manifest() alone, for a publisher about to sign one:
// ValueError with the sentence the program would show.
void validate_payload(const Json& payload);
// SHA-256 of a file, read in chunks, as 64 lower-case hex digits.
std::string digest(const std::filesystem::path& path);
// The file is exactly the one item["file"] names and is encrypted.
void validate_file(const std::filesystem::path& path, const Json& item);
// The dictionary key (32 raw bytes), joined from its two stored pieces.
std::string data_key();
// The decrypted content has the dictionary layout and matches the manifest;
// full also runs the engine's integrity check. The connection is always closed.
void validate_database(const std::filesystem::path& path, const Json& item, bool full = false);

// --- Active data set ---

// One data set whose manifest and file passed manifest() and validate_file().
struct DataSet {
  Json payload;
  std::filesystem::path path;
};

// manifest(raw), then the database path (directory/autocomplete.cdb when bundled,
// else directory/<sha256>.cdb) checked with validate_file.
DataSet snapshot(std::string_view raw, const std::filesystem::path& directory,
                 bool bundled = false);

// LOCK: re-entrant; guards CURRENT and the state files written by activate.
std::recursive_mutex& lock();
// CURRENT: the active data set (replaced whole, never changed), or null before
// the first initialize/activate.
std::shared_ptr<const DataSet> current();

// Chooses the active data set (the starting one, or a good, not older active or
// previous one of the state folder), makes it CURRENT and returns its payload.
// Empty paths mean bundled_folder() and state_folder().
Json initialize(const std::filesystem::path& bundled = {}, const std::filesystem::path& state = {});

// Activates the data set of raw whose database already lies in state/data under
// its SHA-256 name. False (nothing written) when it is not newer than CURRENT.
bool activate(std::string_view raw, const std::filesystem::path& state = {});

// --- Per-thread connections ---

struct ThreadConnection {
  // Belongs to the calling thread; never close it (close_thread does).
  secure_cipher::Connection& db;
  // The active data set's file.sha256; changes exactly when it changes.
  std::string generation;
};
// The calling thread's connection to CURRENT, reopened after an activation.
// ValueError "자동완성 사전이 아직 준비되지 않았습니다." while there is none.
ThreadConnection connection();
// Closes and forgets the calling thread's connection, if any.
void close_thread();

// Test seam: forgets CURRENT.
void reset_for_testing();

}  // namespace velmora::autocomplete_store
