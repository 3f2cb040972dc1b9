// Each thread's own read-only connection to the active data set.
#include <algorithm>
#include <optional>

#include "dictionary/autocomplete_store.h"
#include "foundation/cipher/secure_cipher.h"

namespace velmora::autocomplete_store {
namespace {

struct Local {
  std::optional<secure_cipher::Connection> db;
  std::optional<std::string> generation;
  // One specialty's members, so the clinical ranking needs no index probe per hit.
  std::optional<std::string> members_of;
  std::vector<std::int64_t> members;
};

// Released (and its connection closed) when the thread ends.
thread_local Local local;

}  // namespace

ThreadConnection connection() {
  std::shared_ptr<const DataSet> active = current();
  if (!active) throw ValueError("자동완성 사전이 아직 준비되지 않았습니다.");
  std::string generation = active->payload.at("file").at("sha256").get<std::string>();
  if (!local.generation || *local.generation != generation) {
    close_thread();
    local.db.emplace(secure_cipher::open_encrypted(active->path, data_key()));
    local.db->set_statement_cache(true);
    local.db->execute("PRAGMA cache_size = -16384");
    // Stored last: a failure above never leaves a connection that counts as current.
    local.generation = generation;
  }
  return ThreadConnection{*local.db, generation};
}

void close_thread() {
  if (local.db) {
    local.db->close();
    local.db.reset();
  }
  local.generation.reset();
  local.members_of.reset();
  local.members.clear();
  local.members.shrink_to_fit();
}

const std::vector<std::int64_t>* specialty_terms(const secure_cipher::Connection& db,
                                                 const std::string& specialty) {
  if (!local.db || &*local.db != &db || !local.generation) return nullptr;
  if (local.members_of != specialty) {
    local.members_of.reset();
    local.members.clear();
    for (const secure_cipher::Row& row :
         local.db->query("SELECT term_id FROM memberships WHERE specialty = ?1", {specialty}))
      if (const auto* id = std::get_if<std::int64_t>(&row[0])) local.members.push_back(*id);
    std::sort(local.members.begin(), local.members.end());
    local.members.erase(std::unique(local.members.begin(), local.members.end()),
                        local.members.end());
    local.members_of = specialty;
  }
  return &local.members;
}

}  // namespace velmora::autocomplete_store
