// Watching a recording in the window: `kadrix --watch FILE` plays a game
// recorded in KADRIX.REC/ (or by kadrix-headless --record, or a bot's) with
// its picture and its sound, and lets the watcher pause, speed it up and
// jump about in it like a video.
//
// The game runs as the replay runs it (the recording's arguments, clock,
// date and files) in a scratch folder of its own, so that nothing of the
// player's is read or written. Its pace is kept at the turns of its input:
// every time the machine's clock reaches a new moment (the end of a wait,
// a key read), the picture standing then is the one kadrix-headless --snap
// writes for every moment since the previous turn. The watcher's position
// moves in real time times the speed; a turn the position has not reached
// shows its picture and waits for it, a turn it has passed goes by unseen.
// A jump forward lets the game run unseen and unheard to the moment asked
// for; a jump back starts the machine again from the recording's start and
// does the same (a game runs at many thousand times real time, so that
// takes milliseconds). Nothing is kept per frame.
//
// Controls: Space pause and play; Right and Left 10 s forward and back
// (with Shift 60 s); Up and Down double and halve the speed (1/4 to 16
// times; silent above 2 times and while paused); Home the start; End the
// last moment; `.` one frame forward while paused; Esc ends. The window's
// title says what is watched, where, and how fast; the time, the speed and
// a bar with the games' starts are drawn over the picture (never into the
// machine's picture, never into a screenshot) for two seconds after a
// control, or while the pointer moves.
//
// With KADRIX_WATCH_LOG naming a file, the watcher notes there what it
// did, one line each, for the tests and the benchmarks:
//   "shown US MS"           a picture of moment MS presented, US the real time
//   "paused MS"             paused at MS (and "playing MS")
//   "jump FROM TO US"       a jump from FROM to TO, on screen US later
//   "MS on HZ", "MS off", "MS beep"   the tones heard, as the runner logs them
//   "speed X"               the speed became X
//   "end MS"                the recording played to MS, its last moment
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/font.h"
#include "platform/gfx.h"
#include "platform/hosts/sdl/sdl_parts.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/recording/journal.h"
#include "platform/recording/recording.h"
#include "platform/sjis.h"

namespace {

using recording::Entry;
using recording::ReplaySource;

// The speeds, slowest first, and where 1 stands among them.
constexpr double SPEEDS[] = {0.25, 0.5, 1, 2, 4, 8, 16};
constexpr int SPEED_COUNT = sizeof SPEEDS / sizeof SPEEDS[0];
constexpr int NORMAL_SPEED = 2;
// Above this speed the tone falls silent.
constexpr double LOUDEST_SPEED = 2;
constexpr int64_t STEP_MS = 10000;
constexpr int64_t LONG_STEP_MS = 60000;
constexpr auto OVERLAY_TIME = std::chrono::seconds(2);
// How often events are looked at while a picture stands.
constexpr auto LOOK_AFTER = std::chrono::milliseconds(4);

// Thrown to start the machine again from the recording's start.
struct StartAgain {};
// Thrown when the watcher ends (Esc, the window closed).
struct WatchEnds {};

struct Watch {
  bool loaded = false;
  std::string path;
  recording::Recording recording;
  std::string name;  // "Ann 1036", or the file's name without a ranking
  int64_t length = 0;
  std::vector<int64_t> game_starts;

  // The watcher's position: while playing it moves from `anchor` at
  // `anchor_time` in real time times the speed; paused it stands.
  double anchor = 0;
  WaitClock::time_point anchor_time{};
  bool paused = false;
  int speed = NORMAL_SPEED;

  // The game runs unseen until its clock reaches `target`.
  int64_t target = 0;
  // A jump is on its way: its start in real time, and where from.
  bool jumping = false;
  WaitClock::time_point jump_began{};
  int64_t jump_from = 0;
  // A frame step: the next turn's moment is where the position goes.
  bool stepping = false;

  // The turn before the one standing, and the one standing (-1: none yet).
  int64_t turn_before = -1;
  int64_t turn = -1;

