// The headless host: the machine on a virtual clock with scripted input.
//
// Virtual time is the machine's own clock (machine_ms): it starts at 0 and
// moves only in wait_ms, by exactly the milliseconds asked, and in a
// blocking key read, which jumps to the next input that types a character.
// The input comes from an input source: the script by default. Events act
// when the clock reaches their time. Used by kadrix-headless, the tests and
// the benchmarks.
//
//   headless::Config config;
//   recording::parse_script("0 down SPACE\n50 up SPACE\n", config.script, error);
//   headless::Result r = headless::run(config, [] { return kadrix_main(argc, argv); });
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input_source.h"
#include "platform/machine.h"
#include "platform/recording/recording.h"
#include "platform/recording/script.h"

namespace headless {

struct Snap {
  int64_t ms = 0;
  std::string prefix;
};

struct Config {
  recording::Script script;
  int64_t clock_base = 0;  // what clock_seconds() returns at virtual time 0
  int year = 2000, month = 1, day = 1;
  std::optional<int64_t> until_ms;
  std::vector<Snap> snaps;
  bool keep_tones = true;                  // false: Result::tones stays empty
  InputSource* source = nullptr;           // where the keys come from; nullptr: the script
  Language language = Language::Japanese;  // the game's texts
  bool keep_taps = false;  // taps last until sensed (recordings made before they did not)
};

// Exit statuses of the runner itself.
constexpr int STATUS_NO_KEY_LEFT = STATUS_INPUT_ENDED;
constexpr int STATUS_UNTIL_REACHED = 4;

struct Result {
  int status = 0;                         // the game's own, or one of the above
  int64_t end_ms = 0;                     // the virtual clock when the run ended
  std::vector<std::string> tones;         // "MS on HZ", "MS off", "MS beep" (keep_tones)
  std::vector<std::string> failed_dumps;  // prefixes of snapshots that could not be written
};

// Resets the machine, sets its language, then runs `body` under the virtual clock until it
// returns (its result is the status) or the program ends.
Result run(const Config& config, const std::function<int()>& body);

// A recording played again on the virtual clock (platform/recording/recording.h).
struct ReplayOptions {
  Config config;                // the run: snapshots, --until, tones; its script is not used
  bool clock_given = false;     // config.clock_base answers the game, not the recording's clock
  bool date_given = false;      // config's date answers the game, not the recording's date
  bool language_given = false;  // config's language, not the recording's
  std::vector<std::string> arguments;     // the game's arguments; empty: the recording's
  int stop_at_ranking = 0;                // stop when game N reaches the ranking; 0: never
  std::function<int(int, char**)> entry;  // the program's entry (kadrix_main)
};

struct ReplayResult {
  // The run as the replay left it: the game's status, or the replay's own
  // (recording::STATUS_*, STATUS_NO_KEY_LEFT at the recording's end).
  Result run;
  recording::ReplaySource::Outcome outcome = recording::ReplaySource::Outcome::Playing;
  // Why the replay stopped where it did, for the player; empty while it followed.
  std::string message;
  // The runner's status: run.status, or recording::STATUS_DIVERGED (with its
  // message) when the game ended by itself where the recording goes on.
  int status = 0;
  std::vector<recording::RankedGame> rankings;  // the rankings the game reached, in order
  bool last_entered = false;  // the last of them entered the ten best of KADRIX.SCR
  bool resumed = false;       // the recording's game resumed a saved game
};

// Plays the recording again under the virtual clock: its input, its clock,
// date and game arguments unless the options give them.
ReplayResult replay(const recording::Recording& recording, const ReplayOptions& options);

// The virtual clock of the run in progress, in milliseconds (machine_ms).
int64_t now_ms();

// Ends the run in progress with `status`, from anywhere inside it (an input
// source that cannot go on).
[[noreturn]] void stop_run(int status);

// Writes PREFIX.png (what a player sees, RGB), PREFIX.pgm (the raw indices)
// and PREFIX.txt (the console as UTF-8) of the machine as it stands, through
// platform/picture.h. False when any of them could not be written.
bool dump(const std::string& prefix);

// The console as 25 lines of UTF-8, trailing blanks removed
// (picture_console_text).
std::string console_text();

}  // namespace headless
