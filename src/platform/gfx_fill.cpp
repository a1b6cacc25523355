// The flood fill of the graphics plane: the hot path of every capture.
//
// A span fill: each maximal run of fillable pixels in a row is found with
// 16-byte scans, painted in the fill colour at once, and hands its rows above
// and below on as segments to look at. What this fill has painted is kept in
// one bit per pixel beside the plane, not in the pixels: a pixel stops the
// fill when it is of the border index, or when it holds the fill colour and
// its bit says this fill painted it. So a region that already holds the fill
// colour somewhere is still bounded only by the border index, and every
// pixel is written once.
#include <cstring>

#include "platform/gfx.h"
#include "platform/gfx_plane.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using gfx_plane::row;

namespace {

constexpr int LAST = GFX_WIDTH - 1;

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

// Pixels painted by the running fill: column x of row y is bit x + 64 of
// painted[y], read as one long bit string. The slack words on either side
// let a 64-column look start anywhere from column -63 to column 640, just
// past the row. A row's bits hold only while its stamp is the number of the
// running fill; a row the fill has not painted yet is "fresh", and its bits
// are cleared when it is first painted, so no fill has to clear them all.
constexpr int PAINTED_WORDS = 14;  // 13 needed, 14 for 16-byte stores
alignas(16) uint64_t painted[GFX_HEIGHT][PAINTED_WORDS];
uint32_t row_stamp[GFX_HEIGHT];
uint32_t fill_number = 0;

// The painted bits of columns x..x+63 of a row, bit k for column x + k (for
// the 16-pixel scans; a processor without SSE2 looks at one pixel at a time).
[[maybe_unused]] inline uint64_t painted_bits(const uint64_t* p, int x) {
  const int b = x + 64;
  const int w = b >> 6, s = b & 63;
  // Two steps for the high word, so that s == 0 shifts by 64 nowhere.
  return (p[w] >> s) | ((p[w + 1] << 1) << (63 - s));
}

// Whether column x of a row was painted by the running fill.
inline bool painted_at(const uint64_t* p, int x) {
  const int b = x + 64;
  return ((p[b >> 6] >> (b & 63)) & 1u) != 0;
}

// Clears the painted bits of one row: a few stores, not a call, since a
// maze walks into a new row at every step of its first corridor.
inline void clear_words(uint64_t* p) {
#if defined(__SSE2__)
  for (int w = 0; w < PAINTED_WORDS; w += 2) {
    _mm_store_si128(reinterpret_cast<__m128i*>(p + w), _mm_setzero_si128());
  }
#else
  std::memset(p, 0, sizeof painted[0]);
#endif
}

// Notes columns start..end of row y as painted.
inline void note_painted(int y, int start, int end) {
  uint64_t* p = painted[y];
  if (row_stamp[y] != fill_number) {
    row_stamp[y] = fill_number;
    clear_words(p);
  }
  const int b0 = start + 64, b1 = end + 64;
  const int w0 = b0 >> 6, w1 = b1 >> 6;
  const uint64_t lo = ~0ull << (b0 & 63);
  const uint64_t hi = ~0ull >> (63 - (b1 & 63));
  if (w0 == w1) {
    p[w0] |= lo & hi;
    return;
  }
  p[w0] |= lo;
  for (int w = w0 + 1; w < w1; ++w) p[w] = ~0ull;
  p[w1] |= hi;
}

// The row being looked at: its pixels, its painted bits, and whether the
// running fill has painted nothing in it yet. A row stays what it was for
// the whole of one segment's look: a segment paints only columns it has
// looked at already.
struct Row {
  uint8_t* px;
  const uint64_t* painted;
  bool fresh;
};

inline Row row_at(int y) { return {row(y), painted[y], row_stamp[y] != fill_number}; }

// Whether column x stops the fill: the border, or painted by this fill.
inline bool stops(const Row& r, int x, uint8_t border, uint8_t colour) {
  const uint8_t p = r.px[x];
  return p == border || (p == colour && !r.fresh && painted_at(r.painted, x));
}

#if defined(__SSE2__)

struct Keys {
  __m128i border, colour;
  uint8_t b, c;
};
inline Keys make_keys(uint8_t b, uint8_t c) {
  return {_mm_set1_epi8(static_cast<char>(b)), _mm_set1_epi8(static_cast<char>(c)), b, c};
}

inline unsigned bits_of(__m128i v) { return static_cast<unsigned>(_mm_movemask_epi8(v)); }

// Bit k set where column x + k stops the fill, for 16 columns. The painted
// bits are looked up only where a pixel holds the fill colour.
inline unsigned stop_bits(const Row& r, int x, const Keys& k) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r.px + x));
  const unsigned on_border = bits_of(_mm_cmpeq_epi8(v, k.border));
  const unsigned of_colour = bits_of(_mm_cmpeq_epi8(v, k.colour));
  if (r.fresh || (of_colour & ~on_border) == 0) return on_border;
  return on_border | (of_colour & static_cast<unsigned>(painted_bits(r.painted, x)) & 0xFFFFu);
}

