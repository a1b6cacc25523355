// The store's statements, the same for SQLite and PostgreSQL, over a pool
// of connections (one per thread at a time).
#include "store.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <regex>
#include <sstream>
#include <type_traits>

#include "connection.h"
#include "util.h"

// The numbers have to run without a gap or a repeat, because migrate() compares the highest number
// applied with the count of migrations. Names that don't fit the pattern as a whole, such as
// 001_start.sql.bak, are passed over.
std::vector<std::pair<int, std::string>> read_migrations(const std::string& folder) {
  std::vector<std::pair<int, std::string>> found;
  const std::regex numbered(R"((\d{3})_[a-z0-9_]+\.sql)");
  std::error_code error;
  for (const auto& item : std::filesystem::directory_iterator(folder, error)) {
    const std::string name = item.path().filename().string();
    std::smatch match;
    if (!std::regex_match(name, match, numbered)) continue;
    std::ifstream file(item.path());
    std::stringstream text;
    text << file.rdbuf();
    found.emplace_back(std::stoi(match[1].str()), text.str());
  }
  if (error) throw std::runtime_error("no migrations in " + folder + ": " + error.message());
  std::sort(found.begin(), found.end());
  for (size_t i = 0; i < found.size(); ++i) {
    // After sorting, position i must hold number i + 1: 001, 002, 004 stops at i = 2 with 4
    // against 3, and a second 002 stops there too, with 2 against 3.
    if (found[i].first != static_cast<int>(i) + 1) {
      throw std::runtime_error("the migrations in " + folder + " are not numbered 001, 002, ...");
    }
  }
  if (found.empty()) throw std::runtime_error("no migrations in " + folder);
  return found;
}

namespace {

// entry_of() reads these columns by position, so a change here needs the same change there. The
// recording itself is left out, which keeps lists from loading it.
const char* const ENTRY_COLUMNS =
    "id, hash, name, name_sjis, score, level, date, shown_date, clock, day, sent_at, version, "
    "state, state_message, recording_size";

// `row` has to come from a SELECT of ENTRY_COLUMNS. NULL becomes an empty string or 0, except in
// `day`, where it stays nullopt and marks an entry outside the daily games.
Entry entry_of(const SqlRow& row) {
  Entry e;
  e.id = row[0].value_or("");
  e.hash = row[1].value_or("");
  e.name = row[2].value_or("");
  e.name_sjis = row[3].value_or("");
  e.score = std::stoi(row[4].value_or("0"));
  e.level = std::stoi(row[5].value_or("0"));
  e.date = row[6].value_or("");
  e.shown_date = row[7].value_or("");
  e.clock = std::stoll(row[8].value_or("0"));
  e.day = row[9];
  e.sent_at = row[10].value_or("");
  e.version = row[11].value_or("");
  e.state = row[12].value_or("");
  e.state_message = row[13].value_or("");
  e.recording_size = std::stoll(row[14].value_or("0"));
  return e;
}

// The entries before `e` on a board: a higher score, or the same score sent
// earlier.
const char* const BEFORE =
    "(score > ? OR (score = ? AND (sent_at < ? OR (sent_at = ? AND id < ?))))";

std::vector<SqlValue> before_params(const Entry& e) {
  return {SqlValue::of(int64_t{e.score}), SqlValue::of(int64_t{e.score}), SqlValue::of(e.sent_at),
          SqlValue::of(e.sent_at), SqlValue::of(e.id)};
}

// Each public call hands its statements to with() as a function of a connection. That function may
// run twice, so it builds its results inside itself and starts afresh each time.
class SqlStore : public Store {
 public:
  explicit SqlStore(std::function<std::unique_ptr<Connection>()> connect)
      : connect_(std::move(connect)) {}

  void migrate(const std::string& folder) override {
    const auto migrations = read_migrations(folder);
    with([&](Connection& c) {
      // One transaction covers the pending migrations and their rows in schema_migrations, so a
      // failure in the third undoes the first two as well.
      c.begin_writing(true);
      try {
        c.script("CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY, "
                 "applied_at TEXT NOT NULL)");
        const auto rows = c.query("SELECT MAX(version) FROM schema_migrations", {});
        // MAX over an empty table still gives one row, holding NULL, which counts as 0 applied.
        // With 3 applied and 5 in the folder, the loop below runs 4 and 5.
        const int done = rows.empty() || !rows[0][0] ? 0 : std::stoi(*rows[0][0]);
        if (done > static_cast<int>(migrations.size())) {
          throw std::runtime_error("the database's schema (" + std::to_string(done) +
                                   ") is newer than this server's migrations");
        }
        for (const auto& [number, sql] : migrations) {
          if (number <= done) continue;
          c.script(sql);
          c.query("INSERT INTO schema_migrations (version, applied_at) VALUES (?, ?)",
                  {SqlValue::of(int64_t{number}), SqlValue::of(utc_now())});
        }
        c.commit();
      } catch (...) {
        c.rollback();
        // An exception other than StoreDown or SqlDuplicate passes straight through with(), and
        // this connection is destroyed instead of going back to the pool.
        throw;
      }
      // with() keeps the result in a variable, so its work can't return void; the 0 is ignored.
      return 0;
    });
  }

