// The picture a host shows: the text plane over the graphics plane, beside
// the floor of writing the same 1 MB frame with memset.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "platform/compose.h"
#include "platform/console.h"
#include "platform/gfx.h"
#include "platform/machine.h"

namespace {

// A play screen: margin, frame, claimed ground with a few cuts and a
// captured block, the enemy's colour, and a few rows of console text.
void set_up_play_screen() {
  machine_reset();
  gfx_open();
  gfx_set_fill(1, 5);
  gfx_fill_rect(0, 0, 639, 399);
  gfx_set_fill(1, 0);
  gfx_fill_rect(12, 60, 629, 389);
  gfx_set_colour(12);
  gfx_rect(10, 58, 631, 391);
  gfx_rect(11, 59, 630, 390);
  gfx_set_fill(1, 2);
  gfx_fill_rect(300, 200, 340, 240);
  gfx_set_fill(1, 14);
  gfx_fill_rect(400, 100, 600, 200);
  gfx_set_colour(2);
  for (int k = 0; k < 20; ++k) {
    gfx_line(14 + 30 * k, 62, 14 + 30 * k, 387);
    gfx_line(15 + 30 * k, 62, 15 + 30 * k, 387);
  }
  gfx_set_colour(11);
  gfx_fill_rect(318, 198, 319, 199);
  con_goto(1, 1);
  con_print("SCORE 01234   LEVEL 3   LIVES 2\n");
  con_print(
      "\x81\xa1  \x82\x6a\x82\x60\x82\x63\x82\x71\x82\x68\x82\x77  By.ZOV  (Ver 1.1) \x81\xa1\n");
  con_goto(22, 20);
  con_print("REPLAY=SPACE    QUIT=ESC");
}

void BM_ComposePlayScreen(benchmark::State& state) {
  set_up_play_screen();
  std::vector<uint32_t> frame(GFX_WIDTH * GFX_HEIGHT);
  for (auto _ : state) {
    compose_frame(frame.data());
    benchmark::DoNotOptimize(frame.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(frame.size() * 4));
}
BENCHMARK(BM_ComposePlayScreen);

// The graphics pass alone by each method: 0 plain, 1 pixel pairs (the
// fallback), 2 SSSE3, 3 AVX2; skipped where the processor lacks it.
void BM_ComposeGraphicsBy(benchmark::State& state) {
  set_up_play_screen();
  std::vector<uint32_t> frame(GFX_WIDTH * GFX_HEIGHT);
  const int method = static_cast<int>(state.range(0));
  if (!compose_graphics_by(method, frame.data())) {
    state.SkipWithError("not on this processor");
    return;
  }
  for (auto _ : state) {
    compose_graphics_by(method, frame.data());
    benchmark::DoNotOptimize(frame.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(frame.size() * 4));
}
BENCHMARK(BM_ComposeGraphicsBy)->DenseRange(0, 3);

// The floor: the same frame written once with memset.
void BM_ComposeFloorMemset(benchmark::State& state) {
  std::vector<uint32_t> frame(GFX_WIDTH * GFX_HEIGHT);
  int value = 0;
  for (auto _ : state) {
    std::memset(frame.data(), value++ & 0xFF, frame.size() * 4);
    benchmark::DoNotOptimize(frame.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(frame.size() * 4));
}
BENCHMARK(BM_ComposeFloorMemset);

}  // namespace
