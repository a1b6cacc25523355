// Reading a recording: its header, its events and what the game read.
#include <chrono>
#include <cstdlib>
#include <string>

#include "platform/recording/recording.h"

namespace recording {
namespace {

constexpr std::string_view MAGIC = "kadrix-recording";
// Compared as text with the third word of the first line, so only the exact spelling "1" is
// accepted; "01" is refused.
constexpr int VERSION = 1;
// The latest time a recording names: eleven days of play, which a replay
// plays through in seconds (a script may name later times; a recording that
// did would keep its replay busy for ever).
constexpr int64_t MAX_MS = 1'000'000'000;
// Bounds a clock value in either direction, in the header and in the entries alike. At 2^50 it has
// 16 digits, so the 18 digits that is_number lets through are enough to reach it and be refused
// here.
constexpr int64_t MAX_SECONDS = int64_t{1} << 50;

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The words of a line, split at blanks.
std::vector<std::string_view> words_of(std::string_view text) {
  // The words are views into `text`, so they last only as long as the text they were cut from. An
  // empty or blank text gives no words.
  std::vector<std::string_view> words;
  size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && is_blank(text[at])) ++at;
    const size_t start = at;
    while (at < text.size() && !is_blank(text[at])) ++at;
    // Blanks at the end of the text leave `at` equal to `start`; without the test they would add
    // an empty word.
    if (at > start) words.push_back(text.substr(start, at - start));
  }
  return words;
}

// Checks before number_of converts. At most 18 digits pass, which fit in an int64_t whatever they
// are, so neither the conversion nor a later llabs can overflow. An empty word and a lone "-"
// fail, because no digit is left after the sign.
bool is_number(std::string_view word, bool allow_sign) {
  size_t at = allow_sign && !word.empty() && word[0] == '-' ? 1 : 0;
  if (at == word.size() || word.size() - at > 18) return false;
  for (; at < word.size(); ++at) {
    if (word[at] < '0' || word[at] > '9') return false;
  }
  return true;
}

// Unlike is_number this sets no limit on the length: a time with too many digits must still be
// known as a time, so that parse_recording refuses it instead of passing over the line as a
// comment.
bool all_digits(std::string_view word) {
  return !word.empty() && word.find_first_not_of("0123456789") == std::string_view::npos;
}

// The word is copied because strtoll reads up to a terminating null, which a view into the line
// does not have. It reports nothing about bad input, so callers check the digits first.
int64_t number_of(std::string_view word) {
  return std::strtoll(std::string(word).c_str(), nullptr, 10);
}

// Two hex digits.
bool parse_byte(std::string_view word, int& value) {
  if (word.size() != 2) return false;
  value = 0;
  for (const char c : word) {
    const int digit = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                             : -1;
    if (digit < 0) return false;
    // The first digit is the high one: "1b" gives 1, then 1 * 16 + 11 = 27.
    value = value * 16 + digit;
  }
  return true;
}

// An argument of the game as the header writes it: escapes give their byte,
// everything else is taken as it is.
bool decode_argument(std::string_view word, std::string& out) {
  out.clear();
  for (size_t i = 0; i < word.size(); ++i) {
    if (word[i] != '\\') {
      out += word[i];
      continue;
    }
    // A backslash with nothing after it escapes nothing, so the word is refused.
    if (i + 1 >= word.size()) return false;
    const char e = word[++i];
    int byte = 0;
    switch (e) {
      case 's':
        out += ' ';
        break;
      case '\\':
        out += '\\';
        break;
      case 'r':
        out += '\r';
        break;
      case 'n':
        out += '\n';
        break;
      case 'e':
        out += '\x1b';
        break;
      case 'x':
        // A word that ends too early makes substr return fewer than two characters, which
        // parse_byte refuses.
        if (!parse_byte(word.substr(i + 1, 2), byte)) return false;
        out += static_cast<char>(byte);
        // Stops on the second hex digit, since the loop's own step moves past it: "a\x20b" becomes
        // "a b".
        i += 2;
        break;
      default:
        return false;
    }
  }
  return true;
}

