// Each thread's own read-only connection to the active data set.
#include <optional>

#include "dictionary/autocomplete_store.h"
#include "foundation/cipher/secure_cipher.h"

namespace velmora::autocomplete_store {
namespace {

struct Local {
  std::optional<secure_cipher::Connection> db;
  std::optional<std::string> generation;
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
}

}  // namespace velmora::autocomplete_store
