// The flood fill of a capture and the rectangle fill, over the playfield, each
// beside a floor measured in the same run: one pass that reads every pixel
// of the field once and writes the fill colour where the fill must.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "platform/gfx.h"
#include "platform/machine.h"

namespace {

// The playfield inside its frame, as a capture sees it.
constexpr int LEFT = 12, TOP = 60, RIGHT = 629, BOTTOM = 389;
constexpr int FIELD_PIXELS = (RIGHT - LEFT + 1) * (BOTTOM - TOP + 1);
constexpr int BORDER = 2;  // claimed ground bounds every capture fill

// EMPTY: open field only. LINED: crossed by 20 two-pixel lines of enemy and
// captured colour, which the fill paints over like the rest (they are drawn
// again, off the clock, before each fill and each pass of the floor). WALLED: 20
// two-pixel claimed lines with a doorway in every stretch between crossings.
// The mazes: two-pixel corridors between two-pixel walls, lying or upright.
enum Field { EMPTY, LINED, WALLED, MAZE_LYING, MAZE_UPRIGHT };

void fill(int l, int t, int r, int b, int c) {
  gfx_set_fill(1, c);
  gfx_fill_rect(l, t, r, b);
}

// The lined field's lines, in `plane` when it is given, else on the surface.
// A fill paints them over, so they are drawn again before every fill.
void draw_lines(uint8_t* plane = nullptr) {
  for (int k = 1; k <= 10; ++k) {
    const int colour = k % 2 == 0 ? 12 : 14;
    const int rects[2][4] = {{LEFT, TOP + 30 * k, RIGHT, TOP + 30 * k + 1},
                             {LEFT + 56 * k, TOP, LEFT + 56 * k + 1, BOTTOM}};
    for (const auto& q : rects) {
      if (plane == nullptr) {
        fill(q[0], q[1], q[2], q[3], colour);
        continue;
      }
      for (int y = q[1]; y <= q[3]; ++y) {
        for (int x = q[0]; x <= q[2]; ++x) plane[y * GFX_WIDTH + x] = static_cast<uint8_t>(colour);
      }
    }
  }
}

// Draws the field of the given kind on a fresh surface; every open pixel of
// it is reachable from (LEFT, TOP).
void draw_field(Field kind) {
  machine_reset();
  gfx_open();
  gfx_set_colour(BORDER);
  gfx_rect(LEFT - 1, TOP - 1, RIGHT + 1, BOTTOM + 1);
  if (kind == LINED) {
    draw_lines();
  } else if (kind == WALLED) {
    // Ten rows and ten columns of two-pixel claimed lines, with a doorway of
    // four pixels in every stretch between two crossings.
    int ys[12], xs[12];
    ys[0] = TOP - 2;
    xs[0] = LEFT - 2;
    for (int k = 1; k <= 10; ++k) {
      ys[k] = TOP + 30 * k;
      xs[k] = LEFT + 56 * k;
    }
    ys[11] = BOTTOM + 1;
    xs[11] = RIGHT + 1;
    for (int k = 1; k <= 10; ++k) {
      fill(LEFT, ys[k], RIGHT, ys[k] + 1, BORDER);
      fill(xs[k], TOP, xs[k] + 1, BOTTOM, BORDER);
    }
    for (int k = 1; k <= 10; ++k) {
      for (int j = 0; j <= 10; ++j) {
        const int mx = (xs[j] + 2 + xs[j + 1]) / 2;
        fill(mx - 2, ys[k], mx + 1, ys[k] + 1, 0);
        const int my = (ys[j] + 2 + ys[j + 1]) / 2;
        fill(xs[k], my - 2, xs[k] + 1, my + 1, 0);
      }
    }
  } else if (kind == MAZE_LYING) {
    fill(LEFT, TOP, RIGHT, BOTTOM, BORDER);
    for (int y = TOP, k = 0; y + 1 <= BOTTOM; y += 4, ++k) {
      fill(LEFT, y, RIGHT, y + 1, 0);
      const int x = k % 2 == 0 ? RIGHT - 1 : LEFT;  // the turn to the next corridor
      if (y + 5 <= BOTTOM) fill(x, y, x + 1, y + 5, 0);
    }
  } else if (kind == MAZE_UPRIGHT) {
    fill(LEFT, TOP, RIGHT, BOTTOM, BORDER);
    for (int x = LEFT, k = 0; x + 1 <= RIGHT; x += 4, ++k) {
      fill(x, TOP, x + 1, BOTTOM, 0);
      const int y = k % 2 == 0 ? BOTTOM - 1 : TOP;
      if (x + 5 <= RIGHT) fill(x, y, x + 5, y + 1, 0);
    }
  }
}

void count_pixels(benchmark::State& state) {
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * FIELD_PIXELS);
  state.counters["per_pixel"] = benchmark::Counter(
      FIELD_PIXELS, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The exact fill from the field's corner, alternating two fill colours so
// that every fill repaints the whole region.
void BM_flood_fill(benchmark::State& state) {
  const Field kind = static_cast<Field>(state.range(0));
  draw_field(kind);
  // The fill must take exactly what the floor writes.
  std::vector<uint8_t> want(gfx_pixels(), gfx_pixels() + GFX_WIDTH * GFX_HEIGHT);
  for (int y = TOP; y <= BOTTOM; ++y) {
    for (int x = LEFT; x <= RIGHT; ++x) {
      if (want[y * GFX_WIDTH + x] != BORDER) want[y * GFX_WIDTH + x] = 14;
    }
  }
  gfx_set_fill(1, 14);
  gfx_flood_fill(LEFT, TOP, BORDER);
  if (std::memcmp(want.data(), gfx_pixels(), want.size()) != 0) {
    state.SkipWithError("the fill did not take the whole field");
    return;
  }
  int colour = 14;
  for (auto _ : state) {
    if (kind == LINED) {
      // The lines of 14 lie in the region a fill of 14 takes: they are
      // ground it must paint, not ground painted already.
      state.PauseTiming();
      draw_lines();
      state.ResumeTiming();
    }
    colour = colour == 14 ? 0 : 14;
    gfx_set_fill(1, colour);
    gfx_flood_fill(LEFT, TOP, BORDER);
    benchmark::DoNotOptimize(gfx_pixels()[TOP * GFX_WIDTH + LEFT]);
  }
  count_pixels(state);
}

// The floor: the same field in a plane of the same shape, each pixel read
// once and given the fill colour unless it is the border.
void BM_floor(benchmark::State& state) {
  const Field kind = static_cast<Field>(state.range(0));
  draw_field(kind);
  std::vector<uint8_t> plane(gfx_pixels(), gfx_pixels() + GFX_WIDTH * GFX_HEIGHT);
  uint8_t colour = 14;
  for (auto _ : state) {
    if (kind == LINED) {
      state.PauseTiming();
      draw_lines(plane.data());
      state.ResumeTiming();
    }
    colour = colour == 14 ? 0 : 14;
    for (int y = TOP; y <= BOTTOM; ++y) {
      uint8_t* row = plane.data() + y * GFX_WIDTH;
      for (int x = LEFT; x <= RIGHT; ++x) {
        // Branch-free, so that the compiler turns it into 16-byte steps.
        row[x] = row[x] != BORDER ? colour : row[x];
      }
    }
    benchmark::ClobberMemory();
  }
  count_pixels(state);
}

// A filled rectangle over the whole field.
void BM_fill_rect(benchmark::State& state) {
  draw_field(EMPTY);
  int colour = 14;
  for (auto _ : state) {
    colour = colour == 14 ? 0 : 14;
    gfx_set_fill(1, colour);
    gfx_fill_rect(LEFT, TOP, RIGHT, BOTTOM);
    benchmark::DoNotOptimize(gfx_pixels()[TOP * GFX_WIDTH + LEFT]);
  }
  count_pixels(state);
}

void fields(benchmark::internal::Benchmark* b) {
  b->ArgName("field");
  for (int kind : {EMPTY, LINED, WALLED, MAZE_LYING, MAZE_UPRIGHT}) b->Arg(kind);
}

}  // namespace

BENCHMARK(BM_flood_fill)->Apply(fields);
BENCHMARK(BM_floor)->Apply(fields);
BENCHMARK(BM_fill_rect);
