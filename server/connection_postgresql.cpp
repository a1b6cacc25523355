// The PostgreSQL store's connection (libpq). Parameters go apart from the
// statement (PQexecParams), bytes in binary; every result comes back as
// text, BYTEA decoded.
#include <libpq-fe.h>

#include "connection.h"
#include "store.h"

namespace {

// Turns each call of the Connection interface into one libpq round trip on a single connection,
// opened in the constructor and closed in the destructor. Queries with parameters and plain
// scripts take separate paths to the server, but both pass their result through check(), which
// sorts failures into SqlDuplicate, StoreDown or a plain runtime_error. Transactions are ordinary
// scripts on the same connection, so whatever runs between begin_writing() and commit() or
// rollback() belongs to them.
constexpr Oid BYTEA_OID = 17;

// "?" to "$1", "$2", ... (the statements hold no "?" of their own).
std::string numbered(const std::string& sql) {
  std::string out;
  int n = 0;
  for (const char c : sql) {
    if (c == '?') {
      // Counting starts at 1, as PostgreSQL expects: "a = ? AND b = ?" becomes "a = $1 AND b =
      // $2".
      out += "$" + std::to_string(++n);
    } else {
      out += c;
    }
  }
  return out;
}

class PostgresConnection : public Connection {
 public:
  explicit PostgresConnection(const std::string& url) {
    // A server that is down answers quickly: connect_timeout, unless the
    // address sets one.
    std::string target = url;
    // A URL without "?" gains "?connect_timeout=3"; one that already has options gains
    // "&connect_timeout=3". The unit is seconds.
    if (target.find("connect_timeout") == std::string::npos) {
      target += (target.find('?') == std::string::npos ? "?" : "&");
      target += "connect_timeout=3";
    }
    conn_ = PQconnectdb(target.c_str());
    if (PQstatus(conn_) != CONNECTION_OK) {
      // The message belongs to the connection, so it is copied before PQfinish frees it. The
      // destructor does not run when a constructor throws, hence the closing by hand.
      const std::string why = PQerrorMessage(conn_);
      PQfinish(conn_);
      conn_ = nullptr;
      throw StoreDown("PostgreSQL cannot be reached: " + trimmed(why));
    }
    // Without this, libpq prints the server's notices to stderr.
    PQsetNoticeProcessor(conn_, [](void*, const char*) {}, nullptr);
  }
  ~PostgresConnection() override { PQfinish(conn_); }

  std::vector<SqlRow> query(const std::string& sql, const std::vector<SqlValue>& params) override {
    // Holds the decimal texts that `values` points into, sized up front so that no pointer moves
    // before the statement has run.
    std::vector<std::string> numbers(params.size());
    std::vector<const char*> values(params.size());
    std::vector<int> lengths(params.size());
    std::vector<int> formats(params.size());
    for (size_t i = 0; i < params.size(); ++i) {
      const SqlValue& v = params[i];
      switch (v.kind) {
        case SqlValue::Kind::Null:
          values[i] = nullptr;
          break;
        case SqlValue::Kind::Integer:
          numbers[i] = std::to_string(v.integer);
          values[i] = numbers[i].c_str();
          break;
        case SqlValue::Kind::Text:
          values[i] = v.text.c_str();
          break;
        case SqlValue::Kind::Bytes:
          values[i] = v.text.data();
          // Bytes may contain zeros, so they need a length; libpq ignores the length of null and
          // text-format parameters.
          lengths[i] = static_cast<int>(v.text.size());
          formats[i] = 1;
          break;
      }
    }
    PGresult* result = PQexecParams(conn_, numbered(sql).c_str(), static_cast<int>(params.size()),
                                    nullptr, values.data(), lengths.data(), formats.data(), 0);
    // Set up before check(), so the result is freed even when check() throws.
    struct Clear {
      PGresult* r;
      ~Clear() { PQclear(r); }
    } clear{result};
    check(result);
    std::vector<SqlRow> rows;
    const int columns = PQnfields(result);
    for (int r = 0; r < PQntuples(result); ++r) {
      SqlRow row;
      for (int c = 0; c < columns; ++c) {
        if (PQgetisnull(result, r, c)) {
          row.emplace_back(std::nullopt);
        } else if (PQftype(result, c) == BYTEA_OID) {
          // The column arrives escaped: in hex form, `\x4142` decodes to the two bytes "AB".
          size_t size = 0;
          unsigned char* bytes = PQunescapeBytea(
              reinterpret_cast<const unsigned char*>(PQgetvalue(result, r, c)), &size);
          if (!bytes) throw StoreDown("PostgreSQL: out of memory");
          row.emplace_back(std::string(reinterpret_cast<char*>(bytes), size));
          PQfreemem(bytes);
        } else {
          row.emplace_back(std::string(PQgetvalue(result, r, c),
                                       static_cast<size_t>(PQgetlength(result, r, c))));
        }
      }
      rows.push_back(std::move(row));
    }
    return rows;
  }

  // PQexec accepts several statements in one string, which PQexecParams refuses.
  void script(const std::string& sql) override {
    PGresult* result = PQexec(conn_, sql.c_str());
    struct Clear {
      PGresult* r;
      ~Clear() { PQclear(r); }
    } clear{result};
    check(result);
  }

  void begin_writing(bool migrating) override {
    // The advisory lock lasts until the transaction ends, so BEGIN must come first, and commit or
    // rollback releases it.
    script("BEGIN");
    // Servers starting together migrate one after the other.
    if (migrating) script("SELECT pg_advisory_xact_lock(7319417)");
  }
  void commit() override { script("COMMIT"); }
  // The outcome goes unchecked because nothing may be thrown here; PQclear accepts null.
  void rollback() noexcept override { PQclear(PQexec(conn_, "ROLLBACK")); }

 private:
  static std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    for (char& c : text) {
      if (c == '\n') c = ' ';
    }
    return text;
  }

  void check(PGresult* result) {
    // A null result means libpq itself failed, so the reason is then read from the connection.
    const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return;
    const std::string why = trimmed(result ? PQresultErrorMessage(result) : PQerrorMessage(conn_));
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    const std::string code = state ? state : "";
    // SQLSTATE 23505 is a unique violation.
    if (code == "23505") throw SqlDuplicate(why);
    // Lost connections, a server shutting down, no room: the store is down.
    if (PQstatus(conn_) != CONNECTION_OK || code.empty() || code.rfind("08", 0) == 0 ||
        code.rfind("57", 0) == 0 || code.rfind("53", 0) == 0 || code == "40001" ||
        code == "40P01") {
      // Serialization failures (40001) and deadlocks (40P01) also end here, although the server is
      // still up. The two-digit tests match whole classes: 53300, too many connections, falls
      // under "53".
      throw StoreDown("PostgreSQL: " + why);
    }
    throw std::runtime_error("PostgreSQL: " + why);
  }

  PGconn* conn_ = nullptr;
};

}  // namespace

std::unique_ptr<Connection> connect_postgresql(const std::string& url) {
  return std::make_unique<PostgresConnection>(url);
}