  // The recording has ended (or gone wrong) at `ended_at`, and why.
  bool ended = false;
  int64_t ended_at = 0;
  std::string message;
  int status = 0;

  // What is on screen.
  WaitClock::time_point overlay_until{};
  bool overlay_shown = false;
  WaitClock::time_point last_present{};
  // When the next picture may be shown: one a refresh, on the refresh's beat.
  WaitClock::time_point next_present{};
  bool presented = false;  // this turn's picture has been shown
  std::string title;

  // The game's tone as it asks for it, and what the speaker sounds.
  double wanted_hz = 0;
  double sounding_hz = -1;

  std::FILE* log = nullptr;
  std::string home;     // the folder the program started in
  std::string scratch;  // the game's own folder while it is watched
} watch;

double speed() { return SPEEDS[watch.speed]; }

// Where the watcher is, in the recording's milliseconds.
double position_now(WaitClock::time_point now) {
  if (watch.paused) return watch.anchor;
  const double real_ms = std::chrono::duration<double, std::milli>(now - watch.anchor_time).count();
  return watch.anchor + real_ms * speed();
}

void set_position(double ms, WaitClock::time_point now) {
  watch.anchor = ms;
  watch.anchor_time = now;
}

void note(const std::string& line) {
  if (watch.log == nullptr) return;
  std::fputs((line + "\n").c_str(), watch.log);
  std::fflush(watch.log);
}

int64_t real_us(WaitClock::time_point t) {
  return std::chrono::duration_cast<std::chrono::microseconds>(t.time_since_epoch()).count();
}

// "2:31" (or "1:02:03") of milliseconds.
std::string clock_text(int64_t ms) {
  const int64_t seconds = std::max<int64_t>(ms, 0) / 1000;
  char text[32];
  if (seconds >= 3600) {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
  }
  return text;
}

std::string speed_text() {
  const double s = speed();
  if (s >= 1) return "x" + std::to_string(static_cast<int>(s));
  return "x1/" + std::to_string(static_cast<int>(std::lround(1 / s)));
}

// The moment shown, as a whole millisecond inside the standing turn.
int64_t shown_moment(WaitClock::time_point now) {
  if (watch.ended) return watch.ended_at;
  const double at = std::ceil(position_now(now));
  return std::clamp(static_cast<int64_t>(at), std::max<int64_t>(watch.turn_before + 1, 0),
                    std::max<int64_t>(watch.turn, 0));
}

// --- the sound -------------------------------------------------------------

bool audible() {
  return !watch.paused && !watch.ended && speed() <= LOUDEST_SPEED && machine_ms() >= watch.target;
}

// The speaker follows the game's tone when the watcher may hear it.
void sound_as_due() {
  const double hz = audible() ? watch.wanted_hz : 0;
  if (hz == watch.sounding_hz) return;
  watch.sounding_hz = hz;
  audio_tone(hz);
}

// --- the overlay -------------------------------------------------------------

// Text in the machine's own 8 x 16 glyphs, `scale` window pixels a dot.
void draw_text(SDL_Renderer* renderer, const std::string& text, int x, int y, int scale) {
  for (const char c : text) {
    const uint8_t* glyph = font_8x16(static_cast<uint8_t>(c));
    if (glyph != nullptr) {
      for (int row = 0; row < 16; ++row) {
        for (int bit = 0; bit < 8; ++bit) {
          if ((glyph[row] & (0x80 >> bit)) == 0) continue;
          const SDL_Rect dot{x + bit * scale, y + row * scale, scale, scale};
          SDL_RenderFillRect(renderer, &dot);
        }
      }
    }
    x += 8 * scale;
  }
}

// The time, the speed and the bar, along the foot of the picture.
void draw_overlay(SDL_Renderer* renderer, const SDL_Rect& place) {
  if (!watch.overlay_shown) return;
  const int scale = std::max(1, place.w / GFX_WIDTH);
  const int band = 28 * scale;
  const SDL_Rect back{place.x, place.y + place.h - band, place.w, band};
  SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 176);
  SDL_RenderFillRect(renderer, &back);
  const int margin = 8 * scale;
  const SDL_Rect track{back.x + margin, back.y + 3 * scale, back.w - 2 * margin, 4 * scale};
  SDL_SetRenderDrawColor(renderer, 96, 96, 96, 255);
  SDL_RenderFillRect(renderer, &track);
  const int64_t at = shown_moment(WaitClock::now());
  const double part = watch.length > 0 ? std::min(1.0, static_cast<double>(at) / watch.length) : 1;
  const SDL_Rect done{track.x, track.y, static_cast<int>(track.w * part), track.h};
  SDL_SetRenderDrawColor(renderer, 136, 255, 136, 255);
  SDL_RenderFillRect(renderer, &done);
  SDL_SetRenderDrawColor(renderer, 255, 255, 136, 255);
  for (const int64_t start : watch.game_starts) {
    const int x = track.x + static_cast<int>(track.w * (static_cast<double>(start) / watch.length));
    const SDL_Rect mark{x - scale / 2, track.y - 2 * scale, std::max(scale, 2),
                        track.h + 4 * scale};
    SDL_RenderFillRect(renderer, &mark);
  }
  std::string text = clock_text(at) + " / " + clock_text(watch.length) + " " + speed_text();
  if (watch.paused) text += "  paused";
  if (watch.ended && !watch.message.empty()) text += "  " + watch.message;
  SDL_SetRenderDrawColor(renderer, 255, 255, 255, 255);
  draw_text(renderer, text, track.x, track.y + track.h + 2 * scale, scale);
  SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
}

