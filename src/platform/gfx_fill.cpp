// The flood fill of the graphics plane: the hot path of every capture.
//
// A span fill: each maximal run of fillable pixels in a row is found with
// 16-byte scans, painted at once, and hands its rows above and below on as
// segments to look at. Filled pixels are first given a mark that no colour
// index can take, so "already filled" never depends on the fill colour: a
// region that holds the fill colour somewhere is still bounded only by the
// border index. The marks become the fill colour in one pass at the end.
#include <cstring>

#include "platform/gfx.h"
#include "platform/gfx_plane.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using gfx_plane::row;

namespace {

// The mark of a pixel filled by the running fill: indices are 0..15, so the
// mark is the only value with its top bit set.
constexpr uint8_t MARK = 0x80;

// Row y between columns xl and xr lies next to a filled run of row y - dy.
struct Segment {
  int16_t y, xl, xr, dy;
};

// Runs of one row are maximal and so separated by at least one border pixel:
// at most 320 in a row. Each painted run pushes at most three segments (the
// row ahead, and the parts of the row behind that stick out past the run it
// came from), so this stack can never overflow, whatever the field.
constexpr int MAX_RUNS = (GFX_WIDTH + 1) / 2 * GFX_HEIGHT;
Segment stack[3 * MAX_RUNS + 2];

// Columns of each row that hold marks; lo > hi for a row without any.
int16_t row_lo[GFX_HEIGHT];
int16_t row_hi[GFX_HEIGHT];
bool rows_ready = false;

// Whether a pixel stops the fill: the border index, or filled already.
inline bool stops(uint8_t p, uint8_t border) { return p == border || (p & MARK) != 0; }

#if defined(__SSE2__)

// Bit k set where p[k] stops the fill: the border index or a mark.
inline unsigned stop_bits(const uint8_t* p, __m128i border) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, border), v)));
}

// First column in [x, limit] that stops the fill, or limit + 1.
inline int find_stop_right(const uint8_t* r, int x, int limit, __m128i border) {
  for (int i = x; i <= limit; i += 16) {
    const unsigned m = stop_bits(r + i, border);
    if (m != 0) {
      const int at = i + __builtin_ctz(m);
      return at <= limit ? at : limit + 1;
    }
  }
  return limit + 1;
}

// Last column in [low, x] that stops the fill, or low - 1.
inline int find_stop_left(const uint8_t* r, int x, int low, __m128i border) {
  for (int i = x; i >= low; i -= 16) {
    const unsigned m = stop_bits(r + i - 15, border);
    if (m != 0) {
      const int at = i - 15 + (31 - __builtin_clz(m));
      return at >= low ? at : low - 1;
    }
  }
  return low - 1;
}

// Marks become the fill colour in columns lo..hi of a row; the pass may run
// up to 15 columns further, where it changes nothing (no marks lie there).
inline void settle_row(uint8_t* r, int lo, int hi, uint8_t colour) {
  const __m128i mark = _mm_set1_epi8(static_cast<char>(MARK));
  const __m128i flip = _mm_set1_epi8(static_cast<char>(MARK ^ colour));
  for (int i = lo; i <= hi; i += 16) {
    __m128i* p = reinterpret_cast<__m128i*>(r + i);
    const __m128i v = _mm_loadu_si128(p);
    const __m128i is_mark = _mm_cmpeq_epi8(v, mark);
    _mm_storeu_si128(p, _mm_xor_si128(v, _mm_and_si128(is_mark, flip)));
  }
}

using Border = __m128i;
inline Border make_border(uint8_t b) { return _mm_set1_epi8(static_cast<char>(b)); }

#else  // portable fallback

using Border = uint8_t;
inline Border make_border(uint8_t b) { return b; }

inline unsigned stop_bits(const uint8_t* p, Border border) {
  unsigned m = 0;
  for (int k = 0; k < 16; ++k) m |= static_cast<unsigned>(stops(p[k], border)) << k;
  return m;
}

inline int find_stop_right(const uint8_t* r, int x, int limit, Border border) {
  int i = x;
  while (i <= limit && !stops(r[i], border)) ++i;
  return i;
}

inline int find_stop_left(const uint8_t* r, int x, int low, Border border) {
  int i = x;
  while (i >= low && !stops(r[i], border)) --i;
  return i;
}

inline void settle_row(uint8_t* r, int lo, int hi, uint8_t colour) {
  for (int i = lo; i <= hi; ++i) {
    if (r[i] == MARK) r[i] = colour;
  }
}

#endif

// The first open column from base on, given the stop bits m of the 16
// columns from base; base and m move on with the search. A column past
// limit when there is none up to limit.
inline int first_open(const uint8_t* r, int& base, unsigned& m, int limit, Border border) {
  for (;;) {
    const unsigned open = ~m & 0xFFFFu;
    if (open != 0) return base + __builtin_ctz(open);
    if (base + 16 > limit) return limit + 1;
    base += 16;
    m = stop_bits(r + base, border);
  }
}

