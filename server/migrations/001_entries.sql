-- The entries of the ranking and the server's keys. Written for both stores:
-- SQLite takes PostgreSQL's type names (BYTEA holds the bytes as given).
CREATE TABLE entries (
  id TEXT PRIMARY KEY,
  hash TEXT NOT NULL UNIQUE,
  name TEXT NOT NULL,
  name_sjis BYTEA NOT NULL,
  score INTEGER NOT NULL,
  level INTEGER NOT NULL,
  date TEXT NOT NULL,
  shown_date TEXT NOT NULL,
  clock BIGINT NOT NULL,
  day TEXT,
  recording BYTEA NOT NULL,
  recording_size INTEGER NOT NULL,
  sent_at TEXT NOT NULL,
  version TEXT NOT NULL,
  state TEXT NOT NULL DEFAULT 'verified',
  state_message TEXT NOT NULL DEFAULT ''
);
CREATE INDEX entries_all_board ON entries (score DESC, sent_at, id);
CREATE INDEX entries_day_board ON entries (day, score DESC, sent_at, id);
CREATE TABLE server_keys (
  name TEXT PRIMARY KEY,
  value TEXT NOT NULL
);