  std::string daily_key(const std::string& made) override {
    return with([&](Connection& c) {
      auto rows = c.query("SELECT value FROM server_keys WHERE name = ?",
                          {SqlValue::of(std::string("daily"))});
      if (!rows.empty() && rows[0][0]) return *rows[0][0];
      // Two servers starting at once: the first one's key stands.
      c.query("INSERT INTO server_keys (name, value) VALUES (?, ?) ON CONFLICT (name) DO NOTHING",
              {SqlValue::of(std::string("daily")), SqlValue::of(made)});
      // Read again instead of returning `made`, since another server's row may have made the
      // INSERT do nothing.
      rows = c.query("SELECT value FROM server_keys WHERE name = ?",
                     {SqlValue::of(std::string("daily"))});
      if (rows.empty() || !rows[0][0]) throw StoreDown("the daily key could not be kept");
      return *rows[0][0];
    });
  }

  std::optional<std::string> find_hash(const std::string& hash) override {
    return with([&](Connection& c) -> std::optional<std::string> {
      const auto rows = c.query("SELECT id FROM entries WHERE hash = ?", {SqlValue::of(hash)});
      if (rows.empty()) return std::nullopt;
      return rows[0][0];
    });
  }

  bool insert(const Entry& e, const std::string& compressed) override {
    return with([&](Connection& c) {
      try {
        // The values follow the column list one for one. name_sjis is bound as bytes, because it
        // needn't be valid UTF-8.
        c.query(
            "INSERT INTO entries (id, hash, name, name_sjis, score, level, date, shown_date, "
            "clock, day, sent_at, version, state, state_message, recording_size, recording) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            {SqlValue::of(e.id), SqlValue::of(e.hash), SqlValue::of(e.name),
             SqlValue::bytes(e.name_sjis), SqlValue::of(int64_t{e.score}),
             SqlValue::of(int64_t{e.level}), SqlValue::of(e.date), SqlValue::of(e.shown_date),
             SqlValue::of(e.clock), e.day ? SqlValue::of(*e.day) : SqlValue::null(),
             SqlValue::of(e.sent_at), SqlValue::of(e.version), SqlValue::of(e.state),
             SqlValue::of(e.state_message), SqlValue::of(e.recording_size),
             SqlValue::bytes(compressed)});
        return true;
      } catch (const SqlDuplicate&) {
        return false;
      }
    });
  }

  std::optional<Entry> get(const std::string& id) override {
    return with([&](Connection& c) -> std::optional<Entry> {
      const auto rows = c.query(std::string("SELECT ") + ENTRY_COLUMNS + " FROM entries WHERE id = ?",
                                {SqlValue::of(id)});
      if (rows.empty()) return std::nullopt;
      Entry e = entry_of(rows[0]);
      // The places aren't stored but counted now, on the connection already held; place_day stays
      // 0 for a game that wasn't a daily one.
      e.place_all = place(c, e, false);
      if (e.day) e.place_day = place(c, e, true);
      return e;
    });
  }

  std::optional<std::string> recording(const std::string& id) override {
    return with([&](Connection& c) -> std::optional<std::string> {
      const auto rows = c.query("SELECT recording FROM entries WHERE id = ?", {SqlValue::of(id)});
      if (rows.empty()) return std::nullopt;
      return rows[0][0];
    });
  }

  std::vector<Entry> board(const Board& b) override {
    return with([&](Connection& c) {
      std::vector<SqlValue> params;
      std::string sql = std::string("SELECT ") + ENTRY_COLUMNS + " FROM entries";
      if (b.day) {
        sql += " WHERE day = ?";
        params.push_back(SqlValue::of(*b.day));
      }
      // The same order as BEFORE, down to the id as the last tie-break, so that places here agree
      // with those from get().
      sql += " ORDER BY score DESC, sent_at, id LIMIT ? OFFSET ?";
      params.push_back(SqlValue::of(b.limit));
      // Places count from 1 and OFFSET from 0: from = 101 skips 100 rows, and the first row read
      // gets place 101. `from` has to be at least 1.
      params.push_back(SqlValue::of(b.from - 1));
      std::vector<Entry> out;
      int64_t at = b.from;
      for (const SqlRow& row : c.query(sql, params)) {
        Entry e = entry_of(row);
        if (b.day) {
          e.place_day = at++;
        } else {
          e.place_all = at++;
        }
        out.push_back(std::move(e));
      }
      return out;
    });
  }