inline uint64_t bits_of(__m128i m0, __m128i m1, __m128i m2, __m128i m3) {
  return bits_of(m0) | static_cast<uint64_t>(bits_of(m1)) << 16 |
         static_cast<uint64_t>(bits_of(m2)) << 32 | static_cast<uint64_t>(bits_of(m3)) << 48;
}

// The same for 64 columns. In a fresh row only the border stops the fill;
// elsewhere the open field, holding neither the border nor the fill colour,
// answers after one test.
inline uint64_t stop_bits_64(const Row& r, int x, const Keys& k) {
  const __m128i* p = reinterpret_cast<const __m128i*>(r.px + x);
  const __m128i v0 = _mm_loadu_si128(p), v1 = _mm_loadu_si128(p + 1);
  const __m128i v2 = _mm_loadu_si128(p + 2), v3 = _mm_loadu_si128(p + 3);
  if (r.fresh) {
    const __m128i b0 = _mm_cmpeq_epi8(v0, k.border), b1 = _mm_cmpeq_epi8(v1, k.border);
    const __m128i b2 = _mm_cmpeq_epi8(v2, k.border), b3 = _mm_cmpeq_epi8(v3, k.border);
    if (bits_of(_mm_or_si128(_mm_or_si128(b0, b1), _mm_or_si128(b2, b3))) == 0) return 0;
    return bits_of(b0, b1, b2, b3);
  }
  const __m128i b0 = _mm_cmpeq_epi8(v0, k.border), b1 = _mm_cmpeq_epi8(v1, k.border);
  const __m128i b2 = _mm_cmpeq_epi8(v2, k.border), b3 = _mm_cmpeq_epi8(v3, k.border);
  const __m128i c0 = _mm_cmpeq_epi8(v0, k.colour), c1 = _mm_cmpeq_epi8(v1, k.colour);
  const __m128i c2 = _mm_cmpeq_epi8(v2, k.colour), c3 = _mm_cmpeq_epi8(v3, k.colour);
  const __m128i any_colour = _mm_or_si128(_mm_or_si128(c0, c1), _mm_or_si128(c2, c3));
  const __m128i any_border = _mm_or_si128(_mm_or_si128(b0, b1), _mm_or_si128(b2, b3));
  if (bits_of(_mm_or_si128(any_colour, any_border)) == 0) return 0;
  const uint64_t on_border = bits_of(b0, b1, b2, b3);
  if (bits_of(any_colour) == 0) return on_border;
  return on_border | (bits_of(c0, c1, c2, c3) & painted_bits(r.painted, x));
}

// Columns x..x+63 of a row in colour c.
inline void paint_block(uint8_t* px, int x, const Keys& k) {
  __m128i* p = reinterpret_cast<__m128i*>(px + x);
  _mm_storeu_si128(p, k.colour);
  _mm_storeu_si128(p + 1, k.colour);
  _mm_storeu_si128(p + 2, k.colour);
  _mm_storeu_si128(p + 3, k.colour);
}

// Columns start..end of a row in colour c; narrow runs (a maze's corridors)
// take a few overlapping stores instead of a call.
inline void paint(uint8_t* px, int start, int end, const Keys& k) {
  uint8_t* p = px + start;
  const int n = end - start + 1;
  if (n >= 16) {
    for (int i = 0; i + 16 < n; i += 16)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), k.colour);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + n - 16), k.colour);
  } else if (n >= 8) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), k.colour);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p + n - 8), k.colour);
  } else if (n >= 4) {
    const uint32_t m = 0x01010101u * k.c;
    std::memcpy(p, &m, 4);
    std::memcpy(p + n - 4, &m, 4);
  } else {
    p[0] = k.c;
    p[n - 1] = k.c;
    p[n / 2] = k.c;
  }
}

#else  // portable fallback

struct Keys {
  uint8_t b, c;
};
inline Keys make_keys(uint8_t b, uint8_t c) { return {b, c}; }

inline unsigned stop_bits(const Row& r, int x, const Keys& k) {
  unsigned m = 0;
  for (int i = 0; i < 16; ++i) m |= static_cast<unsigned>(stops(r, x + i, k.b, k.c)) << i;
  return m;
}

inline uint64_t stop_bits_64(const Row& r, int x, const Keys& k) {
  uint64_t m = 0;
  for (int i = 0; i < 64; ++i) m |= static_cast<uint64_t>(stops(r, x + i, k.b, k.c)) << i;
  return m;
}

inline void paint_block(uint8_t* px, int x, const Keys& k) { std::memset(px + x, k.c, 64); }

inline void paint(uint8_t* px, int start, int end, const Keys& k) {
  std::memset(px + start, k.c, static_cast<size_t>(end - start + 1));
}

#endif