void update_title(WaitClock::time_point now) {
  std::string title = "KADRIX - watching " + watch.name + " - " + clock_text(shown_moment(now)) +
                      " / " + clock_text(watch.length) + " " + speed_text();
  if (watch.ended && !watch.message.empty()) title += " - " + watch.message;
  if (title == watch.title) return;
  watch.title = title;
  video_set_title(title.c_str());
}

void present(WaitClock::time_point now) {
  watch.overlay_shown = now < watch.overlay_until;
  video_show_now();
  watch.last_present = WaitClock::now();
  // The beat goes on from the last one; a present long behind starts it anew.
  const auto refresh = video_refresh_period();
  watch.next_present += refresh;
  if (watch.next_present < now) watch.next_present = now + refresh;
  watch.presented = true;
  update_title(now);
  note("shown " + std::to_string(real_us(watch.last_present)) + " " +
       std::to_string(shown_moment(now)));
  if (watch.jumping) {
    watch.jumping = false;
    const auto took = std::chrono::duration_cast<std::chrono::microseconds>(watch.last_present -
                                                                            watch.jump_began);
    note("jump " + std::to_string(watch.jump_from) + " " + std::to_string(shown_moment(now)) + " " +
         std::to_string(took.count()));
  }
}

// --- the controls ------------------------------------------------------------

enum class Turn { Stay, Leave };

// Sends the watcher to moment `ms`: at once inside the standing turn, by
// running on unseen beyond it, by starting again before it.
Turn jump_to(int64_t ms, WaitClock::time_point now) {
  ms = std::clamp<int64_t>(ms, 0, watch.length);
  if (watch.ended) ms = std::min(ms, watch.ended_at);
  watch.jumping = true;
  watch.jump_began = now;
  watch.jump_from = shown_moment(now);
  watch.stepping = false;
  set_position(static_cast<double>(ms), now);
  if (watch.ended && ms == watch.ended_at) {
    watch.presented = false;
    return Turn::Stay;
  }
  if (ms > watch.turn_before && ms <= watch.turn && !watch.ended) {
    watch.presented = false;
    return Turn::Stay;
  }
  watch.target = ms;
  if (ms > watch.turn && !watch.ended) return Turn::Leave;
  throw StartAgain{};
}

