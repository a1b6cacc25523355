// The journal's cost in a frame of play: the same frames, the player's keys
// changing every few frames as a player's do, with recording off and on
// (the desktop records every game).
#include <benchmark/benchmark.h>

#include "base/game_state.h"
#include "platform/gfx.h"
#include "platform/hosts/headless/headless.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/recording/journal.h"
#include "round/round.h"
#include "shell/shell.h"

namespace {

void set_up_round() {
  game_state_reset();
  gfx_open();
  set_up_text_and_measures();
  game.trail_wait = static_cast<int16_t>(game.frame_wait / 5);
  game.lives = 100;
  update_difficulty();
  seed_random(7);
  setup_round();
}

void start_recording() {
  const char* argv[] = {"kadrix", "Bob", nullptr};
  journal_record_run("/dev/null", 2, argv);
}

// state.range(0): 1 with recording on.
void BM_PlayFrameWithKeys(benchmark::State& state) {
  const bool recording = state.range(0) != 0;
  int64_t frames = 0;
  size_t journaled = 0;
  headless::Config config;
  headless::run(config, [&] {
    if (recording) start_recording();
    set_up_round();
    for (auto _ : state) {
      // Along the start block's top row and back: LEFT, then RIGHT, 6 frames each.
      const int phase = static_cast<int>(frames++ % 12);
      if (phase == 0) {
        key_release(KEY_RIGHT);
        key_press(KEY_LEFT);
      } else if (phase == 6) {
        key_release(KEY_LEFT);
        key_press(KEY_RIGHT);
      }
      if (play_frame() != -1 || (recording && journal_size() > (size_t{8} << 20))) {
        state.PauseTiming();
        journaled += journal_size();
        if (recording) start_recording();
        set_up_round();
        state.ResumeTiming();
      }
    }
    journaled += journal_size();
    return 0;
  });
  journal_stop();
  state.counters["journal_bytes_per_frame"] =
      static_cast<double>(journaled) / static_cast<double>(frames > 0 ? frames : 1);
}
BENCHMARK(BM_PlayFrameWithKeys)->Arg(0)->Arg(1);

}  // namespace
