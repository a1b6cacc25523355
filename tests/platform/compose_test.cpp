/*
 * Checks the picture that compose_frame builds from the graphics pixels, the palette, the console
 * text and the cursor. The Compose tests draw with gfx_ and con_ calls, compose into a buffer of
 * 32-bit pixels and compare single pixels. The Font tests read the glyph tables directly, and the
 * Compose tests then use those glyphs to work out which pixels text must cover. Graphics and
 * console are global state, so the fixture resets them around each test. The cell at column c, row
 * r starts at pixel (8 * (c - 1), 16 * (r - 1)).
 */
#include "platform/compose.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/font.h"
#include "platform/gfx.h"
#include "platform/machine.h"

namespace {

// The text colours 7 and 2 at full intensity, as 0xRRGGBB. Graphics colours are looked up through
// gfx_table_rgb instead.
constexpr uint32_t WHITE = 0xFFFFFF;
constexpr uint32_t GREEN = 0x00FF00;

class Compose : public ::testing::Test {
 protected:
  void SetUp() override {
    machine_reset();
    gfx_open();  // also hides the cursor, as the game finds it
    // The filler is neither black nor one of the text colours, so a pixel that composing leaves
    // unwritten cannot pass for a drawn one.
    frame.assign(GFX_WIDTH * GFX_HEIGHT, 0xDEADBEEF);
  }
  void TearDown() override { machine_reset(); }

  uint32_t at(int x, int y) const { return frame[y * GFX_WIDTH + x]; }
  void compose() { compose_frame(frame.data()); }

