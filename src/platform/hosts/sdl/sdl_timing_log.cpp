// The timing log: with KADRIX_TIMING_LOG=FILE in the environment the desktop
// host notes every wait the game asks for and every present of the window,
// and writes them to FILE when the program ends. kadrix-bench reads it to
// tell how evenly the game's frames run in a real window.
//
// One line a note, times in microseconds from the start of the program:
//   wait MS START END      the game asked for MS ms from START; it returned at END
//   present START END      the window was drawn and presented
//   away START END         the window had lost the focus: the game's time stood still
//   renderer NAME          SDL's renderer that draws the window
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/hosts/sdl/sdl_parts.h"

namespace {

struct TimingNote {
  const char* what;
  int ms;
  WaitClock::time_point start;
  WaitClock::time_point end;
};

// About an hour of play at 50 ms a frame; notes beyond it are dropped.
constexpr size_t MOST_NOTES = 1 << 17;

std::vector<TimingNote> notes;
std::string renderer_name;
const char* log_path = nullptr;
WaitClock::time_point log_start{};

long long micros(WaitClock::time_point t) {
  return std::chrono::duration_cast<std::chrono::microseconds>(t - log_start).count();
}

void note(const char* what, int ms, WaitClock::time_point start, WaitClock::time_point end) {
  if (log_path == nullptr || notes.size() >= MOST_NOTES) return;
  notes.push_back(TimingNote{what, ms, start, end});
}

}  // namespace

void timing_log_open() {
  log_path = std::getenv("KADRIX_TIMING_LOG");
  if (log_path != nullptr && *log_path == '\0') log_path = nullptr;
  if (log_path == nullptr) return;
  notes.reserve(MOST_NOTES);
  log_start = WaitClock::now();
}

void timing_note_wait(int ms, WaitClock::time_point start, WaitClock::time_point end) {
  note("wait", ms, start, end);
}

void timing_note_present(WaitClock::time_point start, WaitClock::time_point end) {
  note("present", 0, start, end);
}

void timing_note_away(WaitClock::time_point start, WaitClock::time_point end) {
  note("away", 0, start, end);
}

void timing_note_renderer(const char* name) { renderer_name = name; }

void timing_log_close() {
  if (log_path == nullptr) return;
  std::FILE* out = std::fopen(log_path, "w");
  if (out == nullptr) {
    std::perror(log_path);
  } else {
    if (!renderer_name.empty()) std::fprintf(out, "renderer %s\n", renderer_name.c_str());
    for (const TimingNote& n : notes) {
      if (n.ms > 0) {
        std::fprintf(out, "%s %d %lld %lld\n", n.what, n.ms, micros(n.start), micros(n.end));
      } else {
        std::fprintf(out, "%s %lld %lld\n", n.what, micros(n.start), micros(n.end));
      }
    }
    std::fclose(out);
  }
  notes.clear();
  log_path = nullptr;
}
