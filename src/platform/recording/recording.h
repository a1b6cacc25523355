// A recording played again: the journal the machine wrote (journal.h) read
// back, and the input source that gives the game every input at the same
// call of the game as the run that was recorded, and watches that the game
// reads what that run read.
//
//   recording::Recording recording;
//   if (!recording::parse_recording(text, recording, error)) ...   // "line N: ..."
//   recording::ReplaySource replay(recording, {});
//   machine_set_input(&replay);
//   journal_set_observer(&replay);
//   ... the game runs; where the replay stops it ends the run (host_exit)
//   replay.outcome(), replay.message()
//
// The headless runner plays a recording to its end with headless::replay.
//
// A recording is the runner's script (script.h) with a header and `#` lines
// that say what the game read; docs/recordings.md writes the format down.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input_source.h"
#include "platform/machine.h"
#include "platform/recording/journal.h"
#include "platform/recording/script.h"

namespace recording {

// A game at the ranking screen: the name in Shift-JIS, and the date as the
// ranking shows it.
struct RankedGame {
  std::string name;
  int score = 0;
  int level = 0;
  std::string date;
  bool operator==(const RankedGame&) const = default;
};

struct Entry {
  enum class Kind {
    Event,
    Read,
    Sense,
    Shift,
    Hit,
    Got,
    Clock,
    Date,
    File,
    Wrote,
    Game,
    Ranking,
    End
  };
  Kind kind = Kind::Event;
  int64_t ms = 0;
  int line = 0;                      // its line in the file
  std::string text;                  // that line, for messages
  Event event;                       // Event
  int what = 0;                      // Sense: the group; Game: the game's number
  int value = 0;                     // Sense: the bits; Shift, Hit: 0 or 1; Got: the character
  int count = 1;                     // Got: how many alike in a row
  int64_t seconds = 0;               // Clock
  int year = 0, month = 0, day = 0;  // Date
  RankedGame ranked;                 // Ranking
  std::string name;                  // File, Wrote: the game's file
  std::string bytes;                 // File: what the game read of it
  bool failed = false;               // File: a read error cut it short
  bool cut = false;                  // File: the recording keeps only its start
  bool exit = false;                 // End: the program ended itself there
  std::string how;                   // End: how the recorded run ended
};

struct Recording {
  int game = 0;  // which game of the run the file is about
  bool has_arguments = false;
  std::vector<std::string> arguments;  // the game's, as given on its command line
  std::optional<int64_t> clock;
  std::optional<int> year, month, day;
  Language language = Language::Japanese;  // the game's texts; older recordings: Japanese
  // Taps end at a flush, an answer and a round's set-up (`# taps 2`); older
  // recordings, without the line, keep their taps until sensed.
  bool taps_end_at_flush = false;
  std::optional<RankedGame> claim;         // the ranking the file's game reached
  std::vector<Entry> entries;
  int lines = 0;  // lines in the file
};

// Reads a recording; false with "line N: reason" (or why the text is no
// recording at all) in `error`.
bool parse_recording(std::string_view text, Recording& out, std::string& error);

// True for YYYY-MM-DD naming a real day.
bool parse_day(std::string_view text, int& year, int& month, int& day);

// Statuses a replay ends a run with, beside the game's own.
constexpr int STATUS_RECORDING_SHORT = 2;  // it ends mid-game
constexpr int STATUS_DIVERGED = 5;
constexpr int STATUS_RANKING_REACHED = 6;  // the ranking to stop at (--verify)

class ReplaySource : public InputSource, public JournalObserver {
 public:
  struct Options {
    bool recorded_clock = true;  // false: the host's clock answers (--clock)
    bool recorded_date = true;   // false: the host's date answers (--date)
    int stop_at_ranking = 0;     // stop when game N reaches the ranking; 0: never
  };
  enum class Outcome { Playing, Ended, Short, Diverged, RankingReached };

  ReplaySource(const Recording& recording, Options options);
  void at_time(int64_t now_ms) override;
  int64_t next_typed(int64_t now_ms) override;
  bool clock_seconds(int64_t now_ms, int64_t& seconds) override;
  bool today(int64_t now_ms, int& year, int& month, int& day) override;
  bool read_file(int64_t now_ms, const char* name, int& status, bool& failed,
                 std::string_view& bytes) override;
  bool replace_file(int64_t now_ms, const char* name, int& result) override;
  void read(JournalRead kind, int what, int result) override;
  void ranked(const JournalRanked& game) override;

  Outcome outcome() const { return outcome_; }
  // Why the replay stopped, for the player; empty while it plays.
  const std::string& message() const { return message_; }
  // The rankings the game reached, in order.
  const std::vector<RankedGame>& rankings() const { return rankings_; }
  // True when the last of them entered the ten best of KADRIX.SCR.
  bool last_entered() const { return last_entered_; }
  // Entries the game has not come to (the end line not counted).
  size_t entries_left() const;
  // True when game `number` began from a file the game read (a saved game
  // resumed: its score began there).
  bool resumed(int number) const { return number == 1 && resumed_; }

 private:
  const Entry* next() const;
  [[noreturn]] void diverge(int64_t now, const std::string& what);
  [[noreturn]] void ends_short(int64_t now);
  [[noreturn]] void ends(int64_t now);
  void apply(const Event& event);
  // The next entry must be of `kind` at `now`; false (and the caller says how
  // it differs) when not.
  bool next_is(Entry::Kind kind, int64_t now) const;

  const Recording& recording_;
  Options options_;
  size_t next_ = 0;        // the entry the game comes to next
  int taken_ = 0;          // characters of a Got entry taken so far
  int64_t last_turn_ = 0;  // the clock at the last wait's end
  bool started_ = false;   // the first turn has come
  Outcome outcome_ = Outcome::Playing;
  std::string message_;
  std::vector<RankedGame> rankings_;
  bool resumed_ = false;
  bool last_entered_ = false;
};

}  // namespace recording
