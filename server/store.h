// The ranking's store: the entries and the daily key, in SQLite (one file in
// the data folder) or PostgreSQL (shared by any number of servers). Both run
// the same numbered migrations (server/migrations/NNN_*.sql) at start and
// the same statements, every value a bound parameter.
//
// Every call is safe from any thread. A store that cannot be reached or
// written (PostgreSQL down, the disk full) throws StoreDown, which the
// server answers with 503.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

struct StoreDown : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// One game on the boards.
struct Entry {
  std::string id;         // 16 hex digits, from the recording's hash
  std::string hash;       // SHA-256 of the recording's bytes, hex
  std::string name;       // UTF-8, as shown
  std::string name_sjis;  // the bytes the game wrote
  int score = 0;
  int level = 0;
  std::string date;        // YYYY-MM-DD, the day the game was played on
  std::string shown_date;  // the date as the game's ranking shows it
  int64_t clock = 0;       // the game's clock at its start
  std::optional<std::string> day;  // the daily game it was, YYYY-MM-DD
  std::string sent_at;     // UTC, YYYY-MM-DDTHH:MM:SS.uuuuuuZ
  std::string version;     // the game that verified it
  std::string state = "verified";  // or "stale": the current game no longer reaches it
  std::string state_message;
  int64_t recording_size = 0;
  // Places, filled in by the calls that say so.
  int64_t place_all = 0;
  int64_t place_day = 0;
};

struct Board {
  std::optional<std::string> day;  // nullopt: all time
  int64_t from = 1;                // the first place wanted
  int64_t limit = 100;
};

class Store {
 public:
  virtual ~Store() = default;
  // Brings the schema up to the newest migration in `folder`.
  virtual void migrate(const std::string& folder) = 0;
  // The daily key, made (by `make`) on the first call ever and kept.
  virtual std::string daily_key(const std::string& made) = 0;
  // The id of the entry with this hash, if any.
  virtual std::optional<std::string> find_hash(const std::string& hash) = 0;
  // Stores a new entry with its compressed recording; false when its hash
  // is already there.
  virtual bool insert(const Entry& entry, const std::string& compressed) = 0;
  virtual std::optional<Entry> get(const std::string& id) = 0;  // with its places
  virtual std::optional<std::string> recording(const std::string& id) = 0;  // compressed
  virtual std::vector<Entry> board(const Board& board) = 0;  // best first, with places
  virtual int64_t count(const std::optional<std::string>& day) = 0;
  // Every entry's id, oldest first (reverify).
  virtual std::vector<std::string> ids() = 0;
  virtual void mark(const std::string& id, const std::string& state, const std::string& message,
                    const std::string& version) = 0;
};

// "postgresql://..." or "postgres://...": PostgreSQL; otherwise the SQLite
// file at that path.
std::unique_ptr<Store> open_store(const std::string& where);
std::unique_ptr<Store> open_sqlite(const std::string& path);
std::unique_ptr<Store> open_postgresql(const std::string& url);

// The migrations in `folder`, in order: (number, SQL text).
std::vector<std::pair<int, std::string>> read_migrations(const std::string& folder);
