/*
 * Turns SQL text and typed values into SQLite calls and copies the results into rows that stay
 * usable after their statement is gone. A statement is prepared together with its column names,
 * then run with bound values; query can keep that pair in a cache keyed by the SQL text. Rows of
 * one result share a single name list. Engine failures leave as exceptions chosen by result code.
 */
#include "foundation/cipher/connection.h"

#include <sqlcipher/sqlite3.h>

#include "foundation/errors.h"

namespace velmora::secure_cipher {

void raise_engine_error(int code, const std::string& message) {
  // The low byte is the primary code, so extended codes pick the same case: SQLITE_BUSY_SNAPSHOT
  // is 517, and 517 & 0xFF is 5, SQLITE_BUSY. The exception keeps the full code.
  switch (code & 0xFF) {
    case SQLITE_ERROR:
    case SQLITE_PERM:
    case SQLITE_ABORT:
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_READONLY:
    case SQLITE_INTERRUPT:
    case SQLITE_IOERR:
    case SQLITE_FULL:
    case SQLITE_CANTOPEN:
    case SQLITE_PROTOCOL:
    case SQLITE_EMPTY:
    case SQLITE_SCHEMA:
      throw OperationalError(message, code);
    default:
      throw DatabaseError(message, code);
  }
}

void raise_engine_error(sqlite3* db, int code) {
  raise_engine_error(code, db ? sqlite3_errmsg(db) : sqlite3_errstr(code));
}

Row::Row(std::shared_ptr<const std::vector<std::string>> names, std::vector<Value> values)
    : names_(std::move(names)), values_(std::move(values)) {}

const Value& Row::operator[](std::size_t index) const {
  if (index >= values_.size()) throw KeyError("column " + std::to_string(index));
  return values_[index];
}

const Value& Row::operator[](std::string_view name) const {
  // When two columns share a name, as a join can produce, the first one is returned; the later one
  // is reachable by index.
  for (std::size_t i = 0; i < names_->size(); ++i)
    if ((*names_)[i] == name) return values_[i];
  throw KeyError(std::string(name));
}

bool Row::is_null(std::string_view name) const {
  return std::holds_alternative<Null>((*this)[name]);
}

std::string Row::text(std::string_view name) const {
  const Value& v = (*this)[name];
  if (const auto* s = std::get_if<std::string>(&v)) return *s;
  throw TypeError("column " + std::string(name) + " is not text");
}

std::int64_t Row::integer(std::string_view name) const {
  const Value& v = (*this)[name];
  if (const auto* i = std::get_if<std::int64_t>(&v)) return *i;
  throw TypeError("column " + std::string(name) + " is not an integer");
}

double Row::real(std::string_view name) const {
  const Value& v = (*this)[name];
  if (const auto* d = std::get_if<double>(&v)) return *d;
  // A stored integer 3 reads as 3.0; text, blobs and nulls reach the TypeError.
  if (const auto* i = std::get_if<std::int64_t>(&v)) return static_cast<double>(*i);
  throw TypeError("column " + std::string(name) + " is not a number");
}

void Connection::StatementDeleter::operator()(sqlite3_stmt* statement) const {
  sqlite3_finalize(statement);
}

Connection::Connection(sqlite3* db) : db_(db) {}

Connection::Connection(Connection&& other) noexcept
    : db_(other.db_),
      owner_(other.owner_),
      cache_enabled_(other.cache_enabled_),
      cache_(std::move(other.cache_)) {
  // Without this both objects would close the same handle.
  other.db_ = nullptr;
}

Connection& Connection::operator=(Connection&& other) noexcept {
  if (this != &other) {
    // The handle held so far must be closed before it is overwritten, or it would leak.
    close();
    db_ = other.db_;
    owner_ = other.owner_;
    cache_enabled_ = other.cache_enabled_;
    cache_ = std::move(other.cache_);
    other.db_ = nullptr;
  }
  return *this;
}

Connection::~Connection() {
  close();
}

void Connection::close() {
  // Cached statements are finalized before their connection closes; one left over would keep the
  // engine's connection alive after sqlite3_close_v2. A second call finds db_ null and does
  // nothing, so the destructor may follow an explicit close.
  cache_.clear();
  if (db_) {
    sqlite3_close_v2(db_);
    db_ = nullptr;
  }
}

void Connection::check_thread() const {
  if (std::this_thread::get_id() != owner_)
    throw DatabaseError("SQLite objects created in a thread can only be used in that same thread.");
}

Connection::Prepared Connection::prepare(std::string_view sql) {
  if (!db_) throw DatabaseError("Cannot operate on a closed database.");
  check_thread();
  sqlite3_stmt* raw = nullptr;
  // The length is passed because a string_view need not end in NUL. With no tail pointer, just the
  // first statement of the text is compiled.
  int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &raw, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(raw);
    raise_engine_error(db_, rc);
  }
  auto names = std::make_shared<std::vector<std::string>>();
  // Text holding only comments or white space compiles to a null statement, which has zero
  // columns; run then returns no rows.
  int columns = sqlite3_column_count(raw);
  for (int i = 0; i < columns; ++i)
    names->emplace_back(sqlite3_column_name(raw, i));
  return Prepared{StatementPtr(raw), std::move(names)};
}

