// The flood fill of the graphics plane.
#include <cstring>

#include "platform/gfx.h"
#include "platform/gfx_plane.h"

using gfx_plane::row;

namespace {

// A filled pixel is first marked with a value no colour index can take, so
// that a region already holding the fill colour is still bounded only by the
// border index; the marks become the fill colour at the end.
constexpr uint8_t MARK = 0x80;

struct Point {
  int16_t x, y;
};

// Every pixel is pushed at most once (it is marked as it is pushed).
Point stack[GFX_WIDTH * GFX_HEIGHT];

}  // namespace

// 4-connected flood fill in the fill colour over every pixel not of `border`.
void gfx_flood_fill(int x, int y, int border) {
  if (x < 0 || x >= GFX_WIDTH || y < 0 || y >= GFX_HEIGHT) return;
  const uint8_t b = static_cast<uint8_t>(border & 15);
  if (row(y)[x] == b) return;
  int top = 0;
  row(y)[x] = MARK;
  stack[top++] = {static_cast<int16_t>(x), static_cast<int16_t>(y)};
  while (top > 0) {
    const Point p = stack[--top];
    const int dxs[4] = {1, -1, 0, 0};
    const int dys[4] = {0, 0, 1, -1};
    for (int i = 0; i < 4; ++i) {
      const int nx = p.x + dxs[i], ny = p.y + dys[i];
      if (nx < 0 || nx >= GFX_WIDTH || ny < 0 || ny >= GFX_HEIGHT) continue;
      uint8_t& q = row(ny)[nx];
      if (q == b || q == MARK) continue;
      q = MARK;
      stack[top++] = {static_cast<int16_t>(nx), static_cast<int16_t>(ny)};
    }
  }
  uint8_t* all = row(0);
  for (int i = 0; i < GFX_WIDTH * GFX_HEIGHT; ++i) {
    if (all[i] == MARK) all[i] = gfx_plane::fill_colour;
  }
}
