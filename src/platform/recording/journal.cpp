// The journal's entries: what the game read, written as lines into the arena.
#include "platform/recording/journal.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "platform/file.h"
#include "platform/key_names.h"
#include "platform/machine.h"
#include "platform/recording/journal_parts.h"

namespace journal {

// The one recorder of the program: every entry below appends to its arena at recorder.used, so the
// arena always reads as the lines in the order they were written.
Recorder recorder;

namespace {

// Told of reads and rankings whether or not recording is on.
JournalObserver* observer = nullptr;

// The last result of each kind of read: a read is journaled when it differs.
std::array<uint8_t, 16> last_sense{};
// Like the senses, shift and hit are compared with 0 at power-on, so a first result of 0 writes no
// line.
uint8_t last_shift = 0;
int last_hit = 0;
// Games started since power-on.
int games = 0;

// The line of the last typed character taken, which the next one may join
// ("got 1e x3") when nothing came between them.
struct LastGot {
  // Arena offsets of the line, its newline included; end equal to recorder.used means nothing was
  // written after it.
  size_t start = 0;
  size_t end = 0;
  // The machine's clock never goes below 0, so -1 keeps the first character from joining a line
  // that does not exist.
  int64_t ms = -1;
  int character = -1;
  int count = 0;
};
LastGot last_got;

bool recording() { return recorder.on && !recorder.ended && !recorder.full; }

// The game's file that is open: its bytes are kept until it is closed, when
// its line is written (or before, when anything else is journaled first).
constexpr size_t FILE_KEPT = 64 * 1024;
struct OpenFile {
  // Serves only to tell one reader from another and is never dereferenced; null means no file is
  // being kept.
  const void* reader = nullptr;
  // Set while write_file_line builds its own Line, whose constructor would otherwise call
  // write_file_line again without end.
  bool writing = false;
  // The clock at the opening; the line carries this time even when it is written later, at the
  // close.
  int64_t ms = 0;
  char name[64] = {};
  size_t length = 0;
  bool cut = false;  // longer than FILE_KEPT: only its start is kept
  char bytes[FILE_KEPT] = {};
};
OpenFile open_file;

// Writes "# MS file NAME STATUS [BYTES]" and gives up the reader, so that further bytes or a close
// from it no longer match. A file longer than FILE_KEPT says "cut" in place of the status passed
// in; an empty one has no bytes field.
void write_file_line(std::string_view status) {
  open_file.writing = true;
  Line line;
  line.annotation(open_file.ms, "file");
  line.put(" ");
  line.put_text(open_file.name);
  line.put(" ");
  line.put(open_file.cut ? std::string_view("cut") : status);
  if (open_file.length != 0) {
    line.put(" ");
    line.put_text(std::string_view(open_file.bytes, open_file.length));
  }
  line.finish();
  open_file.reader = nullptr;
  open_file.writing = false;
}

// Writes the read's line when a wait for a key has not been written yet: its
// time is the clock when the first input of the read came.
void write_pending_read() {
  if (!recorder.read_pending) return;
  // Cleared before the line is written: one wait gives one read line, however many keys arrive
  // during it.
  recorder.read_pending = false;
  Line line;
  line.annotation(machine_ms(), "read");
  line.finish();
}

// Writes the line "# MS VERB NUMBER" at the clock of now.
void write_number_line(std::string_view verb, int64_t number) {
  Line line;
  line.annotation(machine_ms(), verb);
  line.put(" ");
  line.put_number(number);
  line.finish();
}

}  // namespace

// --- Line ------------------------------------------------------------------

Line::Line() {
  // The open file's line must be complete before start_ is taken, because two lines cannot be
  // built in the arena at the same time.
  if (open_file.reader != nullptr && !open_file.writing) write_file_line("opened");
  start_ = recorder.used;
}

// After the first piece that does not fit, all later ones are dropped too, so a shorter piece
// cannot slip in behind a gap. The extra byte in the test is kept for the newline, which finish
// adds without a check of its own.
void Line::put(std::string_view text) {
  if (!fits_) return;
  if (recorder.used + text.size() + 1 > recorder.capacity) {
    fits_ = false;
    return;
  }
  std::memcpy(recorder.arena.get() + recorder.used, text.data(), text.size());
  recorder.used += text.size();
}

void Line::put_number(int64_t value) {
  // Room for the longest 64-bit value, 20 characters with its sign, and the terminator.
  char digits[24];
  const int n = std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(value));
  put(std::string_view(digits, static_cast<size_t>(n)));
}