// NAME SCORE LEVEL DATE.
bool parse_ranked(const std::vector<std::string_view>& words, size_t first, RankedGame& ranked,
                  std::string& reason) {
  if (words.size() != first + 4) {
    reason = "a ranking wants NAME SCORE LEVEL DATE";
    return false;
  }
  // The date gets a reason of its own, copied over only if the name has left none.
  std::string date_reason;
  if (!decode_text(words[first], ranked.name, reason) ||
      !decode_text(words[first + 3], ranked.date, date_reason)) {
    if (reason.empty()) reason = date_reason;
    return false;
  }
  // The order matters: is_number must pass before number_of and llabs see the word. The bound of
  // 32768 either way also makes the casts to int below lossless.
  if (!is_number(words[first + 1], true) || !is_number(words[first + 2], true) ||
      std::llabs(number_of(words[first + 1])) > 32768 ||
      std::llabs(number_of(words[first + 2])) > 32768) {
    reason = "a ranking's score and level are numbers of the game";
    return false;
  }
  ranked.score = static_cast<int>(number_of(words[first + 1]));
  ranked.level = static_cast<int>(number_of(words[first + 2]));
  return true;
}

// The header line `# WORD ...`; false with the reason when malformed.
bool parse_header(std::string_view word, std::string_view rest, Recording& r, std::string& reason) {
  // Values go straight into `r`, so when a header line is repeated the later one wins. That is
  // harmless on failure, because parse_recording hands its result over only when the whole text is
  // good.
  const std::vector<std::string_view> words = words_of(rest);
  if (word == "game") {
    if (words.size() != 1 || !is_number(words[0], false)) {
      reason = "# game wants the game's number";
      return false;
    }
    r.game = static_cast<int>(number_of(words[0]));
  } else if (word == "args") {
    // Set even when no argument follows, which keeps a game run without arguments apart from a
    // recording that has no such line.
    r.has_arguments = true;
    r.arguments.clear();
    for (const std::string_view w : words) {
      std::string argument;
      if (!decode_argument(w, argument)) {
        reason = "bad escape in the arguments: " + std::string(w);
        return false;
      }
      r.arguments.push_back(argument);
    }
  } else if (word == "clock") {
    if (words.size() != 1 || !is_number(words[0], true) ||
        std::llabs(number_of(words[0])) > MAX_SECONDS) {
      reason = "# clock wants whole seconds";
      return false;
    }
    r.clock = number_of(words[0]);
  } else if (word == "date") {
    // Read into locals first, because parse_day fills in its results even for a day that does not
    // exist.
    int y = 0, m = 0, d = 0;
    if (words.size() != 1 || !parse_day(words[0], y, m, d)) {
      reason = "# date wants a real day as YYYY-MM-DD";
      return false;
    }
    r.year = y, r.month = m, r.day = d;
  } else if (word == "language") {
    if (words.size() != 1 || (words[0] != "ja" && words[0] != "en")) {
      reason = "# language wants ja or en";
      return false;
    }
    r.language = words[0] == "en" ? Language::English : Language::Japanese;
  } else if (word == "taps") {
    if (words.size() != 1 || (words[0] != "1" && words[0] != "2")) {
      reason = "# taps wants 1 or 2";
      return false;
    }
    r.taps_end_at_flush = words[0] == "2";
  } else {
    // Only "ranking" is left here, as is_header_word lets no other word in. A word added there
    // needs its own branch above, or it would be read as a ranking.
    RankedGame claim;
    if (!parse_ranked(words, 0, claim, reason)) return false;
    r.claim = claim;
  }
  return true;
}

