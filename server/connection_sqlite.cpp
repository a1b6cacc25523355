// The SQLite store's connection: one file, in WAL mode, so that readers
// never wait for the writer; every commit is on the disk before the answer.
#include <sqlite3.h>

#include "connection.h"
#include "store.h"

namespace {

// One connection holds one database handle for its whole life. SQL failures go through fail(),
// which turns SQLite's codes into the exceptions the callers tell apart.
class SqliteConnection : public Connection {
 public:
  explicit SqliteConnection(const std::string& path) {
    // NOMUTEX drops SQLite's own locking of the connection, so two threads must not use one object
    // at the same time.
    const int opened = sqlite3_open_v2(
        path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
        nullptr);
    if (opened != SQLITE_OK) {
      // A failed open usually still leaves a handle, which holds the exact message and must be
      // closed; without one the text comes from the code alone. The destructor does not run when
      // the constructor throws, so the closing is done here.
      const std::string why = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(opened);
      sqlite3_close(db_);
      db_ = nullptr;
      throw StoreDown("the database " + path + " cannot be opened: " + why);
    }
    sqlite3_busy_timeout(db_, 10000);
    sqlite3_extended_result_codes(db_, 1);
    script("PRAGMA journal_mode = WAL");
    script("PRAGMA synchronous = FULL");
  }
  ~SqliteConnection() override { sqlite3_close(db_); }

  std::vector<SqlRow> query(const std::string& sql, const std::vector<SqlValue>& params) override {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &statement, nullptr) !=
        SQLITE_OK) {
      fail(sqlite3_extended_errcode(db_));
    }
    // Frees the statement on each way out, including a throw from fail(), which has copied the
    // message by then.
    struct Finalize {
      sqlite3_stmt* s;
      ~Finalize() { sqlite3_finalize(s); }
    } finalize{statement};
    for (size_t i = 0; i < params.size(); ++i) {
      const int at = static_cast<int>(i) + 1;
      const SqlValue& v = params[i];
      switch (v.kind) {
        case SqlValue::Kind::Null:
          sqlite3_bind_null(statement, at);
          break;
        case SqlValue::Kind::Integer:
          sqlite3_bind_int64(statement, at, v.integer);
          break;
        case SqlValue::Kind::Text:
          sqlite3_bind_text(statement, at, v.text.data(), static_cast<int>(v.text.size()),
                            SQLITE_TRANSIENT);
          break;
        case SqlValue::Kind::Bytes:
          sqlite3_bind_blob(statement, at, v.text.data(), static_cast<int>(v.text.size()),
                            SQLITE_TRANSIENT);
          break;
      }
    }
    std::vector<SqlRow> rows;
    for (;;) {
      const int step = sqlite3_step(statement);
      if (step == SQLITE_DONE) break;
      if (step != SQLITE_ROW) fail(sqlite3_extended_errcode(db_));
      SqlRow row;
      const int columns = sqlite3_column_count(statement);
      for (int c = 0; c < columns; ++c) {
        if (sqlite3_column_type(statement, c) == SQLITE_NULL) {
          row.emplace_back(std::nullopt);
          continue;
        }
        // A value that is not NULL leaves as bytes: SQLite turns the integer 42 into the text
        // "42". That conversion happens in this call, so the size is asked after it, and the copy
        // is made before the next step takes the memory back.
        const void* bytes = sqlite3_column_blob(statement, c);
        const int size = sqlite3_column_bytes(statement, c);
        row.emplace_back(std::string(static_cast<const char*>(bytes), static_cast<size_t>(size)));
      }
      rows.push_back(std::move(row));
    }
    return rows;
  }

  void script(const std::string& sql) override {
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
      fail(sqlite3_extended_errcode(db_));
    }
  }

  // Takes the write lock at the start. A plain BEGIN would take it at the first write, where a
  // transaction that has already read can fail as busy. The flag makes no difference here.
  void begin_writing(bool) override { script("BEGIN IMMEDIATE"); }
  void commit() override { script("COMMIT"); }
  void rollback() noexcept override { sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr); }

 private:
  [[noreturn]] void fail(int code) {
    const std::string why = sqlite3_errmsg(db_);
    if (code == SQLITE_CONSTRAINT_UNIQUE || code == SQLITE_CONSTRAINT_PRIMARYKEY) {
      throw SqlDuplicate(why);
    }
    // The low byte of an extended code is its general class: a unique violation, 2067, is 8 * 256
    // + 19, and 19 is SQLITE_CONSTRAINT. SQLITE_ERROR mostly means wrong SQL, so it is no
    // StoreDown, which callers answer with "try again later".
    if ((code & 0xff) == SQLITE_FULL) throw StoreDown("the database's disk is full");
    if ((code & 0xff) == SQLITE_ERROR) throw std::runtime_error("SQLite: " + why);
    throw StoreDown("the database cannot be used: " + why);
  }

  sqlite3* db_ = nullptr;
};

}  // namespace

std::unique_ptr<Connection> connect_sqlite(const std::string& path) {
  return std::make_unique<SqliteConnection>(path);
}