void set_paused(bool paused, WaitClock::time_point now) {
  if (paused == watch.paused) return;
  if (paused) {
    set_position(static_cast<double>(shown_moment(now)), now);
    watch.paused = true;
  } else {
    watch.paused = false;
    set_position(watch.anchor, now);
  }
  note((paused ? "paused " : "playing ") + std::to_string(shown_moment(now)));
}

Turn control(const SDL_KeyboardEvent& event, WaitClock::time_point now) {
  const SDL_Keysym& key = event.keysym;
  const bool shift = (key.mod & KMOD_SHIFT) != 0;
  const int64_t step = shift ? LONG_STEP_MS : STEP_MS;
  const int64_t at = shown_moment(now);
  watch.overlay_until = now + OVERLAY_TIME;
  watch.presented = false;
  switch (key.sym) {
    case SDLK_ESCAPE:
      throw WatchEnds{};
    case SDLK_SPACE:
      if (event.repeat == 0) set_paused(!watch.paused, now);
      return Turn::Stay;
    case SDLK_RIGHT:
      return jump_to(at + step, now);
    case SDLK_LEFT:
      return jump_to(at - step, now);
    case SDLK_HOME:
      return jump_to(0, now);
    case SDLK_END:
      return jump_to(watch.length, now);
    case SDLK_UP:
    case SDLK_DOWN: {
      const double at_now = position_now(now);
      watch.speed = std::clamp(watch.speed + (key.sym == SDLK_UP ? 1 : -1), 0, SPEED_COUNT - 1);
      set_position(at_now, now);
      note("speed " + speed_text());
      return Turn::Stay;
    }
    case SDLK_PERIOD:
    case SDLK_KP_PERIOD:
      if (!watch.paused || watch.ended) return Turn::Stay;
      watch.stepping = true;
      watch.target = watch.turn + 1;
      return Turn::Leave;
    default:
      return Turn::Stay;
  }
}

// Takes in the window's events; Leave when the game must run on.
Turn take_events() {
  SDL_Event event;
  Turn turn = Turn::Stay;
  while (SDL_PollEvent(&event) != 0) {
    const auto now = WaitClock::now();
    if (gamepad_event(event)) continue;
    switch (event.type) {
      case SDL_QUIT:
        throw WatchEnds{};
      case SDL_KEYDOWN:
        if (window_key(event.key)) {
          watch.presented = false;
        } else if (control(event.key, now) == Turn::Leave) {
          turn = Turn::Leave;
        }
        break;
      case SDL_TEXTINPUT:
        window_text(event.text.text);
        break;
      case SDL_MOUSEMOTION:
        watch.overlay_until = now + OVERLAY_TIME;
        watch.presented = false;
        break;
      case SDL_WINDOWEVENT:
        video_mark_damaged();
        watch.presented = false;
        break;
      default:
        break;
    }
    // A jump ends the look: the events after it wait for its picture.
    if (turn == Turn::Leave) break;
  }
  sound_as_due();
  return turn;
}

// The picture of the standing turn stays on screen while the watcher's
// position is inside it (or paused there), redrawn when the overlay or the
// window need it and at most once a refresh.
void stand(int64_t turn_ms) {
  for (;;) {
    if (take_events() == Turn::Leave) return;
    auto now = WaitClock::now();
    if (!watch.paused && !watch.ended && position_now(now) > static_cast<double>(turn_ms)) return;
    const bool overlay_changes = (now < watch.overlay_until) != watch.overlay_shown;
    if (overlay_changes) watch.presented = false;
    if (!watch.presented && (now >= watch.next_present || watch.jumping)) present(now);
    now = WaitClock::now();
    // Until the position leaves the turn, the next present or a look at
    // the events, whichever comes first.
    auto wake = now + (watch.paused || watch.ended ? std::chrono::milliseconds(20) : LOOK_AFTER);
    if (!watch.paused && !watch.ended) {
      const double left_ms = (static_cast<double>(turn_ms) - position_now(now)) / speed();
      const auto leaves = now + std::chrono::duration_cast<WaitClock::duration>(
                                    std::chrono::duration<double, std::milli>(left_ms));
      wake = std::min(wake, leaves);
    }
    if (!watch.presented) wake = std::min(wake, watch.next_present);
    if (watch.overlay_shown) wake = std::min(wake, watch.overlay_until);
    if (wake > now) coarse_sleep_until(wake);
  }
}