// What the game read, `# MS WORD ...`, into `entry`.
bool parse_annotation(int64_t ms, std::string_view word, std::string_view rest, Entry& e,
                      std::string& reason) {
  using Kind = Entry::Kind;
  const std::vector<std::string_view> w = words_of(rest);
  e.ms = ms;
  // Shared by the entries whose whole content is a single 0 or 1.
  const auto bit = [&](Kind kind) {
    e.kind = kind;
    if (w.size() != 1 || (w[0] != "0" && w[0] != "1")) {
      reason = "# " + std::string(word) + " wants 0 or 1";
      return false;
    }
    e.value = w[0] == "1" ? 1 : 0;
    return true;
  };
  if (word == "read") {
    e.kind = Kind::Read;
    if (!w.empty()) reason = "# read takes nothing more";
    return w.empty();
  }
  if (word == "sense") {
    e.kind = Kind::Sense;
    // A line "# 120 sense 3 40" gives group 3 and bits 0x40, that is 64.
    if (w.size() != 2 || !is_number(w[0], false) || number_of(w[0]) > 15 ||
        !parse_byte(w[1], e.value)) {
      reason = "# sense wants a key group 0..15 and its bits as two hex digits";
      return false;
    }
    e.what = static_cast<int>(number_of(w[0]));
    return true;
  }
  if (word == "shift") return bit(Kind::Shift);
  if (word == "hit") return bit(Kind::Hit);
  if (word == "got") {
    e.kind = Kind::Got;
    // The tests run from left to right, so the number is converted only once "x" is known to be
    // followed by digits. "41 x3" gives the character 0x41 with a count of 3; "41" alone counts as
    // 1.
    const bool counted = w.size() == 2 && w[1].size() > 1 && w[1][0] == 'x' &&
                         is_number(w[1].substr(1), false) && number_of(w[1].substr(1)) >= 1 &&
                         number_of(w[1].substr(1)) <= 1'000'000;
    if ((w.size() != 1 && !counted) || w.empty() || !parse_byte(w[0], e.value)) {
      reason = "# got wants a character as two hex digits, and xN for N alike";
      return false;
    }
    e.count = counted ? static_cast<int>(number_of(w[1].substr(1))) : 1;
    return true;
  }
  if (word == "clock") {
    e.kind = Kind::Clock;
    if (w.size() != 1 || !is_number(w[0], true) || std::llabs(number_of(w[0])) > MAX_SECONDS) {
      reason = "# clock wants whole seconds";
      return false;
    }
    e.seconds = number_of(w[0]);
    return true;
  }
  if (word == "date") {
    e.kind = Kind::Date;
    if (w.size() != 1 || !parse_day(w[0], e.year, e.month, e.day)) {
      reason = "# date wants a real day as YYYY-MM-DD";
      return false;
    }
    return true;
  }
  if (word == "file") {
    e.kind = Kind::File;
    // The three words for a file that was opened may be followed by its bytes as one escaped word;
    // with no such word the bytes stay empty. A missing or unreadable file takes no third word.
    const bool opened = w.size() >= 2 && (w[1] == "opened" || w[1] == "failed" || w[1] == "cut");
    const bool absent = w.size() == 2 && (w[1] == "missing" || w[1] == "unreadable");
    if ((!opened && !absent) || w.size() > 3 || !decode_text(w[0], e.name, reason) ||
        (w.size() == 3 && !decode_text(w[2], e.bytes, reason))) {
      // Empty means the line had the wrong shape; otherwise decode_text has already said which
      // escape is bad.
      if (reason.empty()) {
        reason = "# file wants a name, opened, failed, cut, missing or unreadable, and the bytes";
      }
      return false;
    }
    e.value = opened ? 1 : w[1] == "missing" ? 0 : -1;  // FILE_OPENED, FILE_MISSING, ...
    e.failed = w[1] == "failed";
    e.cut = w[1] == "cut";
    return true;
  }
  if (word == "wrote") {
    e.kind = Kind::Wrote;
    // The count of words is tested first, so that w[0] and w[1] exist when they are looked at.
    if (w.size() != 2 || (w[1] != "0" && w[1] != "1") || !decode_text(w[0], e.name, reason)) {
      if (reason.empty()) reason = "# wrote wants a name and 0 or 1";
      return false;
    }
    e.value = w[1] == "1" ? 1 : 0;
    return true;
  }
  if (word == "game") {
    e.kind = Kind::Game;
    if (w.size() != 1 || !is_number(w[0], false)) {
      reason = "# game wants the game's number";
      return false;
    }
    e.what = static_cast<int>(number_of(w[0]));
    return true;
  }
  if (word == "ranking") {
    e.kind = Kind::Ranking;
    return parse_ranked(w, 0, e.ranked, reason);
  }
  // What remains is "end", since is_annotation_word admits no other word; a new one needs a branch
  // above this.
  e.kind = Kind::End;
  e.exit = !w.empty() && w[0] == "exit";
  // Joined again with single blanks, however many stood between the words in the line.
  for (const std::string_view part : w) {
    if (!e.how.empty()) e.how += ' ';
    e.how.append(part);
  }
  return true;
}

// Some of these words are entries too. The place of the time tells them apart: "# clock 5" is a
// header line, "# 120 clock 5" an entry.
bool is_header_word(std::string_view word) {
  return word == "game" || word == "args" || word == "clock" || word == "date" ||
         word == "language" || word == "taps" || word == "ranking";
}

bool is_annotation_word(std::string_view word) {
  return word == "read" || word == "sense" || word == "shift" || word == "hit" || word == "got" ||
         word == "clock" || word == "date" || word == "file" || word == "wrote" || word == "game" ||
         word == "ranking" || word == "end";
}

}  // namespace

