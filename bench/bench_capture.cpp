// The capture of a finished cut on a field with a few dozen lines: its fills,
// its undo and its side walk.
#include <benchmark/benchmark.h>

#include "base/game_state.h"
#include "base/helpers.h"
#include "capture/capture.h"
#include "platform/gfx.h"
#include "platform/hosts/headless/headless.h"
#include "round/round.h"
#include "shell/shell.h"

namespace {

// What the program entry does before play: the surface open and measured.
void open_field() {
  gfx_open();
  set_up_text_and_measures();
}

void claimed_rect(int left, int top, int right, int bottom) {
  set_solid_fill(COLOR_CLAIMED);
  gfx_fill_rect(left, top, right + 1, bottom + 1);
}

// An empty field inside its frame, strewn with 36 short claimed lines that
// split nothing off, and the enemy stretched out in the open.
void strewn_field() {
  gfx_clear();
  draw_field_frame(COLOR_EDGE);
  for (int row = 0; row < 6; ++row) {
    for (int column = 0; column < 6; ++column) {
      const int x = 30 + 96 * column;
      const int y = 78 + 52 * row;
      if (row % 2 == 0) {
        claimed_rect(x, y, x + 40, y);
      } else {
        claimed_rect(x + 20, y, x + 20, y + 28);
      }
    }
  }
  game.enemy_len = 32;
  game.enemy_head = 0;
  set_solid_fill(COLOR_EDGE);
  for (int k = 0; k < game.enemy_len; ++k) {
    game.enemy_x[k] = static_cast<int16_t>(100 + 4 * k);
    game.enemy_y[k] = static_cast<int16_t>(340 - 4 * k);
    plot_cell(game.enemy_x[k], game.enemy_y[k]);
  }
}

void set_cut(int start_x, int start_y, int start_dx, int start_dy, int end_x, int end_y,
             int exit_dx, int exit_dy) {
  game.cut_start_x = static_cast<int16_t>(start_x);
  game.cut_start_y = static_cast<int16_t>(start_y);
  game.cut_start_dx = static_cast<int16_t>(start_dx);
  game.cut_start_dy = static_cast<int16_t>(start_dy);
  game.cut_end_x = static_cast<int16_t>(end_x);
  game.cut_end_y = static_cast<int16_t>(end_y);
  game.cut_exit_dx = static_cast<int16_t>(exit_dx);
  game.cut_exit_dy = static_cast<int16_t>(exit_dy);
  game.player_x = game.cut_end_x;
  game.player_y = game.cut_end_y;
}

// The dearest capture: a line that splits nothing, so both sides hold the
// enemy and the field is filled and emptied twice. It leaves the field as it
// found it (less the enemy's body), so every iteration does the same work.
void BM_CaptureFourFills(benchmark::State& state) {
  headless::Config config;
  headless::run(config, [&] {
    open_field();
    strewn_field();
    // A straight cut from the first row of lines down onto the third.
    claimed_rect(330, 78, 330, 182);
    set_cut(330, 78, 0, 2, 330, 182, 0, 2);
    for (auto _ : state) benchmark::DoNotOptimize(capture_area());
    return 0;
  });
}
BENCHMARK(BM_CaptureFourFills)->Unit(benchmark::kMicrosecond);

// A U round the enemy: the inside filled and undone, then the outside taken.
// The field is drawn again outside the timed part.
void BM_CaptureRoundTheEnemy(benchmark::State& state) {
  headless::Config config;
  headless::run(config, [&] {
    open_field();
    for (auto _ : state) {
      state.PauseTiming();
      strewn_field();
      claimed_rect(62, 282, 250, 282);  // the line the U hangs from
      claimed_rect(82, 282, 82, 386);
      claimed_rect(82, 386, 230, 386);
      claimed_rect(230, 282, 230, 386);
      set_cut(82, 282, 0, 2, 230, 282, 0, -2);
      state.ResumeTiming();
      benchmark::DoNotOptimize(capture_area());
    }
    // The outside taken, as a check that the capture did its work.
    int captured = 0;
    for (int y = 60; y <= 389; ++y) {
      for (int x = 12; x <= 629; ++x) captured += gfx_get_pixel(x, y) == COLOR_CUT ? 1 : 0;
    }
    state.counters["captured_pixels"] = captured;
    return 0;
  });
}
BENCHMARK(BM_CaptureRoundTheEnemy)->Unit(benchmark::kMicrosecond);

}  // namespace