  std::vector<uint32_t> frame;
};

// Two lookups: the palette turns the index into a colour number, and the table turns that into
// RGB. It uses the palette of the moment, so call it after any palette change.
uint32_t shown(int index) { return gfx_table_rgb(gfx_palette_colour(index)); }

void fill(int colour) {
  gfx_set_fill(1, colour);
  // The far corner belongs to the rectangle, hence the - 1.
  gfx_fill_rect(0, 0, GFX_WIDTH - 1, GFX_HEIGHT - 1);
}

// A half-width glyph has one byte per pixel row, with the leftmost pixel in the top bit.
bool half_bit(const uint8_t* glyph, int x, int y) { return glyph[y] >> (7 - x) & 1; }
// A full-width glyph has two bytes per row, left half first. Pixel (10, 3) is in byte 2 * 3 + 1 =
// 7, at bit 7 - 2 = 5.
bool full_bit(const uint8_t* glyph, int x, int y) {
  return glyph[2 * y + x / 8] >> (7 - x % 8) & 1;
}

// The number of set pixels of a glyph of `bytes` bytes.
int set_pixels(const uint8_t* glyph, int bytes) {
  int count = 0;
  for (int i = 0; i < bytes; ++i) count += __builtin_popcount(glyph[i]);
  return count;
}

TEST(Font, EveryHalfWidthCellOfAsciiAndKatakanaHasAGlyph) {
  ASSERT_NE(font_8x16(' '), nullptr);
  // The space has a glyph without set pixels, which is not the same as the null that codes without
  // a glyph return.
  EXPECT_EQ(set_pixels(font_8x16(' '), 16), 0);
  for (int code = 0x21; code <= 0xDF; ++code) {
    const uint8_t* glyph = font_8x16(static_cast<uint8_t>(code));
    if (code >= 0x7F && code <= 0xA0) {
      EXPECT_EQ(glyph, nullptr) << std::hex << code;
    } else {
      ASSERT_NE(glyph, nullptr) << std::hex << code;
      EXPECT_GT(set_pixels(glyph, 16), 0) << std::hex << code;
    }
  }
  EXPECT_EQ(font_8x16(0xFF), nullptr);  // the panic screen's end-of-file byte shows nothing
}

struct FullWidthCase {
  const char* what;
  int row, cell;
  bool drawn;  // a glyph with set pixels; false: no glyph at all
};

TEST(Font, FullWidthGlyphsStandAtTheirJisRowAndCell) {
  const FullWidthCase cases[] = {
      {"、 after the full-width space", 1, 2, true},
      {"hiragana あ", 4, 2, true},
      {"ん, the last hiragana", 4, 83, true},
      {"nothing after ん", 4, 84, false},
      {"katakana ア", 5, 2, true},
      {"box-drawing ─", 8, 1, true},
      {"the ruled-line piece", 12, 4, true},
      {"nothing beside the ruled-line piece", 12, 3, false},
      {"亜, the first kanji", 16, 1, true},
      {"名", 44, 30, true},
      {"熙, the last kanji", 84, 6, true},
      {"nothing after 熙", 84, 7, false},
      {"outside the table", 95, 1, false},
  };
  for (const FullWidthCase& c : cases) {
    SCOPED_TRACE(c.what);
    const uint8_t* glyph = font_16x16(c.row, c.cell);
    if (!c.drawn) {
      EXPECT_EQ(glyph, nullptr);
      continue;
    }
    ASSERT_NE(glyph, nullptr);
    EXPECT_GT(set_pixels(glyph, 32), 0);
  }
  ASSERT_NE(font_16x16(1, 1), nullptr);
  EXPECT_EQ(set_pixels(font_16x16(1, 1), 32), 0);  // the full-width space
}

// The bands of consecutive pixel rows with set pixels in a full-width glyph.
int horizontal_bands(const uint8_t* glyph) {
  int bands = 0;
  bool previous = false;
  for (int y = 0; y < 16; ++y) {
    const bool set = glyph[2 * y] != 0 || glyph[2 * y + 1] != 0;
    // Counts only the step from an empty row to a set one, so a thick stroke is one band. Set rows
    // 3, 4 and 10 give 2.
    bands += set && !previous;
    previous = set;
  }
  return bands;
}

TEST(Font, OneTwoThreeShowTheirStrokes) {
  // Shapes anyone can count tell whether a glyph sits at its own place.
  const struct {
    const char* what;
    int row, cell, bands;
  } cases[] = {{"一", 16, 76, 1}, {"三", 27, 16, 3}, {"二", 38, 83, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const uint8_t* glyph = font_16x16(c.row, c.cell);
    ASSERT_NE(glyph, nullptr);
    EXPECT_EQ(horizontal_bands(glyph), c.bands);
  }
  const uint8_t* bar = font_16x16(8, 2);  // │
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(horizontal_bands(bar), 1);
  // One band with 16 set pixels fits a bar one pixel wide over the full height.
  EXPECT_EQ(set_pixels(bar, 32), 16);
}

TEST(Font, NeighbouringKanjiHaveTheirOwnGlyphs) {
  // Across the row's 32-cell words, each cell takes its own glyph, not its
  // neighbour's.
  for (int cell = 2; cell <= 94; ++cell) {
    const uint8_t* left = font_16x16(16, cell - 1);
    const uint8_t* right = font_16x16(16, cell);
    ASSERT_NE(left, nullptr) << cell;
    ASSERT_NE(right, nullptr) << cell;
    EXPECT_NE(std::memcmp(left, right, 32), 0) << cell;
  }
}

TEST_F(Compose, GraphicsShowThroughTheCurrentPalette) {
  fill(2);
  gfx_set_fill(1, 12);
  gfx_fill_rect(100, 100, 101, 101);
  compose();
  EXPECT_EQ(at(0, 0), gfx_table_rgb(2));
  EXPECT_EQ(at(100, 100), gfx_table_rgb(12));
  // Only the palette changes between the two compositions, so the second picture must differ
  // without anything being redrawn.
  gfx_set_palette(2, 0);  // the dialogs hide the field this way
  gfx_set_palette(12, 15);
  compose();
  EXPECT_EQ(at(0, 0), 0u);
  EXPECT_EQ(at(101, 101), gfx_table_rgb(15));
  EXPECT_EQ(gfx_get_pixel(101, 101), 12);
}

TEST_F(Compose, EveryMethodOfTheGraphicsPassGivesThePlainResult) {
  // All sixteen indices side by side in every stretch of 32 pixels, under a
  // scrambled palette.
  for (int x = 0; x < GFX_WIDTH; ++x) {
    // 5 is odd, so sixteen neighbouring pixels from a multiple of 16 take sixteen different
    // indices: 0, 5, 10, 15 and so on. x / 16 shifts the pattern in the next block, where x = 16
    // gets 1.
    gfx_set_colour((x * 5 + x / 16) & 15);
    gfx_line(x, 0, x, GFX_HEIGHT - 1);
  }
  for (int y = 0; y < GFX_HEIGHT; y += 3) {
    gfx_set_colour(y & 15);
    gfx_line(y, y, GFX_WIDTH - 1, y);
  }
  // 7 is odd too, so this is a permutation: 0 goes to 3, 1 to 10, 2 to 1. No two indices share an
  // entry that could hide a mix-up.
  for (int i = 0; i < 16; ++i) gfx_set_palette(i, (i * 7 + 3) & 15);
  std::vector<uint32_t> plain(GFX_WIDTH * GFX_HEIGHT);
  for (int i = 0; i < GFX_WIDTH * GFX_HEIGHT; ++i) plain[i] = shown(gfx_pixels()[i]);
  int methods_run = 0;
  for (int method = 0; method <= 3; ++method) {
    std::vector<uint32_t> out(GFX_WIDTH * GFX_HEIGHT, 0xDEADBEEF);
    // False means that this method did not run here, so its buffer is not compared.
    if (!compose_graphics_by(method, out.data())) continue;
    ++methods_run;
    EXPECT_EQ(out, plain) << "method " << method;
  }
  EXPECT_GE(methods_run, 2);  // the plain loop and at least the pair table
  compose();
  EXPECT_EQ(frame, plain);  // no text, no cursor: the graphics alone
}

TEST_F(Compose, GlyphPixelsCoverTheGraphicsAndGapsShowThem) {
  fill(1);
  con_goto(3, 2);
  con_print("\x1b[32mA\x1b[0m");
  compose();
  const uint8_t* glyph = font_8x16('A');
  ASSERT_NE(glyph, nullptr);
  int set = 0;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 8; ++x) {
      const bool on = half_bit(glyph, x, y);
      set += on;
      EXPECT_EQ(at(16 + x, 16 + y), on ? GREEN : shown(1)) << x << "," << y;
    }
  }
  // Guards against an empty glyph, with which the comparison above would pass without any text
  // drawn.
  EXPECT_GT(set, 10);
  EXPECT_EQ(at(24, 20), shown(1));  // the blank cell beside it
}