// The watcher's input source: the recording's, with the watcher's pace
// at every turn, where the runner would take its snapshots.
class WatchSource : public InputSource {
 public:
  explicit WatchSource(ReplaySource& replay) : replay_(replay) {}

  void at_time(int64_t now_ms) override {
    // A key read that found its key at once is a turn of no length: its
    // moment was shown at the turn before.
    if (now_ms == watch.turn) {
      replay_.at_time(now_ms);
      return;
    }
    watch.turn_before = watch.turn;
    watch.turn = now_ms;
    if (now_ms >= watch.target) {
      const auto now = WaitClock::now();
      if (watch.stepping) {
        watch.stepping = false;
        set_position(static_cast<double>(now_ms), now);
      } else if (watch.jumping) {
        set_position(std::max(watch.anchor, static_cast<double>(watch.turn_before + 1)), now);
      }
      watch.presented = false;
      if (watch.jumping || position_now(now) <= static_cast<double>(now_ms)) {
        sound_as_due();
        // A jump's picture comes first, before any time passes or events
        // are taken.
        if (watch.jumping) present(now);
        stand(now_ms);
      }
    }
    replay_.at_time(now_ms);
  }
  int64_t next_typed(int64_t now_ms) override { return replay_.next_typed(now_ms); }
  bool clock_seconds(int64_t now_ms, int64_t& seconds) override {
    return replay_.clock_seconds(now_ms, seconds);
  }
  bool today(int64_t now_ms, int& year, int& month, int& day) override {
    return replay_.today(now_ms, year, month, day);
  }
  bool read_file(int64_t now_ms, const char* name, int& status, bool& failed,
                 std::string_view& bytes) override {
    return replay_.read_file(now_ms, name, status, failed, bytes);
  }
  bool replace_file(int64_t now_ms, const char* name, int& result) override {
    return replay_.replace_file(now_ms, name, result);
  }

 private:
  ReplaySource& replay_;
};

// The recording has played to its end, or to its last good moment: the
// last picture stands, the watcher may jump back or end.
void hold_at_end(const ReplaySource& replay, int status) {
  using Outcome = ReplaySource::Outcome;
  watch.ended = true;
  watch.ended_at = machine_ms();
  watch.status = status;
  watch.turn_before = watch.turn;
  watch.turn = watch.ended_at;
  watch.message.clear();
  if (replay.outcome() == Outcome::Diverged || replay.outcome() == Outcome::Short) {
    watch.message = replay.message();
  } else if (replay.outcome() == Outcome::Playing && replay.entries_left() != 0) {
    watch.message = "divergence at " + std::to_string(watch.ended_at) +
                    ": the game ends with status " + std::to_string(status) +
                    " where the recording goes on";
  }
  if (!watch.message.empty()) {
    std::fprintf(stderr, "KADRIX: %s: %s\n", watch.path.c_str(), watch.message.c_str());
    watch.overlay_until = WaitClock::now() + OVERLAY_TIME;
  }
  note("end " + std::to_string(watch.ended_at));
  set_position(static_cast<double>(watch.ended_at), WaitClock::now());
  watch.presented = false;
  sound_as_due();
  stand(watch.ended_at);
}

// Removes the scratch folder and what the game left in it.
void remove_scratch() {
  if (watch.scratch.empty()) return;
  if (DIR* dir = opendir(watch.scratch.c_str())) {
    while (const dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") unlink((watch.scratch + "/" + name).c_str());
    }
    closedir(dir);
  }
  rmdir(watch.scratch.c_str());
  watch.scratch.clear();
}

