#include "foundation/cipher/secure_cipher.h"

#include <sqlcipher/sqlite3.h>

#include "foundation/errors.h"
#include "foundation/platform/links.h"
#include "foundation/platform/path_text.h"

namespace velmora::secure_cipher {
namespace {

namespace fs = std::filesystem;

bool unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~' || c == '/';
}

std::string hex(std::string_view key) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char b : key) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

int refuse_attach(void*, int action, const char*, const char*, const char*, const char*) {
  return action == SQLITE_ATTACH || action == SQLITE_DETACH ? SQLITE_DENY : SQLITE_OK;
}

Connection open_uri(const std::string& uri, int flags) {
  sqlite3* db = nullptr;
  // A connection is used only on the thread that opened it (Connection checks
  // that), so the engine's per-connection mutex is not needed.
  int rc =
      sqlite3_open_v2(uri.c_str(), &db, flags | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close_v2(db);
    raise_engine_error(rc, message);
  }
  return Connection(db);
}

void apply_key(Connection& db, std::string_view key) {
  // The raw-key form: 64 hex digits, used directly with no key derivation.
  std::string statement = "PRAGMA key = \"x'" + hex(key) + "'\"";
  db.execute_script(statement);
  std::fill(statement.begin(), statement.end(), '\0');
}

}  // namespace

std::string file_uri(const fs::path& path) {
  std::error_code ec;
  fs::path resolved = platform::weakly_canonical_path(fs::absolute(path), ec);
  if (ec) resolved = fs::absolute(path);
  std::string out = "file:";
  static const char* digits = "0123456789ABCDEF";
  for (unsigned char c : platform::generic_path_text(resolved)) {
    if (unreserved(c)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += digits[c >> 4];
      out += digits[c & 15];
    }
  }
  return out;
}

Connection open_encrypted(const fs::path& path, std::string_view key) {
  // The file address carries mode=ro; the engine then refuses to create or write.
  Connection db = open_uri(file_uri(path) + "?mode=ro", SQLITE_OPEN_READONLY);
  try {
    if (key.size() != KEY_SIZE) throw ValueError("Invalid dictionary key");
    apply_key(db, key);
    db.execute_script("PRAGMA temp_store = MEMORY");
    db.execute_script("PRAGMA query_only = ON");
    // Ignored by engines older than the pragma; the authorizer below still
    // keeps the schema from reaching other files.
    db.execute_script("PRAGMA trusted_schema = OFF");
    if (!db.query_one("PRAGMA cipher_version"))
      throw RuntimeError("Encrypted database engine is missing");
    db.query_one("SELECT count(*) FROM sqlite_master");
    sqlite3_set_authorizer(db.handle(), &refuse_attach, nullptr);
    return db;
  } catch (...) {
    db.close();
    throw;
  }
}

Connection create_encrypted(const fs::path& path, std::string_view key) {
  if (key.size() != KEY_SIZE) throw ValueError("Invalid dictionary key");
  Connection db = open_uri(file_uri(path), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  apply_key(db, key);
  if (!db.query_one("PRAGMA cipher_version"))
    throw RuntimeError("Encrypted database engine is missing");
  return db;
}

}  // namespace velmora::secure_cipher
