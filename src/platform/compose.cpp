// What the screen shows: the text plane over the graphics plane.
//
// The graphics go through the palette first, two pixels at a time through a
// 256-entry table of pixel pairs; then every cell of the text plane that is
// not blank lays the set pixels of its glyph over them in its console
// colour, and the cursor draws its underline. Glyph gaps and blank cells
// leave the graphics showing, which is how the ranking screen's bars sit
// under its rows.
#include "platform/compose.h"

#include <bit>
#include <cstring>

#include "platform/console.h"
#include "platform/font.h"
#include "platform/gfx.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#elif defined(__SSE2__)
// SSE2 on another processor, as the browser build's SIMD offers it.
#include <emmintrin.h>
#endif

namespace {

constexpr int CELL_W = 8;
constexpr int CELL_H = 16;
constexpr uint32_t CURSOR_RGB = 0xFFFFFF;

// Console colours are digital: bit 0 blue, bit 1 green, bit 2 red.
uint32_t console_rgb(int colour) {
  return (colour & 4 ? 0xFF0000u : 0u) | (colour & 2 ? 0x00FF00u : 0u) |
         (colour & 1 ? 0x0000FFu : 0u);
}

constexpr int PIXEL_COUNT = GFX_WIDTH * GFX_HEIGHT;

// The palette as it stands, one 0x00RRGGBB value per index.
void palette_rgb(uint32_t* rgb) {
  for (int i = 0; i < 16; ++i) rgb[i] = gfx_table_rgb(gfx_palette_colour(i));
}

#if defined(__x86_64__) || defined(__i386__)
// Sixteen pixels at a time: each colour channel is a 16-entry byte table,
// looked up for sixteen indices by one byte shuffle (SSSE3, taken when the
// processor has it), then the channels are interleaved into pixels.
__attribute__((target("ssse3"))) void compose_graphics_ssse3(const uint32_t* rgb,
                                                             const uint8_t* src, uint32_t* out,
                                                             int count) {
  alignas(16) uint8_t blue[16];
  alignas(16) uint8_t green[16];
  alignas(16) uint8_t red[16];
  for (int i = 0; i < 16; ++i) {
    blue[i] = static_cast<uint8_t>(rgb[i]);
    green[i] = static_cast<uint8_t>(rgb[i] >> 8);
    red[i] = static_cast<uint8_t>(rgb[i] >> 16);
  }
  const __m128i b_table = _mm_load_si128(reinterpret_cast<const __m128i*>(blue));
  const __m128i g_table = _mm_load_si128(reinterpret_cast<const __m128i*>(green));
  const __m128i r_table = _mm_load_si128(reinterpret_cast<const __m128i*>(red));
  const __m128i low_nibble = _mm_set1_epi8(0x0F);
  const __m128i zero = _mm_setzero_si128();
  for (int i = 0; i < count; i += 16) {
    const __m128i index =
        _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)), low_nibble);
    const __m128i b = _mm_shuffle_epi8(b_table, index);
    const __m128i g = _mm_shuffle_epi8(g_table, index);
    const __m128i r = _mm_shuffle_epi8(r_table, index);
    const __m128i bg_low = _mm_unpacklo_epi8(b, g);
    const __m128i bg_high = _mm_unpackhi_epi8(b, g);
    const __m128i r0_low = _mm_unpacklo_epi8(r, zero);
    const __m128i r0_high = _mm_unpackhi_epi8(r, zero);
    __m128i* dst = reinterpret_cast<__m128i*>(out + i);
    _mm_storeu_si128(dst + 0, _mm_unpacklo_epi16(bg_low, r0_low));
    _mm_storeu_si128(dst + 1, _mm_unpackhi_epi16(bg_low, r0_low));
    _mm_storeu_si128(dst + 2, _mm_unpacklo_epi16(bg_high, r0_high));
    _mm_storeu_si128(dst + 3, _mm_unpackhi_epi16(bg_high, r0_high));
  }
}
#endif

