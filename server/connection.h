// One connection to a store's database, as the store's statements use it:
// statements with `?` for each bound parameter, rows of text back.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// A bound parameter: a number, a text or bytes (a recording, a name as the
// game wrote it).
struct SqlValue {
  enum class Kind { Null, Integer, Text, Bytes } kind = Kind::Null;
  int64_t integer = 0;
  std::string text;
  static SqlValue null() { return {}; }
  static SqlValue of(int64_t v) { return {Kind::Integer, v, {}}; }
  static SqlValue of(std::string v) { return {Kind::Text, 0, std::move(v)}; }
  static SqlValue bytes(std::string v) { return {Kind::Bytes, 0, std::move(v)}; }
};

// A column as text (numbers in decimal, bytes as they are); nullopt is NULL.
using SqlRow = std::vector<std::optional<std::string>>;

// The statement broke a UNIQUE constraint.
struct SqlDuplicate : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Connection {
 public:
  virtual ~Connection() = default;
  virtual std::vector<SqlRow> query(const std::string& sql, const std::vector<SqlValue>& params) = 0;
  // Statements without parameters, one after the other (a migration).
  virtual void script(const std::string& sql) = 0;
  // A transaction that writes; the migrations' one also keeps other
  // servers from migrating at the same time.
  virtual void begin_writing(bool migrating) = 0;
  virtual void commit() = 0;
  virtual void rollback() noexcept = 0;
};

std::unique_ptr<Connection> connect_sqlite(const std::string& path);
std::unique_ptr<Connection> connect_postgresql(const std::string& url);
