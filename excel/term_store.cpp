/*
 * Keeps each role's term lists in one JSON file and changes them as whole documents. register_list
 * and change take the store-wide lock, load the document, alter it in memory and hand it to
 * write(), which checks the total, replaces the file and drops the cached index. A failed check
 * throws before the file is touched. The base folder has its own lock, and the checked accessors
 * in detail serve the lookup as well.
 */
#include "excel/term_store.h"

#include <openssl/rand.h>

#include <algorithm>
#include <shared_mutex>

#include "excel/term_state.h"
#include "foundation/app_paths.h"
#include "foundation/errors.h"
#include "foundation/json_file.h"
#include "foundation/platform/path_text.h"
#include "foundation/secure_crypto.h"
#include "foundation/text.h"

namespace velmora::excel_terms {
namespace detail {

// A function-local static is created on first use, and C++ makes that initialisation thread-safe.
State& state() {
  static State instance;
  return instance;
}

const Json& member(const Json& record, const char* name) {
  if (!record.is_object()) throw TypeError(std::string("record expected for ") + name);
  auto found = record.find(name);
  if (found == record.end()) throw KeyError(name);
  return *found;
}

bool boolean(const Json& record, const char* name) {
  const Json& value = member(record, name);
  if (!value.is_boolean()) throw TypeError(std::string(name) + " must be true or false");
  return value.get<bool>();
}

// The reference points into record and must not outlive it.
const std::string& text(const Json& record, const char* name) {
  const Json& value = member(record, name);
  if (!value.is_string()) throw TypeError(std::string(name) + " must be text");
  return value.get_ref<const std::string&>();
}

}  // namespace detail

namespace {

// The lookup thread reads the base folder while the self-check may swap it.
std::shared_mutex g_base_lock;
// Empty means the default folder, app_paths::config().
std::optional<std::filesystem::path> g_base;

// Sixteen random bytes as 32 hex digits without dashes.
std::string new_id() {
  unsigned char bytes[16];
  if (RAND_bytes(bytes, sizeof bytes) != 1) throw OsError("random bytes unavailable");
  // Sets the version and variant bits of a random (version 4) UUID: 0xAB becomes 0x4B here, and
  // 0xFF in byte 8 becomes 0xBF.
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x40);
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80);
  static const char hex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char b : bytes) {
    out += hex[b >> 4];
    out += hex[b & 15];
  }
  return out;
}

const Json& lists_of(const Json& document) {
  const Json& lists = detail::member(document, "lists");
  if (!lists.is_array()) throw TypeError("lists must be a list");
  return lists;
}

}  // namespace

std::filesystem::path base_folder() {
  std::shared_lock guard(g_base_lock);
  return g_base ? *g_base : app_paths::config();
}

// Returns the previous setting, so a caller can put it back later. Cached indexes need no
// clearing, as they are kept by full path.
std::optional<std::filesystem::path> set_base_folder(std::optional<std::filesystem::path> folder) {
  std::unique_lock guard(g_base_lock);
  std::swap(g_base, folder);
  return folder;
}

std::filesystem::path location(const std::string& role) {
  // The role becomes part of a file name, so only the two known values get through.
  if (role != "physician" && role != "pharmacist") throw ValueError("직업을 확인하세요.");
  return base_folder() / platform::to_path("excel-terms-" + role + ".json");
}

// Takes no lock itself; a caller that writes the result back must hold the store lock from here to
// write(), or a change made in between would be lost.
Json load(const std::string& role) {
  std::filesystem::path path = location(role);
  json::FileReadOptions options;
  options.maximum = MAX_STORE_BYTES;
  options.too_large = "등록 목록이 너무 큽니다.";
  Json document;
  try {
    document = json::read_file(path, options);
  } catch (const OsError& e) {
    // A missing file is an empty store; any other read failure is passed on, so it cannot be
    // mistaken for one and overwritten.
    if (!e.not_found()) throw;
    return Json{{"format", 1}, {"lists", Json::array()}};
  }
  // Each contains() must come before its index access, because operator[] on a non-const document
  // would insert the missing member.
  if (!document.is_object() || !document.contains("format") ||
      !json::number_equals(document["format"], 1) || !document.contains("lists") ||
      !document["lists"].is_array())
    throw ValueError("등록 목록 형식이 올바르지 않습니다.");
  return document;
}