#if defined(__x86_64__) || defined(__i386__)
// The same for thirty-two pixels (AVX2, taken when the processor has it).
// The shuffles and unpacks work within each 16-byte half, so the four
// results hold pixels 0-3|16-19, 4-7|20-23, 8-11|24-27 and 12-15|28-31 and
// are put back in order by the lane permutes.
__attribute__((target("avx2"))) void compose_graphics_avx2(const uint32_t* rgb, const uint8_t* src,
                                                           uint32_t* out, int count) {
  alignas(32) uint8_t blue[32];
  alignas(32) uint8_t green[32];
  alignas(32) uint8_t red[32];
  for (int i = 0; i < 32; ++i) {
    blue[i] = static_cast<uint8_t>(rgb[i & 15]);
    green[i] = static_cast<uint8_t>(rgb[i & 15] >> 8);
    red[i] = static_cast<uint8_t>(rgb[i & 15] >> 16);
  }
  const __m256i b_table = _mm256_load_si256(reinterpret_cast<const __m256i*>(blue));
  const __m256i g_table = _mm256_load_si256(reinterpret_cast<const __m256i*>(green));
  const __m256i r_table = _mm256_load_si256(reinterpret_cast<const __m256i*>(red));
  const __m256i low_nibble = _mm256_set1_epi8(0x0F);
  const __m256i zero = _mm256_setzero_si256();
  for (int i = 0; i < count; i += 32) {
    const __m256i index =
        _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i)), low_nibble);
    const __m256i b = _mm256_shuffle_epi8(b_table, index);
    const __m256i g = _mm256_shuffle_epi8(g_table, index);
    const __m256i r = _mm256_shuffle_epi8(r_table, index);
    const __m256i bg_low = _mm256_unpacklo_epi8(b, g);
    const __m256i bg_high = _mm256_unpackhi_epi8(b, g);
    const __m256i r0_low = _mm256_unpacklo_epi8(r, zero);
    const __m256i r0_high = _mm256_unpackhi_epi8(r, zero);
    const __m256i p0 = _mm256_unpacklo_epi16(bg_low, r0_low);
    const __m256i p1 = _mm256_unpackhi_epi16(bg_low, r0_low);
    const __m256i p2 = _mm256_unpacklo_epi16(bg_high, r0_high);
    const __m256i p3 = _mm256_unpackhi_epi16(bg_high, r0_high);
    __m256i* dst = reinterpret_cast<__m256i*>(out + i);
    _mm256_storeu_si256(dst + 0, _mm256_permute2x128_si256(p0, p1, 0x20));
    _mm256_storeu_si256(dst + 1, _mm256_permute2x128_si256(p2, p3, 0x20));
    _mm256_storeu_si256(dst + 2, _mm256_permute2x128_si256(p0, p1, 0x31));
    _mm256_storeu_si256(dst + 3, _mm256_permute2x128_si256(p2, p3, 0x31));
  }
}
#endif

// Two pixels at a time through a table of pixel pairs: pair[a | b << 4]
// holds pixel a in its low half and pixel b in its high half, which is
// memory order on a little-endian machine.
void compose_graphics_pairs(const uint32_t* rgb, const uint8_t* src, uint32_t* out, int count) {
  uint64_t pair[256];
  for (int a = 0; a < 16; ++a)
    for (int b = 0; b < 16; ++b) pair[a | b << 4] = rgb[a] | static_cast<uint64_t>(rgb[b]) << 32;
  for (int i = 0; i < count; i += 8) {
    uint64_t eight;
    std::memcpy(&eight, src + i, 8);
    // Each even byte becomes its pixel with the next pixel in the high nibble.
    eight &= 0x0F0F0F0F0F0F0F0Full;
    eight |= eight >> 4;
    const uint64_t p[4] = {pair[eight & 0xFF], pair[(eight >> 16) & 0xFF],
                           pair[(eight >> 32) & 0xFF], pair[(eight >> 48) & 0xFF]};
    std::memcpy(out + i, p, sizeof p);
  }
}

// One pixel at a time, for any machine.
void compose_graphics_plain(const uint32_t* rgb, const uint8_t* src, uint32_t* out, int count) {
  for (int i = 0; i < count; ++i) out[i] = rgb[src[i] & 15];
}

