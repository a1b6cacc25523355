// The graphics plane of the machine: its state, the palette, the drawing
// primitives, bitmap text and the error texts. The flood fill lives in
// gfx_fill.cpp.
#include "platform/gfx.h"

#include <cstring>
#include <utility>

#include "platform/console.h"
#include "platform/font.h"
#include "platform/gfx_plane.h"
#include "platform/host.h"

namespace gfx_plane {
alignas(64) uint8_t storage[PAD + GFX_WIDTH * GFX_HEIGHT + PAD];
uint8_t fill_colour = 15;
}  // namespace gfx_plane

using gfx_plane::row;

namespace {

// The fixed colour table, red, green and blue levels 0..15.
constexpr uint8_t TABLE[16][3] = {
    {0, 0, 0},   {0, 0, 12},   {0, 12, 0},  {0, 12, 12},  {12, 0, 0}, {12, 0, 12},
    {12, 12, 0}, {11, 11, 11}, {4, 4, 4},   {8, 8, 15},   {8, 15, 8}, {8, 15, 15},
    {15, 8, 8},  {15, 8, 15},  {15, 15, 8}, {15, 15, 15},
};

struct GfxState {
  bool open = false;
  uint8_t colour = 15;
  uint8_t palette[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  int justify_h = GFX_LEFT_TEXT;
  int justify_v = GFX_TOP_TEXT;
  int mul_x = 1, div_x = 1, mul_y = 1, div_y = 1;
};

GfxState state;

// Colour arguments are indices of the 4-bit plane: only the low four bits count.
uint8_t index_of(int colour) { return static_cast<uint8_t>(colour & 15); }

bool on_surface(int x, int y) { return x >= 0 && x < GFX_WIDTH && y >= 0 && y < GFX_HEIGHT; }

void put(int x, int y, uint8_t c) {
  if (on_surface(x, y)) row(y)[x] = c;
}

// Fills l..r by t..b (any order, both corners included) with c, clipped.
void fill_box(int left, int top, int right, int bottom, uint8_t c) {
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  if (left < 0) left = 0;
  if (top < 0) top = 0;
  if (right > GFX_WIDTH - 1) right = GFX_WIDTH - 1;
  if (bottom > GFX_HEIGHT - 1) bottom = GFX_HEIGHT - 1;
  if (left > right || top > bottom) return;
  for (int y = top; y <= bottom; ++y) std::memset(row(y) + left, c, right - left + 1);
}

// Draws one character cell of w x h pixels at (left, top), glyph scaled by
// pixel replication; only set glyph pixels are painted.
void draw_glyph(const uint8_t* glyph, int left, int top, int w, int h, uint8_t c) {
  for (int cy = 0; cy < h; ++cy) {
    const uint8_t bits = glyph[cy * 16 / h];
    if (bits == 0) continue;
    uint8_t* p = row(top + cy) + left;
    for (int cx = 0; cx < w; ++cx) {
      if (bits & (0x80 >> (cx * 8 / w))) p[cx] = c;
    }
  }
}

}  // namespace

// Starts the graphics plane: a clear surface, default settings, the console
// cleared with its cursor hidden.
int16_t gfx_open() {
  const int rc = host_open_display();
  if (rc != 0) return static_cast<int16_t>(rc);
  gfx_reset();
  con_clear();
  con_set_cursor_visible(false);
  state.open = true;
  return 0;
}

// Ends the graphics plane; the console's cursor shows again.
void gfx_close() {
  con_set_cursor_visible(true);
  state.open = false;
}

// True between a successful gfx_open and gfx_close.
bool gfx_is_open() { return state.open; }

// The rightmost column, 639.
int16_t gfx_max_x() { return GFX_WIDTH - 1; }

// The bottom row, 399.
int16_t gfx_max_y() { return GFX_HEIGHT - 1; }

// Every pixel to 0.
void gfx_clear() { std::memset(row(0), 0, GFX_WIDTH * GFX_HEIGHT); }

// The colour of lines, outlines, circles and text.
void gfx_set_colour(int colour) { state.colour = index_of(colour); }

// The fill of rectangles and flood fills; every style fills solid.
void gfx_set_fill(int /*style*/, int colour) { gfx_plane::fill_colour = index_of(colour); }

// Filled rectangle in the fill colour, both corners included, clipped.
void gfx_fill_rect(int left, int top, int right, int bottom) {
  fill_box(left, top, right, bottom, gfx_plane::fill_colour);
}

// One-pixel outline on the rectangle's four lines, in the drawing colour.
void gfx_rect(int left, int top, int right, int bottom) {
  const uint8_t c = state.colour;
  fill_box(left, top, right, top, c);
  fill_box(left, bottom, right, bottom, c);
  fill_box(left, top, left, bottom, c);
  fill_box(right, top, right, bottom, c);
}

// One-pixel Bresenham line, both ends included, in the drawing colour.
void gfx_line(int x1, int y1, int x2, int y2) {
  // A line wholly beside the surface draws nothing; skip walking it.
  if ((x1 < 0 && x2 < 0) || (y1 < 0 && y2 < 0) || (x1 >= GFX_WIDTH && x2 >= GFX_WIDTH) ||
      (y1 >= GFX_HEIGHT && y2 >= GFX_HEIGHT)) {
    return;
  }
  const uint8_t c = state.colour;
  const int dx = x2 > x1 ? x2 - x1 : x1 - x2;
  const int dy = y2 > y1 ? y1 - y2 : y2 - y1;  // negative
  const int sx = x1 < x2 ? 1 : -1;
  const int sy = y1 < y2 ? 1 : -1;
  int err = dx + dy;
  int x = x1, y = y1;
  for (;;) {
    put(x, y, c);
    if (x == x2 && y == y2) break;
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
}

// Midpoint circle outline round (x, y), round in pixels; radius 0 is one pixel.
void gfx_circle(int x, int y, int radius) {
  if (radius < 0) return;
  const uint8_t c = state.colour;
  int px = radius, py = 0, d = 1 - radius;
  while (px >= py) {
    put(x + px, y + py, c);
    put(x - px, y + py, c);
    put(x + px, y - py, c);
    put(x - px, y - py, c);
    put(x + py, y + px, c);
    put(x - py, y + px, c);
    put(x + py, y - px, c);
    put(x - py, y - px, c);
    ++py;
    if (d < 0) {
      d += 2 * py + 1;
    } else {
      --px;
      d += 2 * (py - px) + 1;
    }
  }
}

// The index last drawn at (x, y), whatever the palette; 0 off the surface.
int gfx_get_pixel(int x, int y) {
  if (static_cast<unsigned>(x) >= static_cast<unsigned>(GFX_WIDTH) ||
      static_cast<unsigned>(y) >= static_cast<unsigned>(GFX_HEIGHT)) {
    return 0;
  }
  return row(y)[x];
}

// Entry `index` shows colour `colour` of the table from now on.
void gfx_set_palette(int index, int colour) {
  if (index < 0 || index > 15) return;
  state.palette[index] = index_of(colour);
}

// Character cells of 8 mx/dx by 16 my/dy pixels; a zero divisor is ignored.
void gfx_text_scale(int mul_x, int div_x, int mul_y, int div_y) {
  if (mul_x <= 0 || div_x <= 0 || mul_y <= 0 || div_y <= 0) return;
  state.mul_x = mul_x;
  state.div_x = div_x;
  state.mul_y = mul_y;
  state.div_y = div_y;
}

// Where gfx_text puts its box: horizontal 0 left, 1 centre, 2 right of x;
// vertical 0 bottom, 1 centre, 2 top at y.
void gfx_text_justify(int horizontal, int vertical) {
  if (horizontal >= 0 && horizontal <= 2) state.justify_h = horizontal;
  if (vertical >= 0 && vertical <= 2) state.justify_v = vertical;
}

// Bitmap text in the drawing colour; a character not wholly on the surface
// is left out, the others are drawn.
void gfx_text(int x, int y, const char* text) {
  if (text == nullptr) return;
  // Cell size formed in 32 bits.
  const int w = 8 * state.mul_x / state.div_x;
  const int h = 16 * state.mul_y / state.div_y;
  if (w <= 0 || h <= 0) return;
  const int n = static_cast<int>(std::strlen(text));
  const int box = w * n;
  int left = x;
  if (state.justify_h == GFX_CENTRE_TEXT) left = x - (box / 2 - 1);
  if (state.justify_h == GFX_RIGHT_TEXT) left = x - (box - 1);
  int top = y;
  if (state.justify_v == 1) top = y - h / 2;
  if (state.justify_v == GFX_BOTTOM_TEXT) top = y - (h - 1);
  if (top < 0 || top + h > GFX_HEIGHT) return;
  for (int i = 0; i < n; ++i) {
    const int cell = left + i * w;
    if (cell < 0 || cell + w > GFX_WIDTH) continue;
    const uint8_t* glyph = font_8x16(static_cast<uint8_t>(text[i]));
    if (glyph != nullptr) draw_glyph(glyph, cell, top, w, h, state.colour);
  }
}

// The text of a graphics error code; no driver or font file is ever named.
const char* gfx_error_text(int code) {
  switch (code) {
    case 0:
      return "No error";
    case -1:
      return "(BGI) graphics not installed";
    case -2:
      return "Graphics hardware not detected";
    case -3:
      return "Device driver file not found ()";
    case -4:
      return "Invalid device driver file ()";
    case -5:
      return "Not enough memory to load driver";
    case -6:
      return "Out of memory in scan fill";
    case -7:
      return "Out of memory in flood fill";
    case -8:
      return "Font file not found ()";
    case -9:
      return "Not enough memory to load font";
    case -10:
      return "Invalid graphics mode for selected driver";
    case -11:
      return "Graphics error";
    case -12:
      return "Graphics I/O error";
    case -13:
      return "Invalid font file ()";
    case -14:
      return "Invalid font number";
    case -16:
      return "Invalid Printer Initialize";
    case -17:
      return "Printer Module Not Linked";
    case -18:
      return "Invalid File Version Number";
    default:
      return "Graphics error";
  }
}

// The plane itself, row by row.
const uint8_t* gfx_pixels() { return row(0); }

// The table colour that palette entry `index` shows.
int gfx_palette_colour(int index) {
  if (index < 0 || index > 15) return 0;
  return state.palette[index];
}

// Table colour as 0xRRGGBB, each level v scaled to v * 17.
uint32_t gfx_table_rgb(int colour) {
  if (colour < 0 || colour > 15) return 0;
  const uint8_t* t = TABLE[colour];
  return static_cast<uint32_t>(t[0] * 17) << 16 | static_cast<uint32_t>(t[1] * 17) << 8 |
         static_cast<uint32_t>(t[2] * 17);
}

// Power-on: closed, pixels 0, default palette and settings.
void gfx_reset() {
  state = GfxState{};
  gfx_plane::fill_colour = 15;
  gfx_clear();
}
