// The script: the input of a run as one event a line, "MS VERB ARGS", which
// the headless runner plays and every recording is made of (recording.h).
//
//   0 down SPACE        # held from 0 on, and it types 32
//   80 up SPACE
//   120 type ABC\r      # typed characters, escapes \r \n \e \s \\ \xHH
//
//   recording::Script script;
//   recording::parse_script(text, script, error);   // "line N: ..."
//   recording::ScriptSource source(script);
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input_source.h"

namespace recording {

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

// The keys of a down, up or repeat event go to the keyboard; a type event's
// text is its source's to give as the queue has room (false for it).
bool apply_key_event(const Event& event);

// The lines of a script or a recording, as an editor may have saved them:
// the UTF-8 mark at the start skipped, CR LF ends a line as LF does, and
// lines of blanks left out.
//
//   TextLines lines(text);
//   for (std::string_view line; lines.next(line);) ... lines.error("bad time")
class TextLines {
 public:
  explicit TextLines(std::string_view text);
  // The next line that is not blank; false at the end.
  bool next(std::string_view& line);
  // "line N: reason", N the number of the line `next` gave last.
  std::string error(const std::string& reason) const;
  // That number; at the end, the lines in the text.
  int number() const { return number_; }

 private:
  std::string_view text_;
  size_t start_ = 0;
  int number_ = 0;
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

}  // namespace recording