using GraphicsPass = void (*)(const uint32_t* rgb, const uint8_t* src, uint32_t* out, int count);

// The graphics pass of `method` (see compose_graphics_by), or nullptr where
// this processor cannot run it.
GraphicsPass graphics_pass(int method) {
  switch (method) {
    case 0:
      return compose_graphics_plain;
    case 1:
      return std::endian::native == std::endian::little ? compose_graphics_pairs : nullptr;
#if defined(__x86_64__) || defined(__i386__)
    case 2:
      return __builtin_cpu_supports("ssse3") ? compose_graphics_ssse3 : nullptr;
    case 3:
      return __builtin_cpu_supports("avx2") ? compose_graphics_avx2 : nullptr;
#endif
    default:
      return nullptr;
  }
}

// The fastest graphics pass this processor runs.
GraphicsPass best_graphics_pass() {
  for (int method = 3; method > 0; --method)
    if (GraphicsPass pass = graphics_pass(method)) return pass;
  return compose_graphics_plain;
}

#if defined(__SSE2__)
// Four pixels of a glyph row: lanes whose bit is set in `bits` take `rgb`.
inline void blend_four(uint32_t* line, uint32_t bits, __m128i lane_bits, __m128i colour) {
  const __m128i set =
      _mm_cmpeq_epi32(_mm_and_si128(_mm_set1_epi32(static_cast<int>(bits)), lane_bits), lane_bits);
  __m128i* dst = reinterpret_cast<__m128i*>(line);
  const __m128i old = _mm_loadu_si128(dst);
  _mm_storeu_si128(dst, _mm_or_si128(_mm_and_si128(set, colour), _mm_andnot_si128(set, old)));
}
#endif

// Lays `width` (8 or 16) columns of glyph rows over the cell at (x, y);
// set bits take `rgb`, clear bits keep what is there.
void draw_glyph(uint32_t* out, int x, int y, const uint8_t* glyph, int width, uint32_t rgb) {
#if defined(__SSE2__)
  const __m128i colour = _mm_set1_epi32(static_cast<int>(rgb));
  // Bit 15 is the leftmost pixel of a 16-wide row, bit 7 of an 8-wide one.
  const __m128i lanes[4] = {_mm_setr_epi32(0x8000, 0x4000, 0x2000, 0x1000),
                            _mm_setr_epi32(0x0800, 0x0400, 0x0200, 0x0100),
                            _mm_setr_epi32(0x80, 0x40, 0x20, 0x10),
                            _mm_setr_epi32(0x08, 0x04, 0x02, 0x01)};
  const int first = width == 16 ? 0 : 2;
  for (int r = 0; r < CELL_H; ++r) {
    const uint32_t bits = width == 16 ? (glyph[2 * r] << 8 | glyph[2 * r + 1]) : glyph[r];
    if (bits == 0) continue;
    uint32_t* line = out + (y + r) * GFX_WIDTH + x;
    for (int q = first; q < 4; ++q, line += 4) blend_four(line, bits, lanes[q], colour);
  }
#else
  for (int r = 0; r < CELL_H; ++r) {
    const uint32_t bits = width == 16 ? (glyph[2 * r] << 8 | glyph[2 * r + 1]) : glyph[r];
    if (bits == 0) continue;
    uint32_t* line = out + (y + r) * GFX_WIDTH + x;
    for (int k = 0; k < width; ++k) {
      const uint32_t set = 0u - (bits >> (width - 1 - k) & 1u);
      line[k] = (line[k] & ~set) | (rgb & set);
    }
  }
#endif
}

// The JIS row and cell of a two-byte Shift-JIS code; false for the
// user-defined area beyond row 94.
bool jis_of(uint16_t code, int* row, int* cell) {
  const int lead = code >> 8;
  const int trail = code & 0xFF;
  int pair_row;
  if (lead >= 0x81 && lead <= 0x9F) {
    pair_row = (lead - 0x81) * 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    pair_row = (lead - 0xC1) * 2;
  } else {
    return false;
  }
  if (trail >= 0x40 && trail <= 0x7E) {
    *row = pair_row + 1, *cell = trail - 0x3F;
  } else if (trail >= 0x80 && trail <= 0x9E) {
    *row = pair_row + 1, *cell = trail - 0x40;
  } else if (trail >= 0x9F && trail <= 0xFC) {
    *row = pair_row + 2, *cell = trail - 0x9E;
  } else {
    return false;
  }
  return true;
}

