#pragma once
// A small owning wrapper over a SQLCipher connection. Engine failures become
// velmora::DatabaseError / OperationalError with the engine's own message.
// A connection is used only on the thread that opened it.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace velmora::secure_cipher {

struct Blob {
  std::string bytes;
  bool operator==(const Blob&) const = default;
};
using Null = std::monostate;
using Value = std::variant<Null, std::int64_t, double, std::string, Blob>;

// One result row, readable by position and by column name.
class Row {
 public:
  Row(std::shared_ptr<const std::vector<std::string>> names, std::vector<Value> values);
  std::size_t size() const { return values_.size(); }
  const Value& operator[](std::size_t index) const;
  // KeyError for an unknown column.
  const Value& operator[](std::string_view name) const;
  const std::vector<std::string>& names() const { return *names_; }
  bool is_null(std::string_view name) const;
  // Typed reads; TypeError when the stored type differs.
  std::string text(std::string_view name) const;
  std::int64_t integer(std::string_view name) const;
  double real(std::string_view name) const;  // integers widen

 private:
  std::shared_ptr<const std::vector<std::string>> names_;
  std::vector<Value> values_;
};

class Connection {
 public:
  Connection() = default;
  explicit Connection(sqlite3* db);
  Connection(Connection&&) noexcept;
  Connection& operator=(Connection&&) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection();

  bool is_open() const { return db_ != nullptr; }
  void close();
  sqlite3* handle() const { return db_; }

  // Runs one statement with parameters and returns every row.
  std::vector<Row> query(std::string_view sql, const std::vector<Value>& params = {});
  // The first row, or nothing.
  std::optional<Row> query_one(std::string_view sql, const std::vector<Value>& params = {});
  // Runs one statement, ignoring rows.
  void execute(std::string_view sql, const std::vector<Value>& params = {});
  // Runs a script of several statements without parameters.
  void execute_script(std::string_view sql);
  // Keeps prepared statements between calls of query/execute (hot paths).
  void set_statement_cache(bool enabled) { cache_enabled_ = enabled; }

 private:
  struct StatementDeleter {
    void operator()(sqlite3_stmt* statement) const;
  };
  using StatementPtr = std::unique_ptr<sqlite3_stmt, StatementDeleter>;
  struct Prepared {
    StatementPtr statement;
    std::shared_ptr<const std::vector<std::string>> names;
  };
  Prepared prepare(std::string_view sql);
  std::vector<Row> run(Prepared& prepared, const std::vector<Value>& params, std::size_t limit);

  // Statements run only on the thread that opened the connection.
  void check_thread() const;

  sqlite3* db_ = nullptr;
  std::thread::id owner_ = std::this_thread::get_id();
  bool cache_enabled_ = false;
  std::unordered_map<std::string, Prepared> cache_;
};

// Raises the matching DatabaseError kind for an engine result code.
[[noreturn]] void raise_engine_error(sqlite3* db, int code);
[[noreturn]] void raise_engine_error(int code, const std::string& message);

}  // namespace velmora::secure_cipher