// The name the window shows: the ranking the recording reached, or the file.
std::string shown_name(const recording::Recording& recording, const std::string& path) {
  if (recording.claim) {
    return sjis_to_utf8(recording.claim->name) + " " + std::to_string(recording.claim->score);
  }
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool watch_load(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  if (in) text << in.rdbuf();
  if (!in) {
    std::fprintf(stderr, "KADRIX: cannot read the recording %s: %s\n", path, std::strerror(errno));
    return false;
  }
  std::string error;
  if (!recording::parse_recording(text.str(), watch.recording, error)) {
    std::fprintf(stderr, "KADRIX: recording %s: %s\n", path, error.c_str());
    return false;
  }
  watch.path = path;
  watch.name = shown_name(watch.recording, watch.path);
  watch.length = 0;
  watch.game_starts.clear();
  for (const Entry& entry : watch.recording.entries) {
    watch.length = std::max(watch.length, entry.ms);
    if (entry.kind == Entry::Kind::Game) watch.game_starts.push_back(entry.ms);
  }
  watch.loaded = true;
  return true;
}

bool watching() { return watch.loaded; }

void watch_tone(double hz) {
  watch.wanted_hz = hz;
  if (!audible()) return;
  note(std::to_string(machine_ms()) + (hz > 0 ? " on " + std::to_string(tone_hz()) : " off"));
  sound_as_due();
}

void watch_beep() {
  if (!audible()) return;
  note(std::to_string(machine_ms()) + " beep");
  audio_beep();
}

int watch_run(int (*game_main)(int, char**)) {
  if (const char* log = std::getenv("KADRIX_WATCH_LOG"); log != nullptr && *log != '\0') {
    watch.log = std::fopen(log, "w");
    if (watch.log == nullptr) std::fprintf(stderr, "KADRIX: cannot write %s\n", log);
  }
  char here[4096];
  watch.home = getcwd(here, sizeof here) != nullptr ? here : ".";
  screenshot_set_folder(watch.home);
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern =
      std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/kadrix-watch-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr || chdir(pattern.c_str()) != 0) {
    std::fprintf(stderr, "KADRIX: no scratch folder for the watched game (%s): %s\n",
                 pattern.c_str(), std::strerror(errno));
    return 2;
  }
  watch.scratch = pattern;

  // The game sees its name and then the recording's arguments.
  std::vector<std::string> words{"kadrix"};
  words.insert(words.end(), watch.recording.arguments.begin(), watch.recording.arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  video_set_overlay(draw_overlay);
  video_set_playing(true);
  watch.jumping = true;
  watch.jump_began = WaitClock::now();
  set_position(0, WaitClock::now());
  int status = 0;
  for (bool again = true; again;) {
    again = false;
    ReplaySource replay(watch.recording, {});
    WatchSource source(replay);
    machine_reset();
    // The recording's language, whatever the player's settings say.
    machine_set_language(watch.recording.language);
    key_keep_taps(!watch.recording.taps_end_at_flush);
    machine_set_input(&source);
    journal_set_observer(&replay);
    watch.turn_before = -1;
    watch.turn = -1;
    watch.ended = false;
    watch.message.clear();
    watch.wanted_hz = 0;
    try {
      try {
        source.at_time(0);
        const int game_status = game_main(static_cast<int>(words.size()), argv.data());
        hold_at_end(replay, game_status);
      } catch (const SdlExit& exit) {
        hold_at_end(replay, exit.status);
      }
    } catch (const StartAgain&) {
      again = true;
    } catch (const WatchEnds&) {
      status = 0;
    }
  }
  journal_set_observer(nullptr);
  machine_set_input(nullptr);
  audio_tone(0);
  video_set_overlay(nullptr);
  if (chdir(watch.home.c_str()) != 0) {
    std::fprintf(stderr, "KADRIX: cannot go back to %s\n", watch.home.c_str());
  }
  remove_scratch();
  if (watch.log != nullptr) std::fclose(watch.log);
  watch.log = nullptr;
  return status;
}