bool parse_day(std::string_view text, int& year, int& month, int& day) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  // Each place must be a digit, because strtoll would also take a sign or leading blanks.
  for (const size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  const auto digits = [&](size_t at, size_t n) {
    return static_cast<int>(number_of(text.substr(at, n)));
  };
  year = digits(0, 4);
  month = digits(5, 2);
  day = digits(8, 2);
  // The calendar check refuses what the digits alone allow, such as month 13 or 2023-02-29.
  return std::chrono::year_month_day{std::chrono::year{year},
                                     std::chrono::month{static_cast<unsigned>(month)},
                                     std::chrono::day{static_cast<unsigned>(day)}}
      .ok();
}

// Goes through the text line by line: the magic line, then header lines until the first entry,
// then entries in file order, each made by parse_annotation or parse_event_line. The first error
// stops the reading. Everything is gathered in a local Recording, so `out` is untouched on
// failure.
bool parse_recording(std::string_view text, Recording& out, std::string& error) {
  Recording r;
  TextLines lines(text);
  bool seen_magic = false;
  // Only forbids entries after an end line. A recording without one is still accepted, as the
  // journal leaves it out when its arena ran full.
  bool ended = false;
  int64_t last_event_ms = 0;
  const auto fail = [&](const std::string& reason) {
    error = lines.error(reason);
    return false;
  };
  for (std::string_view line; lines.next(line);) {
    size_t first = 0;
    while (first < line.size() && is_blank(line[first])) ++first;

    if (!seen_magic) {
      const std::vector<std::string_view> w = words_of(line);
      // This must be the very first line read; not even a comment may stand before it.
      if (w.size() < 2 || w[0] != "#" || w[1] != MAGIC) {
        error = lines.error("not a recording (it begins with \"# kadrix-recording 1\")");
        return false;
      }
      if (w.size() != 3 || w[2] != std::to_string(VERSION)) {
        return fail("a recording of another kind (this runner reads \"# kadrix-recording 1\")");
      }
      seen_magic = true;
      continue;
    }
    Entry entry;
    std::string reason;
    if (line[first] == '#') {
      const std::string_view body = line.substr(first + 1);
      const std::vector<std::string_view> w = words_of(body);
      if (w.empty()) continue;
      // The header stands before the first entry; later such lines are comments.
      if (r.entries.empty() && is_header_word(w[0])) {
        // What follows the word is passed on uncut, and parse_header splits it itself.
        const std::string_view rest = body.substr(body.find(w[0]) + w[0].size());
        if (!parse_header(w[0], rest, r, reason)) return fail(reason);
        continue;
      }
      // Any other `#` line is a comment, including one whose time is followed by an unknown word.
      // Comments may therefore stand after the end line as well.
      if (w.size() < 2 || !all_digits(w[0]) || !is_annotation_word(w[1])) continue;
      if (ended) return fail("the recording goes on after its end line");
      // More than 10 digits may be too many for number_of, so such a time is not converted but set
      // just past the limit, where the next line refuses it.
      const int64_t ms = w[0].size() > 10 ? MAX_MS + 1 : number_of(w[0]);
      if (ms > MAX_MS) return fail("bad time: beyond " + std::to_string(MAX_MS));
      // The search for the word starts behind the time. In " 120 got 41" the time ends at 4, "got"
      // is found at 5, and the rest from 8 on is " 41".
      const size_t after = body.find(w[1], body.find(w[0]) + w[0].size()) + w[1].size();
      if (!parse_annotation(ms, w[1], body.substr(after), entry, reason)) return fail(reason);
      ended = entry.kind == Entry::Kind::End;
    } else {
      if (ended) return fail("the recording goes on after its end line");
      entry.kind = Entry::Kind::Event;
      if (!parse_event_line(line, true, entry.event, reason)) return fail(reason);
      entry.ms = entry.event.ms;
      if (entry.ms > MAX_MS) return fail("bad time: beyond " + std::to_string(MAX_MS));
      // Equal times are allowed, as several events can fall in one millisecond. Only events are
      // compared with each other, not the entries of what the game read.
      if (entry.ms < last_event_ms) {
        return fail("time goes back (" + std::to_string(entry.ms) + " after " +
                    std::to_string(last_event_ms) + ")");
      }
      last_event_ms = entry.ms;
    }
    // The number and the text of the line are kept so that messages during the replay can point to
    // it.
    entry.line = lines.number();
    entry.text = std::string(line.substr(first));
    r.entries.push_back(std::move(entry));
  }
  // Reached when the loop was given no line at all, so there is no line number to put in the
  // message.
  if (!seen_magic) {
    error = "not a recording (it begins with \"# kadrix-recording 1\")";
    return false;
  }
  r.lines = lines.number();
  out = std::move(r);
  return true;
}

}  // namespace recording