TEST_F(Compose, BlackTextDrawsBlackPixels) {
  fill(15);
  con_text_colour(0);
  con_print_colour("#");
  compose();
  const uint8_t* glyph = font_8x16('#');
  // Counts pixels that are set in the glyph and black in the frame. The field is filled with 15,
  // so black text must really be painted rather than treated as see-through.
  int black = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 8; ++x) black += half_bit(glyph, x, y) && at(x, y) == 0u;
  EXPECT_GT(black, 10);
  EXPECT_EQ(at(0, 0), shown(15));
}

TEST_F(Compose, ConsoleColoursAreFullIntensity) {
  // Bit 0 of the colour is blue, bit 1 green and bit 2 red, so 6 is red and green together:
  // yellow.
  const uint32_t expected[8] = {0x000000, 0x0000FF, 0x00FF00, 0x00FFFF,
                                0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};
  fill(8);
  for (int c = 0; c < 8; ++c) {
    con_goto(1 + c, 1);
    con_text_colour(c + 8);  // 8..15 as 0..7
    // The first byte takes no column either, so the H lands on column 1 + c, where the check below
    // looks for it.
    con_print_colour(
        "\x7f"
        "H");  // the first byte prints nothing
  }
  compose();
  const uint8_t* glyph = font_8x16('H');
  int x0 = 0;
  int y0 = 0;
  // Finds the first set pixel of the H, row by row. It needs a glyph with at least one, as the
  // Font test demands.
  while (!half_bit(glyph, x0, y0))
    if (++x0 == 8) x0 = 0, ++y0;
  for (int c = 0; c < 8; ++c) EXPECT_EQ(at(8 * c + x0, y0), expected[c]) << c;
}