// The glyph of a one-column two-byte character, the PC-98's half-width
// graphic set: row 9 repeats ASCII, row 10 the katakana, and row 11 holds
// half-width pieces of the ruled lines of row 12, drawn here as the full
// glyph squeezed to half its width. `scratch` holds a squeezed glyph.
const uint8_t* half_width_glyph(uint16_t code, uint8_t* scratch) {
  int row = 0;
  int cell = 0;
  if (!jis_of(code, &row, &cell)) return nullptr;
  if (row == 9) return cell <= 94 ? font_8x16(static_cast<uint8_t>(0x20 + cell)) : nullptr;
  if (row == 10) return cell <= 63 ? font_8x16(static_cast<uint8_t>(0xA0 + cell)) : nullptr;
  if (row != 11) return nullptr;
  const uint8_t* full = font_16x16(12, cell);
  if (full == nullptr) return nullptr;
  for (int r = 0; r < CELL_H; ++r) {
    const unsigned bits = full[2 * r] << 8 | full[2 * r + 1];
    uint8_t half = 0;
    for (int k = 0; k < 8; ++k)
      if (bits >> (14 - 2 * k) & 3) half |= static_cast<uint8_t>(0x80 >> k);
    scratch[r] = half;
  }
  return scratch;
}

// One row of the text plane over what is in `out`.
void compose_text_row(uint32_t* out, int row) {
  uint8_t scratch[CELL_H];
  const int y = (row - 1) * CELL_H;
  const ConCell* cells = con_row_cells(row);
  for (int column = 1; column <= CON_COLUMNS; ++column) {
    const ConCell& cell = cells[column - 1];
    if (cell.code == 0x20 || cell.part == 2) continue;
    const int x = (column - 1) * CELL_W;
    const uint32_t rgb = console_rgb(cell.colour);
    if (cell.part == 1) {
      int jis_row = 0;
      int jis_cell = 0;
      if (!jis_of(cell.code, &jis_row, &jis_cell)) continue;
      if (const uint8_t* glyph = font_16x16(jis_row, jis_cell))
        draw_glyph(out, x, y, glyph, 16, rgb);
      continue;
    }
    const uint8_t* glyph = cell.code <= 0xFF ? font_8x16(static_cast<uint8_t>(cell.code))
                                             : half_width_glyph(cell.code, scratch);
    if (glyph != nullptr) draw_glyph(out, x, y, glyph, 8, rgb);
  }
  if (con_cursor_visible() && con_cursor_row() == row) {
    const int x = (con_cursor_column() - 1) * CELL_W;
    for (int r = CELL_H - 2; r < CELL_H; ++r)
      for (int k = 0; k < CELL_W; ++k) out[(y + r) * GFX_WIDTH + x + k] = CURSOR_RGB;
  }
}

}  // namespace

bool compose_graphics_by(int method, uint32_t* out) {
  const GraphicsPass pass = graphics_pass(method);
  if (pass == nullptr) return false;
  uint32_t rgb[16];
  palette_rgb(rgb);
  pass(rgb, gfx_pixels(), out, PIXEL_COUNT);
  return true;
}

// A band of sixteen pixel rows at a time, graphics then text, so that the
// glyphs land on pixels still in the cache.
void compose_frame(uint32_t* out) {
  const GraphicsPass pass = best_graphics_pass();
  uint32_t rgb[16];
  palette_rgb(rgb);
  const uint8_t* src = gfx_pixels();
  constexpr int BAND = GFX_WIDTH * CELL_H;
  for (int row = 1; row <= CON_ROWS; ++row) {
    const int offset = (row - 1) * BAND;
    pass(rgb, src + offset, out + offset, BAND);
    compose_text_row(out, row);
  }
}
