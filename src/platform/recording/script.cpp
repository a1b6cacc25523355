// The script (script.h): its lines read, and played as an input source.
#include "platform/recording/script.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

#include "platform/key_names.h"
#include "platform/keyboard.h"
#include "platform/sjis.h"

namespace recording {
namespace {

// Latest time a script may name: far beyond any run, and safe to add waits to.
constexpr int64_t MAX_MS = 1'000'000'000'000'000;

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Gives text.size() when only blanks are left, which TextLines::next uses to tell a blank line.
size_t skip_blanks(std::string_view text, size_t at) {
  while (at < text.size() && is_blank(text[at])) ++at;
  return at;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// Plain characters gather in `run` and are converted together, so a UTF-8 character of several
// bytes reaches utf8_to_sjis whole. An escape first flushes the run, then adds its byte
// unconverted. `ABC\r` gives the three letters, then 0x0D. Bytes are appended to what the caller
// passes, and those decoded before a bad escape stay there on failure.
bool decode_text(std::string_view text, std::string& bytes, std::string& reason) {
  std::string run;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      run += text[i];
      continue;
    }
    bytes += utf8_to_sjis(run);
    run.clear();
    if (i + 1 >= text.size()) {
      reason = "bad escape: a lone \\ at the end of the text";
      return false;
    }
    const char e = text[++i];
    switch (e) {
      case 'r':
        bytes += '\r';
        break;
      case 'n':
        bytes += '\n';
        break;
      case 'e':
        bytes += '\x1b';
        break;
      case 's':
        bytes += ' ';
        break;
      case '\\':
        bytes += '\\';
        break;
      case 'x': {
        // Each digit's position is checked before it is read, so a text ending in `\x4` is
        // refused, not read past its end.
        const int high = i + 1 < text.size() ? hex_digit(text[i + 1]) : -1;
        const int low = i + 2 < text.size() ? hex_digit(text[i + 2]) : -1;
        if (high < 0 || low < 0) {
          reason = "bad escape: \\x needs two hex digits";
          return false;
        }
        bytes += static_cast<char>(high * 16 + low);
        // Leaves i on the second digit; the loop's own step then moves past it.
        i += 2;
        break;
      }
      default:
        reason = std::string("bad escape: \\") + e;
        return false;
    }
  }
  // The characters after the last escape are still waiting in the run.
  bytes += utf8_to_sjis(run);
  return true;
}

namespace {

// The code of a key a line names: a script knows the keys of KEY_NAMES, a
// recording every key of the keyboard; -1 for others.
int code_named(std::string_view name, bool recording) {
  if (recording) return key_code_named(name);
  for (const GameKey& key : GAME_KEYS) {
    if (key.name == name) return key.code;
  }
  return -1;
}

}  // namespace

// Fills `event` as it goes and appends to its keys and bytes, so the caller passes a fresh Event
// for each line and ignores it when the result is false.
bool parse_event_line(std::string_view line, bool recording, Event& event, std::string& reason) {
  size_t at = skip_blanks(line, 0);
  const size_t time_start = at;
  int64_t ms = 0;
  while (at < line.size() && std::isdigit(static_cast<unsigned char>(line[at]))) {
    ms = ms * 10 + (line[at] - '0');
    // Tested after each digit, so the product above stays near ten times MAX_MS at most and cannot
    // overflow 64 bits.
    if (ms > MAX_MS) {
      reason = "bad time: too large";
      return false;
    }
    ++at;
  }
  // `80up` fails here because a blank must follow the digits; a bare `80` passes and fails below
  // for want of a verb.
  if (at == time_start || (at < line.size() && !is_blank(line[at]))) {
    reason = "bad time";
    return false;
  }
  event.ms = ms;

  at = skip_blanks(line, at);
  const size_t verb_start = at;
  while (at < line.size() && !is_blank(line[at])) ++at;
  const std::string_view verb = line.substr(verb_start, at - verb_start);
  if (verb.empty() || verb[0] == '#') {
    reason = "missing verb";
    return false;
  }

  if (verb == "type") {
    // The text is everything after the one blank that follows the verb,
    // a '#' included: a typed name may well hold one.
    if (at >= line.size()) {
      reason = "type without text";
      return false;
    }
    event.verb = Event::Verb::Type;
    // `at` is on the blank after the verb, so just that one is dropped: a second blank is typed as
    // a space.
    if (!decode_text(line.substr(at + 1), event.bytes, reason)) return false;
    // Reached when the blank after the verb ends the line.
    if (event.bytes.empty()) {
      reason = "type without text";
      return false;
    }
    return true;
  }

  if (verb == "down") {
    event.verb = Event::Verb::Down;
  } else if (verb == "up") {
    event.verb = Event::Verb::Up;
  } else if (verb == "repeat" && recording) {
    event.verb = Event::Verb::Repeat;
  } else {
    reason = "unknown verb: " + std::string(verb);
    return false;
  }
  std::string_view rest = line.substr(at);
  // Without a '#', find gives npos and the whole rest is kept. The cut needs no blank before it:
  // `SPACE#x` names SPACE.
  rest = rest.substr(0, rest.find('#'));
  size_t k = skip_blanks(rest, 0);
  while (k < rest.size()) {
    const size_t name_start = k;
    while (k < rest.size() && !is_blank(rest[k])) ++k;
    const std::string_view name = rest.substr(name_start, k - name_start);
    const int code = code_named(name, recording);
    if (code < 0) {
      reason = "unknown key: " + std::string(name);
      return false;
    }
    event.keys.push_back(code);
    k = skip_blanks(rest, k);
  }
  if (event.keys.empty()) {
    reason = std::string(verb) + " without keys";
    return false;
  }
  return true;
}

// Only a view is kept, and the lines given out are views into it too, so the caller's text must
// outlive them.
TextLines::TextLines(std::string_view text) : text_(text) {
  // A file saved by an editor that marks UTF-8 files begins with EF BB BF.
  if (text_.substr(0, 3) == "\xEF\xBB\xBF") start_ = 3;
}

bool TextLines::next(std::string_view& line) {
  while (start_ < text_.size()) {
    size_t end = text_.find('\n', start_);
    if (end == std::string_view::npos) end = text_.size();
    line = text_.substr(start_, end - start_);
    // After a last line without LF this is one past the text's size, which the loop's test takes
    // as the end.
    start_ = end + 1;
    // Blank lines are counted before they are passed over, so error() names the line an editor
    // shows.
    ++number_;
    // Files written on DOS-minded editors end their lines in CR LF.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (skip_blanks(line, 0) != line.size()) return true;
  }
  return false;
}

std::string TextLines::error(const std::string& reason) const {
  return "line " + std::to_string(number_) + ": " + reason;
}

// Events gather in a local script, so `out` is untouched when a line is refused.
bool parse_script(std::string_view text, Script& out, std::string& error) {
  Script script;
  TextLines lines(text);
  for (std::string_view line; lines.next(line);) {
    // The index is in range because `next` gives no line made only of blanks.
    if (line[skip_blanks(line, 0)] == '#') continue;
    Event event;
    std::string reason;
    if (!parse_event_line(line, false, event, reason)) {
      error = lines.error(reason);
      return false;
    }
    // ScriptSource::at_time stops at the first event still to come, so times must not fall. Equal
    // times are allowed and act in the order of their lines.
    if (!script.events.empty() && event.ms < script.events.back().ms) {
      error = lines.error("time goes back (" + std::to_string(event.ms) + " after " +
                          std::to_string(script.events.back().ms) + ")");
      return false;
    }
    script.events.push_back(std::move(event));
  }
  out = std::move(script);
  return true;
}

namespace {

// True when the event puts at least one character in the typed queue.
bool queues_character(const Event& event) {
  if (event.verb == Event::Verb::Type) return !event.bytes.empty();
  if (event.verb == Event::Verb::Down) {
    return std::any_of(event.keys.begin(), event.keys.end(),
                       [](int code) { return key_char(code) >= 0; });
  }
  return false;
}

}  // namespace

bool apply_key_event(const Event& event) {
  switch (event.verb) {
    case Event::Verb::Down:
      for (const int code : event.keys) key_press(code);
      return true;
    case Event::Verb::Up:
      for (const int code : event.keys) key_release(code);
      return true;
    case Event::Verb::Repeat:
      for (const int code : event.keys) key_repeat(code);
      return true;
    case Event::Verb::Type:
      break;
  }
  return false;
}

// If the queue takes 16 of 20 bytes, pending_at_ stays at 16 and the loop stops; the next call
// offers the last 4. Once they are in, pending_at_ equals the size again and the events held back
// act in the same call.
void ScriptSource::at_time(int64_t now_ms) {
  // A long text goes in as the game takes keys; what comes after it waits.
  if (pending_at_ < pending_.size()) {
    pending_at_ += key_text_room(std::string_view(pending_).substr(pending_at_));
  }
  const std::vector<Event>& events = script_.events;
  while (pending_at_ == pending_.size() && next_ < events.size() && events[next_].ms <= now_ms) {
    const Event& event = events[next_++];
    if (!apply_key_event(event)) {
      pending_ = event.bytes;
      pending_at_ = key_text_room(pending_);
    }
  }
}

// Looks ahead without moving next_, so the events passed over, such as an `up`, are still there
// for at_time. At 100, with an `up` at 110 and a `type` at 120, it gives 120. A time already past
// becomes now_ms, and -1 means that nothing more will be typed.
int64_t ScriptSource::next_typed(int64_t now_ms) {
  if (pending_at_ < pending_.size()) return now_ms;
  const std::vector<Event>& events = script_.events;
  for (size_t i = next_; i < events.size(); ++i) {
    if (queues_character(events[i])) return std::max(now_ms, events[i].ms);
  }
  return -1;
}

}  // namespace recording