// Paints from column x rightwards up to the first column that stops the
// fill or the end of the row, and gives the last column painted (x - 1 when
// x itself stops). x is at most one past the last column.
inline int paint_right(const Row& r, int x, const Keys& k) {
  for (int i = x;; i += 64) {
    uint64_t m = stop_bits_64(r, i, k);
    // Columns past the end of the row stop the fill.
    if (i + 64 > GFX_WIDTH) m |= ~0ull << (GFX_WIDTH - i);
    if (m == 0) {
      paint_block(r.px, i, k);
      continue;
    }
    const int end = i + __builtin_ctzll(m) - 1;
    if (end >= i) paint(r.px, i, end, k);
    return end;
  }
}

// Paints from column x leftwards down to the first column that stops the
// fill or the start of the row, and gives the first column painted (x + 1
// when x itself stops). x is a column of the row.
inline int paint_left(const Row& r, int x, const Keys& k) {
  for (int i = x; i >= 0; i -= 64) {
    uint64_t m = stop_bits_64(r, i - 63, k);
    // Columns before the start of the row stop the fill.
    if (i < 63) m |= (1ull << (63 - i)) - 1;
    if (m == 0) {
      paint_block(r.px, i - 63, k);
      continue;
    }
    const int start = i + 1 - __builtin_clzll(m);
    if (start <= i) paint(r.px, start, i, k);
    return start;
  }
  return 0;
}

// The first open column from base on, given the stop bits m of the 64
// columns from base; base and m move on with the search. A column past
// limit when there is none up to limit.
inline int first_open(const Row& r, int& base, uint64_t& m, int limit, const Keys& k) {
  for (;;) {
    if (~m != 0) return base + __builtin_ctzll(~m);
    if (base + 64 > limit) return limit + 1;
    base += 64;
    m = stop_bits_64(r, base, k);
  }
}

}  // namespace

// 4-connected flood fill in the fill colour over every pixel not of `border`;
// a seed off the surface or on the border fills nothing.
void gfx_flood_fill(int x, int y, int border) {
  if (x < 0 || x >= GFX_WIDTH || y < 0 || y >= GFX_HEIGHT) return;
  const uint8_t b = static_cast<uint8_t>(border & 15);
  if (row(y)[x] == b) return;
  const Keys k = make_keys(b, gfx_plane::fill_colour);
  // A new number makes every row fresh; after four thousand million fills
  // the numbering starts again from stamps all cleared.
  if (++fill_number == 0) {
    std::memset(row_stamp, 0, sizeof row_stamp);
    fill_number = 1;
  }
  int top = 0;
  auto push = [&](int sy, int xl, int xr, int dy) {
    stack[top++] = {static_cast<int16_t>(sy), static_cast<int16_t>(xl), static_cast<int16_t>(xr),
                    static_cast<int16_t>(dy)};
  };

  // The seed's own run goes both ways.
  {
    const Row r = row_at(y);
    const int start = paint_left(r, x, k);
    const int end = paint_right(r, x + 1, k);
    note_painted(y, start, end);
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
    const Row r = row_at(sy);

    // A corridor: the row holds exactly the run of the row it came from,
    // walled on both sides. Then where the next row's segment lies does not
    // wait for the scan, which only confirms it.
    const int n = xr - xl + 1;
    if (n <= 14) {
      unsigned m = stop_bits(r, xl - 1, k);
      // Off the surface on either side counts as a wall.
      m |= static_cast<unsigned>(xl == 0) | (static_cast<unsigned>(xr == LAST) << (n + 1));
      if ((m & ((1u << (n + 2)) - 1)) == (1u | (1u << (n + 1)))) {
        paint(r.px, xl, xr, k);
        note_painted(sy, xl, xr);
        const int ahead = sy + dy;
        if (ahead >= 0 && ahead < GFX_HEIGHT) {
          in_hand = true;
          sy = ahead;
        }
        continue;
      }
    }

    // m: stop bits of the 64 columns from base.
    int base = xl;
    uint64_t m = stop_bits_64(r, base, k);
    int at = first_open(r, base, m, xr, k);
    if (at > xr) continue;
    int start = at;
    if (at == xl && xl > 0 && !stops(r, xl - 1, k.b, k.c)) start = paint_left(r, xl - 1, k);
    const int this_row = sy, seg_xl = xl, seg_xr = xr, seg_dy = dy;
    const int ahead = this_row + seg_dy, behind = this_row - seg_dy;
    for (;;) {
      const uint64_t rest = m >> (at - base);
      int end;
      if (rest != 0 && at + __builtin_ctzll(rest) - 1 <= LAST) {
        end = at + __builtin_ctzll(rest) - 1;
        paint(r.px, at, end, k);
      } else {
        end = paint_right(r, at, k);
      }
      note_painted(this_row, start, end);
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
      // Column xl - 1 of the row behind stops the fill or is painted already,
      // and so is column xr + 1: only what lies past them is new.
      if (start <= seg_xl - 2) push(behind, start, seg_xl - 2, -seg_dy);
      if (end >= seg_xr + 2) push(behind, seg_xr + 2, end, -seg_dy);
      if (end + 2 > seg_xr) break;
      base = end + 2;
      m = stop_bits_64(r, base, k);
      at = first_open(r, base, m, seg_xr, k);
      if (at > seg_xr) break;
      start = at;
    }
  }
}