// Only the low 8 bits are written, as two lower-case digits: 10 gives "0a".
void Line::put_hex(int value) {
  char digits[8];
  const int n = std::snprintf(digits, sizeof digits, "%02x", value & 0xFF);
  put(std::string_view(digits, static_cast<size_t>(n)));
}

void Line::put_text(std::string_view sjis) {
  escape_text(sjis, [this](std::string_view piece) { put(piece); });
}

// Lines of what the game read start with "# "; the player's input goes through event, without it,
// as a line of the script.
void Line::annotation(int64_t ms, std::string_view verb) {
  put("# ");
  put_number(ms);
  put(" ");
  put(verb);
}

void Line::event(int64_t ms, std::string_view verb) {
  put_number(ms);
  put(" ");
  put(verb);
}

bool Line::finish() {
  if (fits_) {
    recorder.arena[recorder.used++] = '\n';
    return true;
  }
  // Takes back everything put since the constructor, so the arena never ends in half a line.
  recorder.used = start_;
  report_full();
  return false;
}

// --- entries ---------------------------------------------------------------

void journal_line_at(int64_t ms, std::string_view verb, std::string_view rest) {
  Line line;
  line.annotation(ms, verb);
  if (!rest.empty()) {
    line.put(" ");
    line.put(rest);
  }
  line.finish();
}

void forget_reads() {
  // The values a fresh machine starts from. The clock restarts at 0 with machine_reset, so a
  // character from before it must not be joined by a later one. A file still open is dropped
  // without a line; what the arena holds stays.
  last_sense.fill(0);
  last_shift = 0;
  last_hit = 0;
  last_got = LastGot{};
  games = 0;
  open_file.reader = nullptr;
}

int games_started() { return games; }

}  // namespace journal

using journal::Line;
using journal::recorder;

void journal_file_opened(const void* reader, const char* name, int status) {
  if (!journal::recording()) return;
  journal::OpenFile& file = journal::open_file;
  // Written now, because the fields below are about to be overwritten with the new file's.
  if (file.reader != nullptr) journal::write_file_line("opened");
  file.ms = machine_ms();
  std::snprintf(file.name, sizeof file.name, "%s", name);
  file.length = 0;
  file.cut = false;
  if (status == FILE_OPENED) {
    file.reader = reader;
    return;
  }
  // A file that did not open has no close to wait for, so its line goes out at once, with no
  // bytes.
  journal::write_file_line(status == FILE_MISSING ? "missing" : "unreadable");
}

void journal_file_bytes(const void* reader, const char* bytes, size_t length) {
  journal::OpenFile& file = journal::open_file;
  if (reader == nullptr || reader != file.reader) return;
  const size_t room = sizeof file.bytes - file.length;
  if (length > room) file.cut = true;
  // Keeps what still fits: with 65,000 bytes held, a block of 1,000 adds its first 536 and marks
  // the file cut.
  std::memcpy(file.bytes + file.length, bytes, length < room ? length : room);
  file.length += length < room ? length : room;
}

void journal_file_closed(const void* reader, bool failed) {
  if (reader == nullptr || reader != journal::open_file.reader) return;
  journal::write_file_line(failed ? "failed" : "opened");
}

void journal_file_replaced(const char* name, int result) {
  if (!journal::recording()) return;
  Line line;
  line.annotation(machine_ms(), "wrote");
  line.put(" ");
  line.put_text(name);
  line.put(" ");
  line.put_number(result);
  line.finish();
}

void journal_set_observer(JournalObserver* watcher) { journal::observer = watcher; }

void journal_reset_reads() { journal::forget_reads(); }

void journal_key(JournalKey what, int code) {
  if (!journal::recording()) return;
  // The read line goes before the input that answers it, so a replay meets the wait first.
  journal::write_pending_read();
  // In the order of JournalKey, whose value is the index.
  constexpr std::string_view VERBS[] = {"down", "repeat", "up"};
  Line line;
  line.event(machine_ms(), VERBS[static_cast<int>(what)]);
  line.put(" ");
  line.put(key_name(code));
  line.finish();
}

void journal_text(std::string_view sjis) {
  if (!journal::recording() || sjis.empty()) return;
  journal::write_pending_read();
  Line line;
  line.event(machine_ms(), "type");
  line.put(" ");
  line.put_text(sjis);
  line.finish();
}

// Only notes that a wait began. The line is written by the first key or text that comes, or by
// journal_read_ends when none did.
void journal_read_begins() { recorder.read_pending = journal::recording(); }

void journal_read_ends() {
  if (journal::recording()) journal::write_pending_read();
  recorder.read_pending = false;
}