  int64_t count(const std::optional<std::string>& day) override {
    return with([&](Connection& c) {
      const auto rows = day ? c.query("SELECT COUNT(*) FROM entries WHERE day = ?",
                                      {SqlValue::of(*day)})
                            : c.query("SELECT COUNT(*) FROM entries", {});
      return std::stoll(rows.at(0).at(0).value_or("0"));
    });
  }

  std::vector<std::string> ids() override {
    return with([&](Connection& c) {
      std::vector<std::string> out;
      for (const SqlRow& row : c.query("SELECT id FROM entries ORDER BY sent_at, id", {})) {
        out.push_back(row[0].value_or(""));
      }
      return out;
    });
  }

  void mark(const std::string& id, const std::string& state, const std::string& message,
            const std::string& version) override {
    with([&](Connection& c) {
      c.query("UPDATE entries SET state = ?, state_message = ?, version = ? WHERE id = ?",
              {SqlValue::of(state), SqlValue::of(message), SqlValue::of(version),
               SqlValue::of(id)});
      return 0;
    });
  }

 private:
  // Counts the entries that come before `e` and adds 1. With 900, an earlier 700 and this 700, two
  // come before it and its place is 3. `day` may be true only when e.day is set.
  int64_t place(Connection& c, const Entry& e, bool day) {
    std::vector<SqlValue> params;
    std::string sql = "SELECT COUNT(*) FROM entries WHERE ";
    if (day) {
      sql += "day = ? AND ";
      params.push_back(SqlValue::of(*e.day));
    }
    sql += BEFORE;
    for (SqlValue& v : before_params(e)) params.push_back(std::move(v));
    const auto rows = c.query(sql, params);
    return std::stoll(rows.at(0).at(0).value_or("0")) + 1;
  }

  // Runs `work` on a connection from the pool. When the store fails, every
  // pooled connection is dropped (after a restart of PostgreSQL they are
  // all dead), and work that failed on an old connection is tried once more
  // on a new one.
  template <typename Work>
  std::invoke_result_t<Work, Connection&> with(Work work) {
    std::unique_ptr<Connection> c;
    {
      // The lock covers only taking a connection; connecting and the work run without it, so
      // threads don't wait here for each other's statements.
      std::lock_guard lock(mutex_);
      if (!free_.empty()) {
        c = std::move(free_.back());
        free_.pop_back();
      }
    }
    const bool reused = c != nullptr;
    if (!c) c = connect_();
    try {
      auto result = work(*c);
      give_back(std::move(c));
      return result;
    } catch (const StoreDown&) {
      {
        std::lock_guard lock(mutex_);
        free_.clear();
      }
      // When a connection made just now fails, the store itself is taken to be down, and there is
      // no second try.
      if (!reused) throw;
    } catch (const SqlDuplicate&) {
      // A duplicate is the statement's failure, not the connection's, so the connection is kept.
      give_back(std::move(c));
      throw;
    }
    // The failed connection is destroyed by this assignment. A second failure goes to the caller,
    // with no third try.
    c = connect_();
    auto result = work(*c);
    give_back(std::move(c));
    return result;
  }

  void give_back(std::unique_ptr<Connection> c) {
    std::lock_guard lock(mutex_);
    free_.push_back(std::move(c));
  }

  std::function<std::unique_ptr<Connection>()> connect_;
  std::mutex mutex_;
  std::vector<std::unique_ptr<Connection>> free_;
};

}  // namespace

// Nothing is opened yet: connections are made by the calls that need them. The path is captured by
// copy because the function outlives this call.
std::unique_ptr<Store> open_sqlite(const std::string& path) {
  return std::make_unique<SqlStore>([path] { return connect_sqlite(path); });
}

std::unique_ptr<Store> open_postgresql(const std::string& url) {
  return std::make_unique<SqlStore>([url] { return connect_postgresql(url); });
}

std::unique_ptr<Store> open_store(const std::string& where) {
  if (where.rfind("postgresql://", 0) == 0 || where.rfind("postgres://", 0) == 0) {
    return open_postgresql(where);
  }
  return open_sqlite(where);
}