std::vector<Row> Connection::run(Prepared& prepared, const std::vector<Value>& params,
                                 std::size_t limit) {
  sqlite3_stmt* st = prepared.statement.get();
  if (!st) return {};  // empty statement (only comments or white space)
  // A cached statement still carries its previous run. It must be reset first, since the engine
  // refuses to bind to a statement in mid-run.
  sqlite3_reset(st);
  sqlite3_clear_bindings(st);
  // The engine reports the highest parameter index, so a statement using only ?3 needs three
  // values.
  if (static_cast<int>(params.size()) != sqlite3_bind_parameter_count(st))
    throw DatabaseError("Incorrect number of bindings supplied.");
  for (std::size_t i = 0; i < params.size(); ++i) {
    int at = static_cast<int>(i) + 1;
    // SQLITE_TRANSIENT makes the engine copy text and blobs, so the statement keeps no pointer
    // into params.
    int rc = std::visit(
        [&](const auto& v) -> int {
          using T = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<T, Null>)
            return sqlite3_bind_null(st, at);
          else if constexpr (std::is_same_v<T, std::int64_t>)
            return sqlite3_bind_int64(st, at, v);
          else if constexpr (std::is_same_v<T, double>)
            return sqlite3_bind_double(st, at, v);
          else if constexpr (std::is_same_v<T, std::string>)
            return sqlite3_bind_text(st, at, v.data(), static_cast<int>(v.size()),
                                     SQLITE_TRANSIENT);
          else
            return sqlite3_bind_blob(st, at, v.bytes.data(), static_cast<int>(v.bytes.size()),
                                     SQLITE_TRANSIENT);
        },
        params[i]);
    if (rc != SQLITE_OK) raise_engine_error(db_, rc);
  }
  std::vector<Row> rows;
  int columns = static_cast<int>(prepared.names->size());
  // The limit is tested before each step, so a limit of 1 never computes a second row. A statement
  // without rows reports SQLITE_DONE on its first step.
  while (rows.size() < limit) {
    int rc = sqlite3_step(st);
    if (rc == SQLITE_DONE) break;
    if (rc != SQLITE_ROW) {
      // The reset keeps the failed step's error on the connection, so the message read next still
      // describes it.
      sqlite3_reset(st);
      raise_engine_error(db_, rc);
    }
    std::vector<Value> values;
    values.reserve(static_cast<std::size_t>(columns));
    for (int c = 0; c < columns; ++c) {
      switch (sqlite3_column_type(st, c)) {
        case SQLITE_INTEGER:
          values.emplace_back(static_cast<std::int64_t>(sqlite3_column_int64(st, c)));
          break;
        case SQLITE_FLOAT:
          values.emplace_back(sqlite3_column_double(st, c));
          break;
        case SQLITE_TEXT:
          // The explicit byte count keeps text that contains a NUL byte whole.
          values.emplace_back(std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, c)),
                                          static_cast<std::size_t>(sqlite3_column_bytes(st, c))));
          break;
        case SQLITE_BLOB: {
          const void* p = sqlite3_column_blob(st, c);
          values.emplace_back(Blob{std::string(
              static_cast<const char*>(p), static_cast<std::size_t>(sqlite3_column_bytes(st, c)))});
          break;
        }
        default:
          values.emplace_back(Null{});
      }
    }
    rows.emplace_back(prepared.names, std::move(values));
  }
  // Ends the statement even when the limit stopped it early, so a cached one holds no read lock
  // between calls.
  sqlite3_reset(st);
  return rows;
}

std::vector<Row> Connection::query(std::string_view sql, const std::vector<Value>& params) {
  if (cache_enabled_) {
    // A cache hit skips prepare and the thread check in it. After close the cache is empty, so the
    // lookup misses and prepare reports the closed database.
    check_thread();
    auto it = cache_.find(std::string(sql));
    // If prepare throws, nothing is added to the cache.
    if (it == cache_.end()) it = cache_.emplace(std::string(sql), prepare(sql)).first;
    return run(it->second, params, static_cast<std::size_t>(-1));
  }
  Prepared prepared = prepare(sql);
  return run(prepared, params, static_cast<std::size_t>(-1));
}

std::optional<Row> Connection::query_one(std::string_view sql, const std::vector<Value>& params) {
  // Bypasses the cache even when it is enabled; the statement is finalized on return.
  Prepared prepared = prepare(sql);
  std::vector<Row> rows = run(prepared, params, 1);
  if (rows.empty()) return std::nullopt;
  return std::move(rows.front());
}

void Connection::execute(std::string_view sql, const std::vector<Value>& params) {
  query(sql, params);
}

void Connection::execute_script(std::string_view sql) {
  if (!db_) throw DatabaseError("Cannot operate on a closed database.");
  check_thread();
  // sqlite3_exec reads up to a NUL, which the copy supplies.
  std::string text(sql);
  char* error = nullptr;
  int rc = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &error);
  if (rc != SQLITE_OK) {
    // The engine allocated this text, so it is copied before being freed and before the throw.
    std::string message = error ? error : sqlite3_errstr(rc);
    sqlite3_free(error);
    raise_engine_error(rc, message);
  }
}

}  // namespace velmora::secure_cipher
