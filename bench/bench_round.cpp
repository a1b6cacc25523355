// The game's own work in one frame of play, with the enemy chain at its full
// 32 segments, on the headless machine so that the frame's waits cost nothing.
#include <benchmark/benchmark.h>

#include "base/game_state.h"
#include "platform/gfx.h"
#include "platform/hosts/headless/headless.h"
#include "platform/machine.h"
#include "round/round.h"
#include "shell/shell.h"

namespace {

// A round at level 10 with 1000 points (32 segments), the chain unfolded, and
// no sparks, which would hold the frame for their own waits.
void set_up_long_chain_round() {
  game_state_reset();
  gfx_open();
  set_up_text_and_measures();
  game.trail_wait = static_cast<int16_t>(game.frame_wait / 5);
  game.level = 10;
  game.score = 1000;
  game.lives = 100;
  update_difficulty();
  seed_random(7);
  setup_round();
  game.spark_threshold = 1199;
  for (int i = 0; i < 40; ++i) play_frame();
}

// One frame of play_frame with the player standing on its block.
void BM_PlayFrame(benchmark::State& state) {
  int new_rounds = 0;
  headless::Config config;
  headless::run(config, [&] {
    set_up_long_chain_round();
    for (auto _ : state) {
      if (play_frame() != -1) {
        // The chain reached the player: a new round, off the clock.
        ++new_rounds;
        state.PauseTiming();
        set_up_long_chain_round();
        state.ResumeTiming();
      }
    }
    return 0;
  });
  state.counters["segments"] = game.enemy_len;
  state.counters["new_rounds"] = new_rounds;
}
BENCHMARK(BM_PlayFrame);

// The enemy's step alone.
void BM_MoveEnemy(benchmark::State& state) {
  headless::Config config;
  headless::run(config, [&] {
    set_up_long_chain_round();
    for (auto _ : state) {
      if (move_enemy() != ROUND_GOES_ON) {
        state.PauseTiming();
        set_up_long_chain_round();
        state.ResumeTiming();
      }
    }
    return 0;
  });
}
BENCHMARK(BM_MoveEnemy);

}  // namespace
