// The journal: everything the game took from the outside world, kept as it
// played, so that a run can be played again exactly.
//
// The machine writes it where every input enters: the keyboard's host side
// (a key went down, repeated, came up, text was typed), the game's reads of
// the keys (each sense whose result differs from the last of its kind, every
// typed character taken), the clock and the date, and the key reads that
// waited for the player. Time stamps are the machine's own (machine_ms).
// The journal is the runner's script with a header and `#` lines the replay
// reads; docs/recordings.md is where the format is written down, line by
// line.
//
// A host turns recording on once, before the game starts:
//
//   journal_record_games("KADRIX.REC", argc, argv);  // a file per game (the desktop)
//   journal_record_run("run.rec", argc, argv);       // the whole run in one file
//   ...
//   journal_end("closed");                           // the program ends
//
// Nothing here allocates while the game plays: the journal goes into one
// arena reserved when recording starts. Files are written when a game
// starts, when it ends and when the player asks (journal_save_now).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

// --- for the hosts ---------------------------------------------------------
// The journal of a whole run is kept in memory (a game's file starts at the
// program's start): at 5 to 10 KB a minute of play, 16 MB are days of play.
// Where the pages are taken from the system only as the journal reaches
// them that costs nothing; a host with little memory (the browser) asks for
// less. A full journal stops recording, and says so.
constexpr size_t JOURNAL_ARENA_BYTES = size_t{16} << 20;
// Records every game from now on into its own file in `folder` (made when
// missing), named by the time the game starts: "YYYYMMDD-HHMMSS.rec", and
// "YYYYMMDD-HHMMSS-SCORE-NAME.rec" once it has entered the ranking. argv[1..]
// are the game's arguments, for the header.
void journal_record_games(const char* folder, int argc, const char* const* argv,
                          size_t arena_bytes = JOURNAL_ARENA_BYTES);
// Records the whole run into the file `path`, written when the run ends.
void journal_record_run(const char* path, int argc, const char* const* argv,
                        size_t arena_bytes = JOURNAL_ARENA_BYTES);
// Writes the journal of the game in progress so far (the desktop's F9).
void journal_save_now();
// The program ends (`how`: "exit 0", "closed", ...): the game in progress is
// written to its file with an end line. Later calls do nothing.
void journal_end(std::string_view how);
// True when every file the journal tried to write was written.
bool journal_all_written();
// Recording off and forgotten (tests).
void journal_stop();
// Bytes of journal kept so far.
size_t journal_size();

// --- for the game ----------------------------------------------------------
// A game starts: at the title's answer, or when the ranking's answer plays again.
void journal_game_starts();
// The game reached the ranking screen as `name` (Shift-JIS) with this score,
// level and the date the ranking shows; `entered`: it is in the table.
void journal_game_ranked(const char* name, int score, int level, const char* date, bool entered);

// --- for the machine -------------------------------------------------------
enum class JournalKey : uint8_t { Down, Repeat, Up };
void journal_key(JournalKey what, int code);
// Typed text the keyboard took (Shift-JIS).
void journal_text(std::string_view sjis);
// A key read found the queue empty and waits for the player (or the source).
void journal_read_begins();
void journal_read_ends();
// The game opened its file `name` with `reader` (the FILE_ status); the
// bytes the reader takes from it; the reader is closed (`failed`: a read
// error cut the file short). The file's line is written at the close.
void journal_file_opened(const void* reader, const char* name, int status);
void journal_file_bytes(const void* reader, const char* bytes, size_t length);
void journal_file_closed(const void* reader, bool failed);
// Replacing the file `name` gave `result` (1 done, 0 not).
void journal_file_replaced(const char* name, int result);
// The results of the game's reads.
void journal_sensed(int group, uint8_t bits);
void journal_shift(uint8_t bits);
void journal_hit(int result);
void journal_got(int character);
void journal_clock(int64_t seconds);
void journal_today(int year, int month, int day);
// The game's reads are compared from power-on: every sense starts at 0.
void journal_reset_reads();

// What a replay watches: the game's reads, as the journal would write them
// (a sense only when it differs from the last of its group).
struct JournalRanked {
  const char* name;
  int score;
  int level;
  const char* date;
  bool entered;  // the game is in the table
};
enum class JournalRead : uint8_t { Sense, Shift, Hit, Got, GameStarts };
class JournalObserver {
 public:
  virtual ~JournalObserver() = default;
  // `what`: the group of a sense, the game's number for GameStarts.
  virtual void read(JournalRead kind, int what, int result) = 0;
  virtual void ranked(const JournalRanked& game) = 0;
};
// nullptr: nobody watches.
void journal_set_observer(JournalObserver* observer);