// Marks columns start..end of a row; narrow runs (a maze's corridors) are
// written with a few overlapping stores instead of a call.
inline void mark_run(uint8_t* r, int start, int end) {
  uint8_t* p = r + start;
  const int n = end - start + 1;
  if (n >= 16) {
    std::memset(p, MARK, static_cast<size_t>(n));
  } else if (n >= 8) {
    const uint64_t m = 0x8080808080808080ull;
    std::memcpy(p, &m, 8);
    std::memcpy(p + n - 8, &m, 8);
  } else if (n >= 4) {
    const uint32_t m = 0x80808080u;
    std::memcpy(p, &m, 4);
    std::memcpy(p + n - 4, &m, 4);
  } else {
    p[0] = MARK;
    p[n - 1] = MARK;
    p[n / 2] = MARK;
  }
}

inline void note_run(int y, int start, int end) {
  if (start < row_lo[y]) row_lo[y] = static_cast<int16_t>(start);
  if (end > row_hi[y]) row_hi[y] = static_cast<int16_t>(end);
}

}  // namespace

// 4-connected flood fill in the fill colour over every pixel not of `border`;
// a seed off the surface or on the border fills nothing.
void gfx_flood_fill(int x, int y, int border) {
  if (x < 0 || x >= GFX_WIDTH || y < 0 || y >= GFX_HEIGHT) return;
  const uint8_t b = static_cast<uint8_t>(border & 15);
  if (row(y)[x] == b) return;
  if (!rows_ready) {
    for (int i = 0; i < GFX_HEIGHT; ++i) {
      row_lo[i] = GFX_WIDTH;
      row_hi[i] = -1;
    }
    rows_ready = true;
  }
  const Border bv = make_border(b);
  constexpr int LAST = GFX_WIDTH - 1;
  int y_min = y, y_max = y;
  int top = 0;
  auto push = [&](int sy, int xl, int xr, int dy) {
    stack[top++] = {static_cast<int16_t>(sy), static_cast<int16_t>(xl), static_cast<int16_t>(xr),
                    static_cast<int16_t>(dy)};
  };

  // The seed's own run goes both ways.
  {
    uint8_t* r = row(y);
    const int start = find_stop_left(r, x - 1, 0, bv) + 1;
    const int end = find_stop_right(r, x + 1, LAST, bv) - 1;
    mark_run(r, start, end);
    note_run(y, start, end);
    if (y + 1 < GFX_HEIGHT) push(y + 1, start, end, 1);
    if (y > 0) push(y - 1, start, end, -1);
  }

  // The segment in hand: the row ahead of the last run found goes on at
  // once, without a trip through the stack (a corridor is one long chain).
  int sy = 0, xl = 0, xr = 0, dy = 0;
  bool in_hand = false;
  for (;;) {
    if (!in_hand) {
      if (top == 0) break;
      const Segment s = stack[--top];
      sy = s.y;
      xl = s.xl;
      xr = s.xr;
      dy = s.dy;
    }
    in_hand = false;
    uint8_t* r = row(sy);
    // m: stop bits of the 16 columns from base.
    int base = xl;
    unsigned m = stop_bits(r + base, bv);
    int at = first_open(r, base, m, xr, bv);
    if (at > xr) continue;
    int start = at;
    if (at == xl && xl > 0 && !stops(r[xl - 1], b)) start = find_stop_left(r, xl - 2, 0, bv) + 1;
    if (sy < y_min) y_min = sy;
    if (sy > y_max) y_max = sy;
    const int seg_xl = xl, seg_xr = xr, seg_dy = dy;
    const int ahead = sy + seg_dy, behind = sy - seg_dy;
    const int this_row = sy;
    for (;;) {
      const unsigned rest = m >> (at - base);
      int end =
          rest != 0 ? at + __builtin_ctz(rest) - 1 : find_stop_right(r, base + 16, LAST, bv) - 1;
      if (end > LAST) end = LAST;
      mark_run(r, start, end);
      note_run(this_row, start, end);
      if (ahead >= 0 && ahead < GFX_HEIGHT) {
        if (!in_hand) {
          in_hand = true;
          sy = ahead;
          xl = start;
          xr = end;
          dy = seg_dy;
        } else {
          push(ahead, start, end, seg_dy);
        }
      }
      // Column xl - 1 of the row behind stops the fill or is filled already,
      // and so is column xr + 1: only what lies past them is new.
      if (start <= seg_xl - 2) push(behind, start, seg_xl - 2, -seg_dy);
      if (end >= seg_xr + 2) push(behind, seg_xr + 2, end, -seg_dy);
      if (end + 2 > seg_xr) break;
      base = end + 2;
      m = stop_bits(r + base, bv);
      at = first_open(r, base, m, seg_xr, bv);
      if (at > seg_xr) break;
      start = at;
    }
  }

  const uint8_t colour = gfx_plane::fill_colour;
  for (int i = y_min; i <= y_max; ++i) {
    if (row_lo[i] <= row_hi[i]) {
      settle_row(row(i), row_lo[i], row_hi[i], colour);
      row_lo[i] = GFX_WIDTH;
      row_hi[i] = -1;
    }
  }
}
