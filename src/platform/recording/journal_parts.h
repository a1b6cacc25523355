// What the journal's entries (journal.cpp) and its files (journal_files.cpp)
// share: the recorder's state, the arena's lines, and the text escapes.
#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "platform/sjis.h"

namespace journal {

// The ranking a game reached, as its header claims it.
struct Claim {
  bool known = false;
  int game = 0;
  int score = 0;
  int level = 0;
  bool entered = false;  // in the table: the file's name says so
  char name[64] = {};    // Shift-JIS
  char date[40] = {};
};

struct Recorder {
  bool on = false;            // recording was started
  bool ended = false;         // journal_end came: nothing more is kept
  bool full = false;          // the arena ran out: nothing more is kept
  bool read_pending = false;  // a key read waits and its line is not written yet
  bool games_mode = false;    // a file per game; else the whole run in one file
  std::unique_ptr<char[]> arena;
  size_t capacity = 0;
  size_t used = 0;
  std::string place;      // the folder of the game files, or the run's file
  std::string arguments;  // the game's arguments, escaped for the header
  std::string header;     // reused for every header written
  bool clock_known = false;
  int64_t clock_base = 0;
  bool date_known = false;
  int year = 0, month = 0, day = 0;
  Claim claim;
  // The file of the game in progress (a file per game).
  int fd = -1;
  int game = 0;
  std::string path;  // its name now
  std::string base;  // its name without ".rec"
  // Why the file of the game in progress could not be made, as the player
  // was told at the game's start; said again at every F9.
  std::string not_made;
  bool all_written = true;
};
extern Recorder recorder;

// One line of the journal, put together in the arena; a line that does not
// fit is taken back and recording stops (finish returns false).
class Line {
 public:
  Line();
  void put(std::string_view text);
  void put_number(int64_t value);
  void put_hex(int value);
  // Typed bytes as a script's text spells them.
  void put_text(std::string_view sjis);
  // "# MS VERB" and "MS VERB".
  void annotation(int64_t ms, std::string_view verb);
  void event(int64_t ms, std::string_view verb);
  bool finish();

 private:
  size_t start_ = 0;
  bool fits_ = true;
};

// Writes Shift-JIS bytes as the text of a script's `type`: printable ASCII as
// it is, the characters that come back from UTF-8 as the same bytes in
// UTF-8, blanks and the rest as escapes.
template <class Put>
void escape_text(std::string_view sjis, Put put) {
  char escaped[8];
  for (size_t i = 0; i < sjis.size(); ++i) {
    const auto byte = static_cast<unsigned char>(sjis[i]);
    const char* named = byte == ' '    ? "\\s"
                        : byte == '\r' ? "\\r"
                        : byte == '\n' ? "\\n"
                        : byte == 0x1B ? "\\e"
                        : byte == '\\' ? "\\\\"
                                       : nullptr;
    if (named != nullptr) {
      put(std::string_view(named));
      continue;
    }
    if (byte > 0x20 && byte < 0x7F) {
      put(sjis.substr(i, 1));
      continue;
    }
    if (byte >= 0x80) {
      const size_t length = sjis_is_lead(byte) && i + 1 < sjis.size() ? 2 : 1;
      const std::string_view one = sjis.substr(i, length);
      const std::string utf8 = sjis_to_utf8(one);  // a few bytes: kept in place
      if (utf8_to_sjis(utf8) == one) {
        put(std::string_view(utf8));
        i += length - 1;
        continue;
      }
    }
    std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
    put(std::string_view(escaped));
  }
}

// "NAME SCORE LEVEL DATE" of a claim.
template <class Put>
void put_claim(const Claim& claim, Put put) {
  escape_text(claim.name, put);
  char numbers[48];
  std::snprintf(numbers, sizeof numbers, " %d %d ", claim.score, claim.level);
  put(std::string_view(numbers));
  escape_text(claim.date, put);
}

// "# MS VERB REST".
void journal_line_at(int64_t ms, std::string_view verb, std::string_view rest);
// Says once on the terminal that the arena is full.
void report_full();
void forget_reads();
int games_started();

// A file per game: game `number` starts, or the game in progress ends
// (`how` goes in its end line).
void open_game_file(int number);
void close_game_file(std::string_view how);

}  // namespace journal
