// Watching a recording: what a jump costs. A jump runs the game from the
// recording's start, unseen, to the moment asked for and composes the
// picture standing there, as kadrix --watch does before it shows it. The
// recording is ten minutes of a bot's play, made once by the bot itself.
//
//   BM_WatchJumpToEnd     a jump to the last moment of the ten minutes
//   BM_WatchScrubSweep    20 jumps across the recording, as a scrub bar
//                         dragged from end to end asks; jumps_per_s
//
// The window's own figures (on screen, the present included, and the
// frame rate at 16 times) are BM_WatchWindow's, in bench_window.cpp.
#include <benchmark/benchmark.h>

#include <array>
#include <filesystem>
#include <string>

#include "bot/bot_session.h"
#include "bot/recorded_play.h"
#include "platform/compose.h"
#include "platform/gfx.h"
#include "platform/hosts/headless/headless.h"
#include "platform/recording/journal.h"
#include "platform/recording/recording.h"
#include "shell/shell.h"

namespace {

constexpr int64_t TEN_MINUTES_MS = 600000;
constexpr int SWEEP_JUMPS = 20;

struct TenMinutes {
  std::string error;
  recording::Recording recording;
};

// Ten minutes of the bot's play with seed 1, recorded and read back.
const TenMinutes& ten_minutes() {
  static const TenMinutes made = [] {
    TenMinutes out;
    const std::filesystem::path before = std::filesystem::current_path();
    const std::string dir = bot::make_scratch_dir();
    if (dir.empty()) {
      out.error = "no scratch folder";
      return out;
    }
    std::filesystem::current_path(dir);
    const std::string text = bot::record_play(1, TEN_MINUTES_MS, "ten.rec", kadrix_main);
    std::filesystem::current_path(before);
    bot::remove_scratch_dir(dir);
    if (!recording::parse_recording(text, out.recording, out.error)) return out;
    if (out.recording.entries.empty() || out.recording.entries.back().ms < TEN_MINUTES_MS) {
      out.error = "the bot's recording is shorter than ten minutes";
    }
    return out;
  }();
  return made;
}

// The picture of moment `ms`: the game run from the start to there.
int64_t picture_at(const recording::Recording& recording, int64_t ms,
                   std::array<uint32_t, GFX_WIDTH * GFX_HEIGHT>& picture) {
  recording::ReplaySource replay(recording, {});
  headless::Config config;
  config.source = &replay;
  config.keep_tones = false;
  config.until_ms = ms;
  config.language = recording.language;
  journal_set_observer(&replay);
  char name[] = "kadrix";
  char* argv[] = {name, nullptr};
  const headless::Result result = headless::run(config, [&] { return kadrix_main(1, argv); });
  journal_set_observer(nullptr);
  compose_frame(picture.data());
  return result.end_ms;
}

// Runs `body` in a scratch folder (the replayed game writes its ranking).
template <typename Body>
void in_scratch(benchmark::State& state, Body body) {
  const TenMinutes& recorded = ten_minutes();
  if (!recorded.error.empty()) {
    state.SkipWithError(recorded.error.c_str());
    return;
  }
  const std::filesystem::path before = std::filesystem::current_path();
  const std::string dir = bot::make_scratch_dir();
  std::filesystem::current_path(dir);
  body(recorded.recording);
  std::filesystem::current_path(before);
  bot::remove_scratch_dir(dir);
}

void BM_WatchJumpToEnd(benchmark::State& state) {
  in_scratch(state, [&](const recording::Recording& recording) {
    static std::array<uint32_t, GFX_WIDTH * GFX_HEIGHT> picture;
    int64_t reached = 0;
    for (auto _ : state) {
      reached = picture_at(recording, TEN_MINUTES_MS, picture);
      benchmark::DoNotOptimize(picture.data());
    }
    if (reached != TEN_MINUTES_MS) state.SkipWithError("the jump did not reach ten minutes");
  });
}
BENCHMARK(BM_WatchJumpToEnd)->Unit(benchmark::kMillisecond);

void BM_WatchScrubSweep(benchmark::State& state) {
  in_scratch(state, [&](const recording::Recording& recording) {
    static std::array<uint32_t, GFX_WIDTH * GFX_HEIGHT> picture;
    for (auto _ : state) {
      // From the end to the start, as a bar dragged back across it.
      for (int i = SWEEP_JUMPS; i >= 1; --i) {
        picture_at(recording, TEN_MINUTES_MS * i / SWEEP_JUMPS, picture);
        benchmark::DoNotOptimize(picture.data());
      }
    }
    state.counters["jumps_per_s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * SWEEP_JUMPS, benchmark::Counter::kIsRate);
  });
}
BENCHMARK(BM_WatchScrubSweep)->Unit(benchmark::kMillisecond);

}  // namespace
