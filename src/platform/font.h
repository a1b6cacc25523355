// The machine's built-in glyphs, compiled in.
//
// font_8x16: the half-width cells (ASCII and JIS X 0201 katakana), indexed
// by the single byte; each glyph is 16 rows of 8 pixels, bit 7 leftmost.
// font_16x16: full-width glyphs by JIS X 0208 row and cell (1..94 each);
// each glyph is 16 rows of two bytes, bit 7 of the first byte leftmost.
// Both return nullptr where the font has no glyph.
#pragma once
#include <cstdint>

const uint8_t* font_8x16(uint8_t code);
const uint8_t* font_16x16(int jis_row, int jis_cell);