TEST_F(Compose, AWideCharacterDrawsItsGlyphAcrossTwoCells) {
  con_goto(5, 3);
  // Lead 0x96 covers rows 43 and 44, and a second byte from 0x9F up means the later one. The cell
  // is 0xBC - 0x9E = 30.
  con_print("\x96\xBC");  // 名, JIS row 44, cell 30
  compose();
  const uint8_t* glyph = font_16x16(44, 30);
  ASSERT_NE(glyph, nullptr);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      ASSERT_EQ(at(32 + x, 32 + y), full_bit(glyph, x, y) ? WHITE : 0u) << x << "," << y;
}

// The row of a glyph with the most set pixels.
int fullest_row(const uint32_t* frame, int left, int width, int top) {
  // The first of equally full rows wins, and a cell without white pixels gives row 0.
  int best = 0;
  int best_count = -1;
  for (int y = 0; y < 16; ++y) {
    int count = 0;
    for (int x = 0; x < width; ++x) count += frame[(top + y) * GFX_WIDTH + left + x] == WHITE;
    if (count > best_count) best = y, best_count = count;
  }
  return best;
}

TEST_F(Compose, TwentyRuledLinePiecesDrawOneUnbrokenLine) {
  con_goto(20, 20);
  for (int i = 0; i < 20; ++i) con_print("\x86\xA2");
  compose();
  // Column 20 starts at pixel 19 * 8 = 152, and 20 pieces of 16 pixels end just before 472. The
  // pixels on either side must stay black.
  const int y = 19 * 16 + fullest_row(frame.data(), 152, 320, 19 * 16);
  for (int x = 152; x < 472; ++x) ASSERT_EQ(at(x, y), WHITE) << x;
  EXPECT_EQ(at(151, y), 0u);
  EXPECT_EQ(at(472, y), 0u);
}

TEST_F(Compose, AHalfWidthRuledPieceIsAShortLine) {
  con_print("\x86\x43\x86\x43");  // JIS row 11, cell 4: one column each
  EXPECT_EQ(con_cursor_column(), 3);
  compose();
  const int y = fullest_row(frame.data(), 0, 16, 0);
  // The two pieces cover pixels 0 to 7 and 8 to 15, so a gap where they meet would show.
  for (int x = 0; x < 16; ++x) EXPECT_EQ(at(x, y), WHITE) << x;
  EXPECT_EQ(at(16, y), 0u);
}

TEST_F(Compose, TheCursorIsAWhiteUnderlineWhileShown) {
  fill(4);
  con_goto(10, 5);
  compose();
  EXPECT_EQ(at(72, 64 + 15), shown(4));  // hidden after gfx_open
  con_print("\x1b[>5l");
  compose();
  // Column 10, row 5 starts at (72, 64). The underline is the bottom two of the cell's 16 pixel
  // rows and exactly 8 pixels wide.
  for (int x = 72; x < 80; ++x) {
    EXPECT_EQ(at(x, 64 + 13), shown(4));
    EXPECT_EQ(at(x, 64 + 14), WHITE);
    EXPECT_EQ(at(x, 64 + 15), WHITE);
  }
  EXPECT_EQ(at(71, 64 + 15), shown(4));
  EXPECT_EQ(at(80, 64 + 15), shown(4));
}

}  // namespace
