// The journal's files: a file per game in a folder (the desktop), or the
// whole run in one file (kadrix-headless --record). A game's file holds the
// journal from the start of the program, so that a game played again after
// the ranking can be replayed from a state the replay reaches itself; its
// header says which game of the run it is.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/recording/journal.h"
#include "platform/recording/journal_parts.h"
#include "platform/sjis.h"

namespace journal {
namespace {

void say(int stream, const std::string& text) { host_terminal(stream, text); }

// Says that the recording `path` could not be made or written; the message.
std::string report_failure(const std::string& what, const std::string& path, int error) {
  recorder.all_written = false;
  std::string message =
      "KADRIX: cannot " + what + " the recording " + path + ": " + std::strerror(error) + "\n";
  say(2, message);
  return message;
}

// The game's arguments as the header writes them: blank-separated, each
// with its blanks, backslashes and bytes that are not UTF-8 escaped.
std::string escaped_arguments(int argc, const char* const* argv) {
  std::string out;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) out += ' ';
    const std::string_view word = argv[i];
    size_t at = 0;
    while (at < word.size()) {
      const auto byte = static_cast<unsigned char>(word[at]);
      if (byte == ' ') {
        out += "\\s";
      } else if (byte == '\\') {
        out += "\\\\";
      } else if (byte > 0x20 && byte < 0x7F) {
        out += static_cast<char>(byte);
      } else {
        // A UTF-8 character stays as it is; any other byte is \xHH.
        size_t length = byte >= 0xC2 && byte <= 0xDF   ? 2
                        : byte >= 0xE0 && byte <= 0xEF ? 3
                        : byte >= 0xF0 && byte <= 0xF4 ? 4
                                                       : 0;
        if (length != 0 && at + length <= word.size() && is_valid_utf8(word.substr(at, length))) {
          out.append(word.substr(at, length));
          at += length;
          continue;
        }
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02x", byte);
        out += hex;
      }
      ++at;
    }
  }
  return out;
}

void start(const char* place, bool games_mode, int argc, const char* const* argv,
           size_t arena_bytes) {
  journal_stop();
  recorder.on = true;
  recorder.games_mode = games_mode;
  recorder.place = place;
  recorder.arguments = escaped_arguments(argc, argv);
  recorder.header.reserve(4096 + recorder.arguments.size());
  recorder.arena.reset(new char[arena_bytes]);
  recorder.capacity = arena_bytes;
  forget_reads();
}

// The header of the game `number`, into recorder.header.
void build_header(int number, const char* started) {
  std::string& h = recorder.header;
  h.clear();
  h += "# kadrix-recording 1\n";
  if (started != nullptr) {
    h += "# KADRIX, game ";
    h += std::to_string(number);
    h += " of its run, started ";
    h += started;
    h += "\n";
  }
  h += "# game " + std::to_string(number) + "\n";
  h += "# args " + recorder.arguments + "\n";
  h += "# clock " + std::to_string(recorder.clock_base) + "\n";
  char date[48];
  std::snprintf(date, sizeof date, "# date %04d-%02d-%02d\n", recorder.year, recorder.month,
                recorder.day);
  h += date;
  // Only a run in English says so: a recording without the line shows the
  // Japanese texts, as every recording made before the choice did.
  if (machine_language() == Language::English) h += "# language en\n";
  // Taps end at a flush, an answer and a round's set-up; a recording without
  // the line was made when they lasted until sensed, and replays so.
  h += key_keeps_taps() ? "# taps 1\n" : "# taps 2\n";
  const Claim& claim = recorder.claim;
  if (claim.known && claim.game == number) {
    h += "# ranking ";
    put_claim(claim, [](std::string_view piece) { recorder.header.append(piece); });
    h += "\n";
  }
}

// Writes header, journal and the end line (if any) as the whole file.
bool write_whole(int fd, std::string_view end_line) {
  const std::string_view parts[] = {
      recorder.header, std::string_view(recorder.arena.get(), recorder.used), end_line};
  off_t at = 0;
  for (const std::string_view part : parts) {
    size_t done = 0;
    while (done < part.size()) {
      const ssize_t n = pwrite(fd, part.data() + done, part.size() - done, at);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
      at += n;
    }
  }
  return ftruncate(fd, at) == 0 && fsync(fd) == 0;
}

// The end line of a file; none once the arena ran out, so that a replay
// says the recording stops short.
std::string end_line(std::string_view how) {
  if (recorder.full) return "";
  std::string line = "# " + std::to_string(machine_ms()) + " end";
  if (!how.empty()) line.append(" ").append(how);
  return line + "\n";
}

// A name made of the player's name that any file system takes.
std::string file_name_part(const char* sjis) {
  std::string name = sjis_to_utf8(sjis);
  for (char& c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x21 || c == '/' || c == '\\' || c == 0x7F) c = '_';
  }
  return name.empty() ? "_" : name;
}