void write(const std::string& role, const Json& data) {
  std::filesystem::path path = location(role);
  // Re-entrant: register and change already hold it; a direct write must not
  // change the index cache under a running lookup.
  std::lock_guard guard(detail::state().lock);
  std::size_t total = 0;
  for (const Json& list : lists_of(data)) {
    const Json& entries = detail::member(list, "entries");
    if (!entries.is_array()) throw TypeError("entries must be a list");
    total += entries.size();
  }
  // The limit applies to all lists of the role together, disabled ones included.
  if (total > MAX_ENTRIES) throw ValueError("등록 목록은 합계 20000행까지 가능합니다.");
  // Flushed to the device before the rename: a crash never leaves the lists empty.
  secure_crypto::atomic_write(path, json::dump_compact(data),
                              platform::path_text(path.filename()) + ".");
  // Done only once the file is replaced. Time and size alone could miss a rewrite of equal length
  // within the clock's resolution. The key must be spelled as in lookup().
  detail::state().cache.erase(platform::path_text(path));
}

// Errors and an empty name rule an entry out; warnings do not. A missing "skipped" counts as
// false.
bool registrable(const Json& entry) {
  if (text::strip(detail::text(entry, "display")).empty()) return false;
  const Json& errors = detail::member(entry, "errors");
  if (!errors.is_array()) throw TypeError("errors must be a list");
  if (!errors.empty()) return false;
  return !entry.contains("skipped") || !detail::boolean(entry, "skipped");
}

Json register_list(const std::string& role, const Json& report, const std::set<long long>& selected,
                   const std::string& name, bool aliases, const std::string& replace_id) {
  detail::State& s = detail::state();
  std::lock_guard guard(s.lock);
  Json document = load(role);
  std::string trimmed = text::strip(name);
  // The text must be non-empty after trimming, but the length limit applies to the name as given,
  // outer white space included.
  if (trimmed.empty() || text::length(name) > MAX_LIST_NAME)
    throw ValueError("목록 이름은 1~80자로 입력하세요.");

  Json entries = Json::array();
  for (const Json& entry : detail::member(report, "entries")) {
    const Json& row = detail::member(entry, "row");
    if (!json::is_integer(row)) throw TypeError("row must be an integer");
    // Chosen entries are copied whole; selected numbers that match no row are ignored.
    if (selected.count(row.get<long long>())) entries.push_back(entry);
  }
  // all_of is true for an empty list, hence the separate test. One unfit entry refuses the whole
  // registration.
  if (entries.empty() || !std::all_of(entries.begin(), entries.end(), registrable))
    throw ValueError("입력할 이름이 있는 등록 가능한 항목을 한 개 이상 선택하세요.");

  // A replacement keeps its id and its place among the lists, but is enabled again even if the old
  // list was switched off.
  Json record{{"id", replace_id.empty() ? new_id() : replace_id},
              {"name", trimmed},
              {"enabled", true},
              {"aliases", aliases},
              {"filename", detail::text(report, "filename")},
              {"sha256", detail::text(report, "sha256")},
              {"entries", std::move(entries)}};
  Json& lists = document["lists"];
  if (!replace_id.empty()) {
    Json* target = nullptr;
    int matches = 0;
    for (Json& list : lists)
      if (list.is_object() && list.contains("id") && list["id"] == replace_id) {
        target = &list;
        ++matches;
      }
    // No match and several matches are both refused. target points into lists, which must not grow
    // before the assignment.
    if (matches != 1) throw ValueError("교체할 목록이 없습니다.");
    *target = record;
  } else {
    lists.push_back(record);
  }
  write(role, document);
  return record;
}

// Removes the list with this id, or switches it on or off. Each list needs a text id: a damaged
// one throws before write(), leaving the file as it was. An id that matches nothing raises no
// error.
void change(const std::string& role, const std::string& ident, bool remove) {
  detail::State& s = detail::state();
  std::lock_guard guard(s.lock);
  Json document = load(role);
  Json& lists = document["lists"];
  if (remove) {
    Json kept = Json::array();
    for (Json& list : lists)
      if (detail::text(list, "id") != ident) kept.push_back(std::move(list));
    lists = std::move(kept);
  } else {
    for (Json& list : lists)
      if (detail::text(list, "id") == ident) list["enabled"] = !detail::boolean(list, "enabled");
  }
  write(role, document);
}

}  // namespace velmora::excel_terms
