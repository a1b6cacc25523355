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
//   headless::parse_script("0 down SPACE\n50 up SPACE\n", config.script, error);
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

namespace headless {

struct Event {
  int64_t ms = 0;
  enum class Verb { Down, Up, Type, Repeat } verb = Verb::Down;
  std::vector<int> keys;  // key codes, for Down and Up
  std::string bytes;      // Shift-JIS bytes, for Type
};

struct Script {
  std::vector<Event> events;
};

// The script as an input source: its events act when the machine's clock
// reaches their time, a `down` types what its key types, and a text longer
// than the typed-key queue goes in as the game takes keys, the events after
// it waiting behind it as a typist's would.
class ScriptSource : public InputSource {
 public:
  explicit ScriptSource(const Script& script) : script_(script) {}
  void at_time(int64_t now_ms) override;
  int64_t next_typed(int64_t now_ms) override;

 private:
  const Script& script_;
  size_t next_ = 0;        // first event not yet acted on
  std::string pending_;    // typed bytes the queue had no room for yet
  size_t pending_at_ = 0;  // the first of them
};

// Parses a script; false with "line N: reason" in `error` when malformed.
bool parse_script(std::string_view text, Script& out, std::string& error);
// One event line, not blank and no comment, of a script or (`recording`) of a
// recording, which also knows `repeat` and every key of the keyboard; false
// with the reason when malformed.
bool parse_event_line(std::string_view line, bool recording, Event& event, std::string& reason);
// The bytes of a `type` text: UTF-8 runs become Shift-JIS, escapes give
// their byte as it is. False with the reason when an escape is malformed.
bool decode_text(std::string_view text, std::string& bytes, std::string& reason);

struct Snap {
  int64_t ms = 0;
  std::string prefix;
};

struct Config {
  Script script;
  int64_t clock_base = 0;  // what clock_seconds() returns at virtual time 0
  int year = 2000, month = 1, day = 1;
  std::optional<int64_t> until_ms;
  std::vector<Snap> snaps;
  bool keep_tones = true;                  // false: Result::tones stays empty
  InputSource* source = nullptr;           // where the keys come from; nullptr: the script
  Language language = Language::Japanese;  // the game's texts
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
