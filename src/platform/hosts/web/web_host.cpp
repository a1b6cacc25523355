// The web host: the game on a page, behind the machine's seam (host.h).
//
// The page (index.html, page.js) loads the module with the game's arguments
// (and --english first when the player chose the texts in English) and its
// files in the browser's storage already in the current folder, and
// supplies the other half of this host in web_host.js: the waits, the
// picture, the sound and the storage. The program never returns to the
// page: at its end it sleeps for good and the page says it has ended.
#include "platform/hosts/web/web_host.h"

#include <emscripten.h>

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/hosts/web/web_parts.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/recording/journal.h"

char** web_host_begin(int argc, char** argv, int* game_argc) {
  // The page's own option, which the game never sees: its texts in English.
  static std::vector<char*> args;
  bool english = false;
  for (int i = 0; i < argc; ++i) {
    if (i > 0 && std::strcmp(argv[i], "--english") == 0) {
      english = true;
    } else {
      args.push_back(argv[i]);
    }
  }
  *game_argc = static_cast<int>(args.size());
  args.push_back(nullptr);
  machine_set_language(english ? Language::English : Language::Japanese);
  // Every game is recorded beside the player's files, in the browser's
  // storage with them; the page's memory holds a journal of hours of play.
  journal_record_games("KADRIX.REC", *game_argc, args.data(), size_t{2} << 20);
  return args.data();
}

void web_host_end(int status) {
  journal_end("exit " + std::to_string(status));
  host_exit(status);
}

void host_exit(int status) {
  web_tone(0);
  web_end(status);
  // web_end never wakes the game up again.
  for (;;) web_wait_input();
}

namespace {

// The browser wakes a wait a little late now and then. A wait that starts
// soon after the last one ended (the game ran straight on) is counted from
// that one's deadline, so that the late wake-ups do not add up and the
// frames keep their pace; after a longer stall it is counted from now.
constexpr double CATCH_UP_MS = 4.0;
double last_deadline = 0.0;

}  // namespace

void host_wait_ms(int ms) {
  const double now = emscripten_get_now();
  const double from = now - last_deadline < CATCH_UP_MS ? last_deadline : now;
  last_deadline = from + ms;
  video_mark_changed();
  web_sleep_until(last_deadline);
}

void host_wait_key() {
  video_mark_changed();
  while (key_queued() == 0) web_wait_input();
}

void host_tone(double hz) { web_tone(hz > 0 ? hz : 0); }

void host_beep() { web_beep(); }

namespace {

// The world ranking's game of the day, when the page gives one
// (Module.kadrixDay, from ranking.js): field 0 its clock, 1 to 3 its date;
// -1 without one.
EM_JS(double, web_day_field, (int which), {
  const day = Module['kadrixDay'];
  if (!day) return -1;
  return [day.clock, day.year, day.month, day.day][which];
});

}  // namespace

int64_t host_clock_seconds() {
  const double clock = web_day_field(0);
  if (clock < 0) return static_cast<int64_t>(std::time(nullptr));
  // The day's clock runs with the game's own time, so that the game's first
  // look at it (its seed) is the day's clock exactly.
  return static_cast<int64_t>(clock) + machine_ms() / 1000;
}

void host_today(int* year, int* month, int* day) {
  if (web_day_field(0) >= 0) {
    *year = static_cast<int>(web_day_field(1));
    *month = static_cast<int>(web_day_field(2));
    *day = static_cast<int>(web_day_field(3));
    return;
  }
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  *year = local.tm_year + 1900;
  *month = local.tm_mon + 1;
  *day = local.tm_mday;
}

// The canvas is always there.
int host_open_display() { return 0; }

// The browser's storage takes the file as it stands now.
void host_file_written(const char* name) { web_save_file(name); }

void host_terminal(int stream, std::string_view utf8) {
  web_terminal(stream, utf8.data(), static_cast<int>(utf8.size()));
}

// The page's "the game in progress" download: the journal of the game so far
// into its recording.
extern "C" EMSCRIPTEN_KEEPALIVE void web_save_recording_now() { journal_save_now(); }