// Renames without replacing anything that is there: by a link where the
// file system makes links, else by a rename once the name is seen free.
bool rename_exclusive(const std::string& from, const std::string& to) {
  if (link(from.c_str(), to.c_str()) == 0) {
    unlink(from.c_str());
    return true;
  }
  if (errno == EEXIST) return false;
  struct stat there;
  if (lstat(to.c_str(), &there) == 0) {
    errno = EEXIST;
    return false;
  }
  return rename(from.c_str(), to.c_str()) == 0;
}

// The game's file as it stands (header built), ending with `end`; the host
// is told, as of every file the game writes.
bool write_game_file(std::string_view end) {
  if (!write_whole(recorder.fd, end)) {
    report_failure("write", recorder.path, errno);
    return false;
  }
  host_file_written(recorder.path.c_str());
  return true;
}

void ensure_game_date() {
  if (recorder.date_known) return;
  host_today(&recorder.year, &recorder.month, &recorder.day);
}

}  // namespace

void report_full() {
  if (recorder.full) return;
  recorder.full = true;
  recorder.all_written = false;
  say(2, "KADRIX: the recording is full; the rest of this run is not recorded\n");
}

void open_game_file(int number) {
  if (!recorder.games_mode) return;
  if (recorder.fd >= 0) close_game_file("next game");
  recorder.game = number;
  recorder.not_made.clear();
  ensure_game_date();
  if (mkdir(recorder.place.c_str(), 0777) != 0 && errno != EEXIST) {
    recorder.not_made = report_failure("make the folder of", recorder.place, errno);
    return;
  }
  const std::time_t now = static_cast<std::time_t>(host_clock_seconds());
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  char started[32];
  std::strftime(started, sizeof started, "%Y-%m-%d %H:%M:%S", &local);
  // Two games started in one second (two windows) get names of their own.
  for (int n = 1; n < 100; ++n) {
    recorder.base = recorder.place + "/" + stamp;
    if (n > 1) recorder.base.append("-").append(std::to_string(n));
    recorder.path = recorder.base + ".rec";
    recorder.fd = open(recorder.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (recorder.fd >= 0 || errno != EEXIST) break;
  }
  if (recorder.fd < 0) {
    recorder.not_made = report_failure("create", recorder.path, errno);
    return;
  }
  build_header(number, started);
  write_game_file("");
}

void close_game_file(std::string_view how) {
  if (!recorder.games_mode || recorder.fd < 0) return;
  ensure_game_date();
  build_header(recorder.game, nullptr);
  const bool written = write_game_file(end_line(how));
  close(recorder.fd);
  recorder.fd = -1;
  const Claim& claim = recorder.claim;
  if (claim.known && claim.game == recorder.game && claim.entered) {
    const std::string ranked = recorder.base + "-" + std::to_string(claim.score) + "-" +
                               file_name_part(claim.name) + ".rec";
    if (rename_exclusive(recorder.path, ranked)) {
      recorder.path = ranked;
      if (written) host_file_written(recorder.path.c_str());
    } else {
      report_failure("rename", recorder.path, errno);
    }
  }
}

}  // namespace journal

using journal::recorder;

void journal_record_games(const char* folder, int argc, const char* const* argv,
                          size_t arena_bytes) {
  journal::start(folder, true, argc, argv, arena_bytes);
}

void journal_record_run(const char* path, int argc, const char* const* argv, size_t arena_bytes) {
  journal::start(path, false, argc, argv, arena_bytes);
}

namespace {

// The whole run into its file, ending with `how`.
void write_run_file(std::string_view how) {
  journal::ensure_game_date();
  journal::build_header(journal::games_started(), nullptr);
  const int fd = open(recorder.place.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    journal::report_failure("create", recorder.place, errno);
    return;
  }
  const bool written = journal::write_whole(fd, journal::end_line(how));
  const int error = errno;
  if (close(fd) != 0 || !written) journal::report_failure("write", recorder.place, error);
}

}  // namespace

void journal_save_now() {
  if (!recorder.on || recorder.ended) return;
  if (!recorder.games_mode) {
    write_run_file("F9");
    return;
  }
  if (recorder.fd < 0) {
    // No file to save into: F9 says why, as the game's start did.
    if (!recorder.not_made.empty()) journal::say(2, recorder.not_made);
    return;
  }
  journal::ensure_game_date();
  journal::build_header(recorder.game, nullptr);
  if (!journal::write_game_file(journal::end_line("F9"))) return;
  journal::say(1, "KADRIX: the game so far is recorded in " + recorder.path + "\n");
}

void journal_end(std::string_view how) {
  if (!recorder.on || recorder.ended) return;
  recorder.read_pending = false;
  if (recorder.games_mode) {
    journal::close_game_file(how);
  } else {
    write_run_file(how);
  }
  recorder.ended = true;
}

bool journal_all_written() { return recorder.all_written; }

void journal_stop() {
  if (recorder.fd >= 0) close(recorder.fd);
  recorder = journal::Recorder{};
}
