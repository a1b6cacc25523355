// The page's recording player (kadrix-watch.js, loaded by watch.js only when
// a recording is to be watched): the game on the headless machine, run from
// the recording's start to the moment asked for and stopped there, as
// kadrix-headless --replay FILE --snap MS does, and the picture standing
// then. The page asks for a moment every frame it shows; a ten-minute game
// runs to its end in a few milliseconds, and nothing is kept between frames
// but the recording.
//
//   watch_open(text, length)    1, or 0 with watch_message() saying why
//   watch_seek(ms, heard_from)  the moment reached (ms, or the recording's
//                               end before it); watch_pixels() its picture
//   watch_tone_*                the tones after heard_from up to the moment
//   watch_bot(seed)             ten minutes of the bot's play, recorded here
//                               and opened as any recording ("watch the
//                               computer play")
#include <emscripten.h>

#include <array>
#include <optional>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "bot/recorded_play.h"
#include "platform/compose.h"
#include "platform/gfx.h"
#include "platform/hosts/headless/headless.h"
#include "platform/recording/recording.h"
#include "platform/machine.h"
#include "platform/sjis.h"
#include "shell/shell.h"

namespace {

struct Tone {
  double ms;
  int hz;  // 0 silence, -1 the console's beep
};

recording::Recording watched;
bool opened = false;
std::string message;
std::string name;
double length = 0;
std::vector<double> game_starts;
std::array<uint32_t, GFX_WIDTH * GFX_HEIGHT> composed;
std::array<uint8_t, GFX_WIDTH * GFX_HEIGHT * 4> pixels;
std::vector<Tone> tones;
bool ended = false;

// "MS on HZ", "MS off", "MS beep" of the runner's tone log.
Tone read_tone(const std::string& line) {
  Tone tone{std::strtod(line.c_str(), nullptr), 0};
  const size_t on = line.find(" on ");
  if (on != std::string::npos) tone.hz = std::atoi(line.c_str() + on + 4);
  if (line.find(" beep") != std::string::npos) tone.hz = -1;
  return tone;
}

// Runs the game from the recording's start to `until` (or to its end), as
// the runner's --replay does.
headless::ReplayResult run_to(std::optional<int64_t> until) {
  headless::ReplayOptions options;
  options.config.until_ms = until;
  options.entry = kadrix_main;
  return headless::replay(watched, options);
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE int watch_open(const char* text, int size) {
  opened = false;
  watched = recording::Recording{};
  message.clear();
  if (!recording::parse_recording(std::string_view(text, static_cast<size_t>(size)), watched,
                                 message)) {
    return 0;
  }
  length = 0;
  game_starts.clear();
  for (const recording::Entry& entry : watched.entries) {
    length = std::max(length, static_cast<double>(entry.ms));
    if (entry.kind == recording::Entry::Kind::Game) game_starts.push_back(entry.ms);
  }
  name = watched.claim
             ? sjis_to_utf8(watched.claim->name) + " " + std::to_string(watched.claim->score)
             : "";
  opened = true;
  return 1;
}

EMSCRIPTEN_KEEPALIVE int watch_bot(int seed) {
  constexpr int64_t BOT_MS = 600000;
  const std::string recorded =
      bot::record_play(static_cast<uint64_t>(seed), BOT_MS, "/computer.rec", kadrix_main);
  return watch_open(recorded.data(), static_cast<int>(recorded.size()));
}

EMSCRIPTEN_KEEPALIVE const char* watch_message() { return message.c_str(); }
EMSCRIPTEN_KEEPALIVE const char* watch_name() { return name.c_str(); }
EMSCRIPTEN_KEEPALIVE double watch_length() { return length; }
EMSCRIPTEN_KEEPALIVE int watch_game_count() { return static_cast<int>(game_starts.size()); }
EMSCRIPTEN_KEEPALIVE double watch_game_start(int i) { return game_starts[static_cast<size_t>(i)]; }

EMSCRIPTEN_KEEPALIVE double watch_seek(double ms, double heard_from) {
  if (!opened) return 0;
  headless::ReplayResult replayed = run_to(static_cast<int64_t>(ms));
  ended = replayed.run.status != headless::STATUS_UNTIL_REACHED;
  // The end as the runner finds it, which a stop asked for on the way could
  // place earlier.
  if (ended) replayed = run_to(std::nullopt);
  const headless::Result& result = replayed.run;
  message = replayed.message;
  tones.clear();
  for (const std::string& line : result.tones) {
    const Tone tone = read_tone(line);
    if (tone.ms > heard_from) tones.push_back(tone);
  }
  compose_frame(composed.data());
  for (size_t i = 0; i < composed.size(); ++i) {
    pixels[i * 4] = static_cast<uint8_t>(composed[i] >> 16);
    pixels[i * 4 + 1] = static_cast<uint8_t>(composed[i] >> 8);
    pixels[i * 4 + 2] = static_cast<uint8_t>(composed[i]);
    pixels[i * 4 + 3] = 255;
  }
  return static_cast<double>(result.end_ms);
}

EMSCRIPTEN_KEEPALIVE int watch_ended() { return ended ? 1 : 0; }
// The end of the turn the last moment stands in: its picture stands until
// then, and a frame further is the moment after it.
EMSCRIPTEN_KEEPALIVE double watch_turn() { return static_cast<double>(machine_ms()); }
EMSCRIPTEN_KEEPALIVE uint8_t* watch_pixels() { return pixels.data(); }
EMSCRIPTEN_KEEPALIVE int watch_tone_count() { return static_cast<int>(tones.size()); }
EMSCRIPTEN_KEEPALIVE double watch_tone_ms(int i) { return tones[static_cast<size_t>(i)].ms; }
EMSCRIPTEN_KEEPALIVE int watch_tone_hz(int i) { return tones[static_cast<size_t>(i)].hz; }

}  // extern "C"