void journal_sensed(int group, uint8_t bits) {
  if (group < 0 || group >= static_cast<int>(journal::last_sense.size())) return;
  uint8_t& last = journal::last_sense[static_cast<size_t>(group)];
  if (bits == last) return;
  // Kept up to date even when nothing is recorded, since the observer is told only of changes as
  // well.
  last = bits;
  if (journal::recording()) {
    Line line;
    line.annotation(machine_ms(), "sense");
    line.put(" ");
    line.put_number(group);
    line.put(" ");
    line.put_hex(bits);
    line.finish();
  }
  if (journal::observer != nullptr) journal::observer->read(JournalRead::Sense, group, bits);
}

void journal_shift(uint8_t bits) {
  if (bits == journal::last_shift) return;
  journal::last_shift = bits;
  if (journal::recording()) journal::write_number_line("shift", bits);
  if (journal::observer != nullptr) journal::observer->read(JournalRead::Shift, 0, bits);
}

void journal_hit(int result) {
  if (result == journal::last_hit) return;
  journal::last_hit = result;
  if (journal::recording()) journal::write_number_line("hit", result);
  if (journal::observer != nullptr) journal::observer->read(JournalRead::Hit, 0, result);
}

void journal_got(int character) {
  if (journal::recording()) {
    // A file still open is journaled first, so that nothing stands between
    // this character's line and the last one.
    if (journal::open_file.reader != nullptr) journal::write_file_line("opened");
    journal::LastGot& last = journal::last_got;
    const int64_t now = machine_ms();
    // Three takes of 1e at 1200 ms leave one line: "# 1200 got 1e", rewritten as "# 1200 got 1e
    // x2", then "x3". A file line written just above moves recorder.used past last.end, so the
    // character then starts a new line.
    const bool joins = last.end == recorder.used && last.ms == now && last.character == character;
    if (joins) recorder.used = last.start;
    Line line;
    const size_t start = recorder.used;
    line.annotation(now, "got");
    line.put(" ");
    line.put_hex(character);
    const int count = joins ? last.count + 1 : 1;
    if (count > 1) {
      line.put(" x");
      line.put_number(count);
    }
    if (line.finish()) last = {start, recorder.used, now, character, count};
  }
  if (journal::observer != nullptr) journal::observer->read(JournalRead::Got, 0, character);
}

void journal_clock(int64_t seconds) {
  if (!journal::recording()) return;
  if (!recorder.clock_known) {
    recorder.clock_known = true;
    // The time at power-on, worked out from the first clock read: 1000 s read at 2500 ms gives
    // 998.
    recorder.clock_base = seconds - machine_ms() / 1000;
  }
  journal::write_number_line("clock", seconds);
}

void journal_today(int year, int month, int day) {
  if (!journal::recording()) return;
  // Only the first date read is kept in the recorder; every read still gets its own line.
  if (!recorder.date_known) {
    recorder.date_known = true;
    recorder.year = year;
    recorder.month = month;
    recorder.day = day;
  }
  char date[40];
  std::snprintf(date, sizeof date, "%04d-%02d-%02d", year, month, day);
  journal::journal_line_at(machine_ms(), "date", date);
}

void journal_game_starts() {
  // Counted even when nothing is recorded, so the observer's numbers are right without a journal.
  const int number = ++journal::games;
  if (journal::recording()) {
    journal::write_number_line("game", number);
    journal::open_game_file(number);
  }
  if (journal::observer != nullptr) journal::observer->read(JournalRead::GameStarts, number, 0);
}

void journal_game_ranked(const char* name, int score, int level, const char* date, bool entered) {
  if (journal::recording()) {
    // The claim holds copies, shortened where they exceed its fields, as the caller's strings need
    // not outlive this call. The observer below gets the full strings.
    journal::Claim& claim = recorder.claim;
    claim.known = true;
    claim.game = journal::games;
    claim.score = score;
    claim.level = level;
    claim.entered = entered;
    std::snprintf(claim.name, sizeof claim.name, "%s", name);
    std::snprintf(claim.date, sizeof claim.date, "%s", date);
    Line line;
    line.annotation(machine_ms(), "ranking");
    line.put(" ");
    journal::put_claim(claim, [&line](std::string_view piece) { line.put(piece); });
    line.finish();
    // Comes after line.finish, so the ranking line is already in the arena when the game's file is
    // closed.
    journal::close_game_file("ranking");
  }
  if (journal::observer != nullptr) journal::observer->ranked({name, score, level, date, entered});
}

size_t journal_size() { return recorder.used; }
