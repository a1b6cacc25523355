// The graphics plane as the game uses it: drawing, read-back, text and the
// flood fill that every capture relies on.
#include "platform/gfx.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/font.h"
#include "platform/machine.h"

namespace {

class Gfx : public ::testing::Test {
 protected:
  void SetUp() override {
    machine_reset();
    ASSERT_EQ(gfx_open(), 0);
  }
  void TearDown() override { machine_reset(); }
};

// One pixel in colour c, through the game's own drawing operations.
void dot(int x, int y, int c) {
  gfx_set_fill(1, c);
  gfx_fill_rect(x, y, x, y);
}

// Number of pixels of index c on the whole surface.
int count_of(int c) {
  const uint8_t* p = gfx_pixels();
  int n = 0;
  for (int i = 0; i < GFX_WIDTH * GFX_HEIGHT; ++i) n += p[i] == c;
  return n;
}

std::vector<uint8_t> snapshot() {
  return std::vector<uint8_t>(gfx_pixels(), gfx_pixels() + GFX_WIDTH * GFX_HEIGHT);
}

// Coordinates of every pixel that differs between two pictures, for failure messages.
std::string first_differences(const std::vector<uint8_t>& want, const std::vector<uint8_t>& got) {
  std::string out;
  int shown = 0;
  for (int i = 0; i < GFX_WIDTH * GFX_HEIGHT && shown < 8; ++i) {
    if (want[i] != got[i]) {
      // One formatted piece at a time: gcc 12 at -O3 warns falsely on a
      // chain of std::string concatenations.
      char piece[64];
      std::snprintf(piece, sizeof piece, "(%d,%d) want %d got %d; ", i % GFX_WIDTH, i / GFX_WIDTH,
                    want[i], got[i]);
      out += piece;
      ++shown;
    }
  }
  return out;
}

// The fill rule in its plainest form: a breadth-first walk over side
// neighbours that are not the border, on a copy of the picture.
std::vector<uint8_t> reference_fill(std::vector<uint8_t> field, int x, int y, int border,
                                    int colour) {
  if (x < 0 || x >= GFX_WIDTH || y < 0 || y >= GFX_HEIGHT) return field;
  if (field[y * GFX_WIDTH + x] == border) return field;
  std::vector<bool> seen(field.size(), false);
  std::deque<int> queue{y * GFX_WIDTH + x};
  seen[y * GFX_WIDTH + x] = true;
  while (!queue.empty()) {
    const int at = queue.front();
    queue.pop_front();
    field[at] = static_cast<uint8_t>(colour);
    const int px = at % GFX_WIDTH, py = at / GFX_WIDTH;
    const int nx[4] = {px - 1, px + 1, px, px};
    const int ny[4] = {py, py, py - 1, py + 1};
    for (int k = 0; k < 4; ++k) {
      if (nx[k] < 0 || nx[k] >= GFX_WIDTH || ny[k] < 0 || ny[k] >= GFX_HEIGHT) continue;
      const int n = ny[k] * GFX_WIDTH + nx[k];
      if (seen[n] || field[n] == border) continue;
      seen[n] = true;
      queue.push_back(n);
    }
  }
  return field;
}

// Fills from (x, y) and checks the whole surface against the reference.
void expect_fill_matches_reference(int x, int y, int border, int colour) {
  const std::vector<uint8_t> want = reference_fill(snapshot(), x, y, border, colour);
  gfx_set_fill(1, colour);
  gfx_flood_fill(x, y, border);
  const std::vector<uint8_t> got = snapshot();
  EXPECT_TRUE(want == got) << "seed (" << x << "," << y << ") border " << border << " colour "
                           << colour << ": " << first_differences(want, got);
}

// --- start-up and the palette ---------------------------------------------

TEST_F(Gfx, OpeningGivesAClearSurfaceDefaultPaletteAndHidesTheConsoleCursor) {
  EXPECT_TRUE(gfx_is_open());
  EXPECT_FALSE(con_cursor_visible());
  EXPECT_EQ(count_of(0), GFX_WIDTH * GFX_HEIGHT);
  EXPECT_EQ(gfx_max_x(), 639);
  EXPECT_EQ(gfx_max_y(), 399);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(gfx_palette_colour(i), i);
  // Drawing and fill colour both start as 15.
  gfx_line(0, 0, 0, 0);
  gfx_fill_rect(5, 5, 5, 5);
  EXPECT_EQ(gfx_get_pixel(0, 0), 15);
  EXPECT_EQ(gfx_get_pixel(5, 5), 15);
  gfx_close();
  EXPECT_FALSE(gfx_is_open());
  EXPECT_TRUE(con_cursor_visible());
}

TEST_F(Gfx, ReopeningForgetsEverythingDrawnAndSet) {
  gfx_set_fill(1, 3);
  gfx_fill_rect(0, 0, 639, 399);
  gfx_set_palette(3, 9);
  gfx_set_colour(4);
  con_goto(5, 5);
  con_print("x");
  gfx_close();
  ASSERT_EQ(gfx_open(), 0);
  EXPECT_EQ(count_of(0), GFX_WIDTH * GFX_HEIGHT);
  EXPECT_EQ(gfx_palette_colour(3), 3);
  EXPECT_EQ(con_cell(5, 5).code, 0x20);
  gfx_line(1, 1, 1, 1);
  EXPECT_EQ(gfx_get_pixel(1, 1), 15);
}

TEST_F(Gfx, MachineResetClosesTheSurface) {
  gfx_set_fill(1, 7);
  gfx_fill_rect(0, 0, 9, 9);
  machine_reset();
  EXPECT_FALSE(gfx_is_open());
  EXPECT_EQ(gfx_get_pixel(3, 3), 0);
}

TEST(GfxTable, LevelsScaleToBytes) {
  struct Case {
    int colour;
    uint32_t rgb;
  };
  const Case cases[] = {{0, 0x000000},  {1, 0x0000CC}, {2, 0x00CC00}, {4, 0xCC0000},
                        {7, 0xBBBBBB},  {8, 0x444444}, {9, 0x8888FF}, {12, 0xFF8888},
                        {14, 0xFFFF88}, {15, 0xFFFFFF}};
  for (const Case& c : cases) EXPECT_EQ(gfx_table_rgb(c.colour), c.rgb) << c.colour;
}

TEST_F(Gfx, PaletteChangesWhatIsShownNotWhatIsReadBack) {
  gfx_set_fill(1, 12);
  gfx_fill_rect(10, 10, 12, 12);
  for (int i = 1; i < 16; ++i) gfx_set_palette(i, 0);
  EXPECT_EQ(gfx_palette_colour(12), 0);
  EXPECT_EQ(gfx_get_pixel(11, 11), 12);
  gfx_set_palette(12, 12);
  EXPECT_EQ(gfx_palette_colour(12), 12);
}

TEST_F(Gfx, ReadBackOffTheSurfaceIsZero) {
  gfx_set_fill(1, 9);
  gfx_fill_rect(0, 0, 639, 399);
  const int outside[][2] = {{-1, 0}, {0, -1}, {640, 0}, {0, 400}, {-100000, 5}, {5, 1 << 30}};
  for (const auto& p : outside) EXPECT_EQ(gfx_get_pixel(p[0], p[1]), 0) << p[0] << "," << p[1];
  EXPECT_EQ(gfx_get_pixel(639, 399), 9);
  EXPECT_EQ(gfx_get_pixel(0, 0), 9);
}

// --- rectangles, lines, circle --------------------------------------------

TEST_F(Gfx, FilledRectangleIncludesBothCornersAndIsClipped) {
  struct Case {
    int l, t, r, b;      // as the caller gives them
    int cl, ct, cr, cb;  // what must be filled
  };
  const Case cases[] = {
      {10, 20, 13, 22, 10, 20, 13, 22},          // corners included: 4 x 3
      {13, 22, 10, 20, 10, 20, 13, 22},          // corners swapped
      {7, 7, 7, 7, 7, 7, 7, 7},                  // one pixel
      {-5, -5, 2, 3, 0, 0, 2, 3},                // over the top-left corner
      {630, 390, 700, 450, 630, 390, 639, 399},  // over the bottom-right corner
      {-10, 100, 1000, 100, 0, 100, 639, 100},   // a whole row
  };
  for (const Case& c : cases) {
    gfx_clear();
    gfx_set_fill(1, 5);
    gfx_fill_rect(c.l, c.t, c.r, c.b);
    const int expected = (c.cr - c.cl + 1) * (c.cb - c.ct + 1);
    EXPECT_EQ(count_of(5), expected) << c.l << "," << c.t << "," << c.r << "," << c.b;
    EXPECT_EQ(gfx_get_pixel(c.cl, c.ct), 5);
    EXPECT_EQ(gfx_get_pixel(c.cr, c.cb), 5);
    EXPECT_EQ(gfx_get_pixel(c.cl, c.cb), 5);
    EXPECT_EQ(gfx_get_pixel(c.cr, c.ct), 5);
  }
  gfx_clear();
  gfx_fill_rect(-20, -20, -1, -1);
  gfx_fill_rect(640, 0, 700, 10);
  EXPECT_EQ(count_of(0), GFX_WIDTH * GFX_HEIGHT) << "wholly off the surface";
}

TEST_F(Gfx, RectangleOutlineIsOnePixelOnItsLines) {
  gfx_set_colour(12);
  gfx_set_fill(1, 3);  // the outline must not use the fill colour
  gfx_rect(10, 20, 19, 25);
  for (int y = 15; y <= 30; ++y) {
    for (int x = 5; x <= 25; ++x) {
      const bool on = (x >= 10 && x <= 19 && (y == 20 || y == 25)) ||
                      (y >= 20 && y <= 25 && (x == 10 || x == 19));
      EXPECT_EQ(gfx_get_pixel(x, y), on ? 12 : 0) << x << "," << y;
    }
  }
  EXPECT_EQ(count_of(12), 2 * 10 + 2 * 4);
  gfx_clear();
  gfx_rect(0, 0, 639, 399);  // the whole surface's edge
  EXPECT_EQ(count_of(12), 2 * 640 + 2 * 398);
}

TEST_F(Gfx, LinesIncludeBothEndsAndOnePixelPerStep) {
  struct Case {
    int x1, y1, x2, y2;
  };
  const Case cases[] = {{5, 5, 5, 5},         {0, 10, 639, 10}, {20, 0, 20, 399},
                        {10, 10, 40, 40},     {40, 10, 10, 40}, {100, 100, 130, 107},
                        {130, 107, 100, 100}, {50, 50, 53, 90}, {300, 200, 290, 150}};
  for (const Case& c : cases) {
    gfx_clear();
    gfx_set_colour(14);
    gfx_line(c.x1, c.y1, c.x2, c.y2);
    const int steps = std::max(std::abs(c.x2 - c.x1), std::abs(c.y2 - c.y1));
    EXPECT_EQ(count_of(14), steps + 1) << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2;
    EXPECT_EQ(gfx_get_pixel(c.x1, c.y1), 14);
    EXPECT_EQ(gfx_get_pixel(c.x2, c.y2), 14);
    // Every pixel lies within half a pixel of the true line.
    const double len = std::hypot(c.x2 - c.x1, c.y2 - c.y1);
    const uint8_t* p = gfx_pixels();
    for (int i = 0; i < GFX_WIDTH * GFX_HEIGHT; ++i) {
      if (p[i] != 14 || len == 0) continue;
      const int x = i % GFX_WIDTH, y = i / GFX_WIDTH;
      const double cross = (c.x2 - c.x1) * (y - c.y1) - (c.y2 - c.y1) * (x - c.x1);
      const double off = std::fabs(cross) / std::max(std::abs(c.x2 - c.x1), std::abs(c.y2 - c.y1));
      EXPECT_LE(off, 0.5 + 1e-9) << "pixel " << x << "," << y;
    }
  }
}

TEST_F(Gfx, LinesAreClippedToTheSurface) {
  gfx_set_colour(6);
  gfx_line(-10, 5, 10, 5);
  EXPECT_EQ(count_of(6), 11);
  gfx_clear();
  gfx_line(-50, -50, -1, 399);
  gfx_line(700, 0, 900, 399);
  EXPECT_EQ(count_of(6), 0);
  gfx_line(630, 395, 650, 415);
  EXPECT_EQ(count_of(6), 5);
  EXPECT_EQ(gfx_get_pixel(634, 399), 6);
}

TEST_F(Gfx, CircleIsRoundInPixels) {
  gfx_set_colour(11);
  gfx_circle(100, 100, 0);
  EXPECT_EQ(count_of(11), 1);
  EXPECT_EQ(gfx_get_pixel(100, 100), 11);
  for (int r : {1, 2, 5, 17, 40}) {
    gfx_clear();
    gfx_circle(200, 200, r);
    for (const auto& d : {std::pair{r, 0}, {-r, 0}, {0, r}, {0, -r}}) {
      EXPECT_EQ(gfx_get_pixel(200 + d.first, 200 + d.second), 11) << "r " << r;
    }
    const uint8_t* p = gfx_pixels();
    int n = 0;
    for (int i = 0; i < GFX_WIDTH * GFX_HEIGHT; ++i) {
      if (p[i] != 11) continue;
      ++n;
      const int dx = i % GFX_WIDTH - 200, dy = i / GFX_WIDTH - 200;
      EXPECT_NEAR(std::hypot(dx, dy), r, 0.75) << "r " << r << " at " << dx << "," << dy;
      // The same in every octant.
      EXPECT_EQ(gfx_get_pixel(200 - dx, 200 + dy), 11);
      EXPECT_EQ(gfx_get_pixel(200 + dy, 200 + dx), 11);
    }
    // A closed outline: about one pixel per unit of the shorter axis walk.
    EXPECT_GE(n, static_cast<int>(4 * std::sqrt(2.0) * r) - 4) << "r " << r;
  }
}

TEST_F(Gfx, CircleOverTheEdgeDrawsOnlyWhatIsOnTheSurface) {
  gfx_set_colour(11);
  gfx_circle(0, 0, 10);
  EXPECT_EQ(gfx_get_pixel(10, 0), 11);
  EXPECT_EQ(gfx_get_pixel(0, 10), 11);
  gfx_circle(639, 399, 3);
  EXPECT_EQ(gfx_get_pixel(636, 399), 11);
  EXPECT_EQ(gfx_get_pixel(639, 396), 11);
}

// --- text --------------------------------------------------------------------

// What a string must look like: each set glyph bit becomes a block of
// sx x sy pixels of the cell starting at (left + i * 8 sx, top).
std::vector<uint8_t> expected_text(std::vector<uint8_t> field, int left, int top, const char* s,
                                   int sx, int sy, int colour) {
  for (int i = 0; s[i] != 0; ++i) {
    const uint8_t* g = font_8x16(static_cast<uint8_t>(s[i]));
    const int cell = left + i * 8 * sx;
    if (g == nullptr || cell < 0 || cell + 8 * sx > GFX_WIDTH || top < 0 ||
        top + 16 * sy > GFX_HEIGHT) {
      continue;
    }
    for (int gy = 0; gy < 16; ++gy) {
      for (int gx = 0; gx < 8; ++gx) {
        if (!(g[gy] & (0x80 >> gx))) continue;
        for (int j = 0; j < sy; ++j) {
          for (int k = 0; k < sx; ++k) {
            field[(top + gy * sy + j) * GFX_WIDTH + cell + gx * sx + k] =
                static_cast<uint8_t>(colour);
          }
        }
      }
    }
  }
  return field;
}

bool font_is_in() { return font_8x16('H') != nullptr && font_8x16('#') != nullptr; }

TEST_F(Gfx, TextBoxOfTheGameScaleForBothJustifications) {
  ASSERT_TRUE(font_is_in()) << "the 8 x 16 glyphs of H and #";
  gfx_text_scale(3, 1, 2, 1);
  struct Case {
    int h, v;
    int x, y;
    const char* s;
    int left, top;  // the box the text must fill
  };
  const Case cases[] = {
      {GFX_LEFT_TEXT, GFX_TOP_TEXT, 100, 50, "H#", 100, 50},
      {GFX_CENTRE_TEXT, 1, 320, 200, "H#H", 320 - (12 * 3 - 1), 200 - 16},
      {GFX_CENTRE_TEXT, 1, 320, 200, "#H", 320 - (12 * 2 - 1), 200 - 16},
      {GFX_RIGHT_TEXT, GFX_BOTTOM_TEXT, 400, 300, "H", 400 - 23, 300 - 31},
  };
  for (const Case& c : cases) {
    gfx_clear();
    gfx_text_justify(c.h, c.v);
    gfx_set_colour(13);
    const std::vector<uint8_t> want = expected_text(snapshot(), c.left, c.top, c.s, 3, 2, 13);
    gfx_text(c.x, c.y, c.s);
    const std::vector<uint8_t> got = snapshot();
    EXPECT_TRUE(want == got) << c.s << " justified " << c.h << "," << c.v << ": "
                             << first_differences(want, got);
    EXPECT_GT(count_of(13), 0);
  }
}

TEST_F(Gfx, TextDrawsOnlySetGlyphPixelsWithoutBackground) {
  ASSERT_TRUE(font_is_in()) << "the 8 x 16 glyphs of H and #";
  gfx_set_fill(1, 4);
  gfx_fill_rect(0, 0, 100, 40);
  gfx_set_colour(15);
  gfx_text(10, 5, "H");  // default scale: 8 x 16 at (10, 5)
  const std::vector<uint8_t> want = expected_text(snapshot(), 10, 5, "H", 1, 1, 15);
  EXPECT_TRUE(want == snapshot());
  EXPECT_GT(count_of(4), 101 * 41 - 8 * 16) << "the box's gaps keep the graphics";
}

TEST_F(Gfx, CharactersNotWhollyOnTheSurfaceAreLeftOut) {
  ASSERT_TRUE(font_is_in()) << "the 8 x 16 glyphs of H and #";
  gfx_text_scale(3, 1, 2, 1);
  gfx_set_colour(10);
  // "###" from x = 600: the first fits (600..623), the second would reach 647.
  gfx_text(600, 10, "###");
  std::vector<uint8_t> want =
      expected_text(std::vector<uint8_t>(GFX_WIDTH * GFX_HEIGHT, 0), 600, 10, "#", 3, 2, 10);
  EXPECT_TRUE(want == snapshot()) << first_differences(want, snapshot());
  // Starting left of the surface, only the characters that fit are drawn.
  gfx_clear();
  gfx_text(-10, 10, "###");
  want = expected_text(std::vector<uint8_t>(GFX_WIDTH * GFX_HEIGHT, 0), 14, 10, "##", 3, 2, 10);
  EXPECT_TRUE(want == snapshot()) << first_differences(want, snapshot());
  // A string hanging over the top or bottom edge draws nothing at all.
  gfx_clear();
  gfx_text(100, -1, "H#");
  gfx_text(100, 369, "H#");
  EXPECT_EQ(count_of(10), 0);
  gfx_text(100, 368, "H#");
  EXPECT_GT(count_of(10), 0);
}

TEST_F(Gfx, TextStaysInsideItsBoxWhateverTheGlyphs) {
  // Holds with or without glyphs: nothing outside the 24n x 32 box is touched.
  gfx_text_scale(3, 1, 2, 1);
  gfx_text_justify(GFX_CENTRE_TEXT, 1);
  gfx_set_colour(9);
  const char* s = "SCORE 1234";
  gfx_text(320, 100, s);
  const int n = 10, left = 320 - (12 * n - 1), top = 100 - 16;
  const uint8_t* p = gfx_pixels();
  for (int i = 0; i < GFX_WIDTH * GFX_HEIGHT; ++i) {
    if (p[i] == 0) continue;
    const int x = i % GFX_WIDTH, y = i / GFX_WIDTH;
    EXPECT_TRUE(x >= left && x < left + 24 * n && y >= top && y < top + 32) << x << "," << y;
  }
}

// --- the flood fill ---------------------------------------------------------

TEST_F(Gfx, FillDoesNotCrossCornersBetweenRegions) {
  // Two squares of open field meeting only at a corner, inside border 2.
  gfx_set_fill(1, 2);
  gfx_fill_rect(0, 0, 50, 50);
  gfx_set_fill(1, 0);
  gfx_fill_rect(10, 10, 19, 19);
  gfx_fill_rect(20, 20, 29, 29);
  gfx_set_fill(1, 14);
  gfx_flood_fill(15, 15, 2);
  EXPECT_EQ(gfx_get_pixel(19, 19), 14);
  EXPECT_EQ(gfx_get_pixel(20, 20), 0);
  EXPECT_EQ(count_of(14), 100);
  // A diagonal one-pixel line is no wall to a 4-connected fill from either side? It is:
  gfx_clear();
  gfx_set_colour(2);
  gfx_line(0, 100, 100, 0);
  gfx_set_fill(1, 14);
  gfx_flood_fill(10, 10, 2);
  EXPECT_EQ(gfx_get_pixel(99, 99), 0) << "the fill leaked through the diagonal's corners";
  EXPECT_EQ(gfx_get_pixel(49, 49), 14);
}

TEST_F(Gfx, SeedOnTheBorderOrOffTheSurfaceFillsNothing) {
  gfx_set_fill(1, 2);
  gfx_fill_rect(10, 10, 30, 30);
  const std::vector<uint8_t> before = snapshot();
  gfx_set_fill(1, 14);
  gfx_flood_fill(20, 20, 2);
  gfx_flood_fill(-1, 5, 2);
  gfx_flood_fill(5, -1, 2);
  gfx_flood_fill(640, 5, 2);
  gfx_flood_fill(5, 400, 2);
  EXPECT_TRUE(before == snapshot());
}

TEST_F(Gfx, FillPaintsEveryIndexInsideAndStopsOnlyAtTheBorder) {
  // The capture's case: a region holding open field, enemy and spark pixels
  // and pixels already of the fill colour, bounded by claimed ground.
  gfx_set_fill(1, 2);
  gfx_fill_rect(100, 100, 200, 160);
  gfx_set_fill(1, 0);
  gfx_fill_rect(101, 101, 199, 159);
  gfx_set_fill(1, 14);  // a captured stripe cutting the region in two
  gfx_fill_rect(150, 101, 153, 159);
  gfx_set_fill(1, 12);
  gfx_fill_rect(120, 120, 121, 121);
  gfx_set_colour(5);
  gfx_line(101, 159, 199, 101);
  gfx_set_fill(1, 14);
  gfx_flood_fill(110, 110, 2);
  for (int y = 101; y <= 159; ++y) {
    for (int x = 101; x <= 199; ++x) ASSERT_EQ(gfx_get_pixel(x, y), 14) << x << "," << y;
  }
  EXPECT_EQ(gfx_get_pixel(100, 100), 2);
  EXPECT_EQ(count_of(2), 101 * 61 - 99 * 59);
  EXPECT_EQ(count_of(14), 99 * 59);
}

TEST_F(Gfx, FillUndoesAFillOfTheSameArea) {
  // The capture tries a side, finds the enemy in it and empties it again.
  gfx_set_fill(1, 2);
  gfx_fill_rect(12, 60, 629, 389);
  gfx_set_fill(1, 0);
  gfx_fill_rect(14, 62, 627, 387);
  gfx_set_fill(1, 2);
  gfx_fill_rect(300, 62, 301, 387);
  const std::vector<uint8_t> before = snapshot();
  gfx_set_fill(1, 14);
  gfx_flood_fill(100, 100, 2);
  EXPECT_EQ(gfx_get_pixel(299, 387), 14);
  EXPECT_EQ(gfx_get_pixel(302, 62), 0);
  gfx_set_fill(1, 0);
  gfx_flood_fill(100, 100, 2);
  EXPECT_TRUE(before == snapshot());
}

TEST_F(Gfx, FillWhoseColourIsTheBorderStillStopsAtTheOldBorder) {
  gfx_set_fill(1, 2);
  gfx_fill_rect(0, 0, 20, 20);
  gfx_set_fill(1, 0);
  gfx_fill_rect(1, 1, 9, 9);
  expect_fill_matches_reference(5, 5, 2, 2);
  EXPECT_EQ(gfx_get_pixel(15, 15), 2);
  EXPECT_EQ(gfx_get_pixel(30, 30), 0);
}

TEST_F(Gfx, FillReachesTheSurfaceEdgesAndCorners) {
  // With no border on the surface, a fill takes every pixel.
  gfx_set_fill(1, 3);
  gfx_fill_rect(300, 0, 301, 200);
  expect_fill_matches_reference(0, 0, 9, 7);
  EXPECT_EQ(count_of(7), GFX_WIDTH * GFX_HEIGHT);
  // From the far corner over a field split by a wall touching the top edge.
  gfx_clear();
  gfx_set_fill(1, 3);
  gfx_fill_rect(300, 0, 301, 398);
  expect_fill_matches_reference(639, 399, 3, 8);
  expect_fill_matches_reference(639, 0, 3, 9);
}

// A serpentine maze: corridors of two pixels between walls of two pixels,
// joined at alternate ends; vertical corridors when `upright`.
void draw_maze(bool upright, int border) {
  gfx_set_fill(1, border);
  gfx_fill_rect(0, 0, 639, 399);
  gfx_set_fill(1, 0);
  if (upright) {
    for (int x = 2, k = 0; x + 1 < 638; x += 4, ++k) {
      gfx_fill_rect(x, 2, x + 1, 397);
      const int y = k % 2 == 0 ? 396 : 2;  // the turn to the next corridor
      if (x + 5 < 638) gfx_fill_rect(x, y, x + 5, y + 1);
    }
  } else {
    for (int y = 2, k = 0; y + 1 < 398; y += 4, ++k) {
      gfx_fill_rect(2, y, 637, y + 1);
      const int x = k % 2 == 0 ? 636 : 2;
      if (y + 5 < 398) gfx_fill_rect(x, y, x + 1, y + 5);
    }
  }
}

TEST_F(Gfx, FillRunsTheWholeSerpentineMazeInBothDirections) {
  for (bool upright : {false, true}) {
    draw_maze(upright, 2);
    const int open = count_of(0);
    gfx_set_fill(1, 14);
    gfx_flood_fill(2, 2, 2);
    EXPECT_EQ(count_of(14), open) << (upright ? "upright" : "lying") << " maze";
    EXPECT_EQ(count_of(0), 0);
  }
}

TEST_F(Gfx, FillOverACheckerboardTakesOnlyTheSeedsSquare) {
  // Border pixels on every other square: open pixels touch only at corners.
  gfx_set_fill(1, 2);
  gfx_fill_rect(0, 0, 639, 399);
  const std::vector<uint8_t> board = [] {
    std::vector<uint8_t> f(GFX_WIDTH * GFX_HEIGHT);
    for (int i = 0; i < GFX_WIDTH * GFX_HEIGHT; ++i) {
      f[i] = ((i % GFX_WIDTH + i / GFX_WIDTH) % 2) ? 2 : 0;
    }
    return f;
  }();
  for (int y = 0; y < GFX_HEIGHT; ++y) {
    for (int x = (y % 2); x < GFX_WIDTH; x += 2) dot(x, y, 0);
  }
  ASSERT_TRUE(board == snapshot());
  expect_fill_matches_reference(0, 0, 2, 14);
  EXPECT_EQ(count_of(14), 1);
  // With the border index of the open squares instead, everything else is one
  // region of pixels meeting at corners only: still one pixel each.
  expect_fill_matches_reference(1, 200, 0, 5);
  EXPECT_EQ(count_of(5), 1);
}

TEST_F(Gfx, FillOverCombsAndStripesMatchesThePlainWalk) {
  // Fields where every row has many runs: the worst case of the fill's stack.
  struct Field {
    const char* name;
    int (*index)(int x, int y);
  };
  const Field fields[] = {
      {"one-pixel columns joined at the top",
       [](int x, int y) { return (x % 2 == 1 && y > 0) ? 2 : 0; }},
      {"one-pixel columns joined at alternate ends",
       [](int x, int y) {
         if (x % 2 == 0) return 0;
         return ((x / 2) % 2 == 0 ? y == 0 : y == 399) ? 0 : 2;
       }},
      {"rows of dashes offset row by row",
       [](int x, int y) { return (x + 3 * y) % 4 == 0 ? 2 : 0; }},
      {"diagonal stripes", [](int x, int y) { return (x + y) % 5 < 2 ? 2 : 1; }},
      {"comb from both sides",
       [](int x, int y) {
         if (y % 2 == 0) return 0;
         return ((y / 2) % 2 == 0 ? x < 637 : x > 2) ? 2 : 0;
       }},
  };
  for (const Field& f : fields) {
    SCOPED_TRACE(f.name);
    for (int y = 0; y < GFX_HEIGHT; ++y) {
      for (int x = 0; x < GFX_WIDTH; ++x) dot(x, y, f.index(x, y));
    }
    for (const auto& seed : {std::pair{0, 0}, {320, 200}, {639, 399}}) {
      const std::vector<uint8_t> field = snapshot();
      expect_fill_matches_reference(seed.first, seed.second, 2, 7);
      // Undo for the next seed.
      for (int y = 0; y < GFX_HEIGHT; ++y) {
        for (int x = 0; x < GFX_WIDTH; ++x) {
          if (gfx_get_pixel(x, y) != field[y * GFX_WIDTH + x]) dot(x, y, field[y * GFX_WIDTH + x]);
        }
      }
    }
  }
}

TEST_F(Gfx, FillOverLongStretchesHoldingTheFillColourMatchesThePlainWalk) {
  // Wide open ground crossed by lines of the fill colour and of other
  // indices, with walls that send the fill back into rows it has painted
  // already; runs that start and end on the surface's edges and on every
  // column of a 64-column step.
  struct Field {
    const char* name;
    int (*index)(int x, int y);
  };
  const Field fields[] = {
      {"lines of the fill colour and of the enemy",
       [](int x, int y) { return (x % 56 < 2 || y % 30 < 2) ? (x % 112 < 2 ? 7 : 12) : 0; }},
      {"walls hanging from the top, open below, fill colour between",
       [](int x, int y) {
         if (x % 80 == 40 && y < 380) return 2;
         return (x + y) % 9 == 0 ? 7 : 0;
       }},
      {"walls standing from both edges in turn",
       [](int x, int y) {
         if (x % 64 != 63) return y % 3 == 0 ? 7 : 1;
         return ((x / 64) % 2 == 0 ? y > 20 : y < 379) ? 2 : 7;
       }},
      {"a wall one column from the right edge, gaps every few rows",
       [](int x, int y) { return (x == 638 && y % 7 != 0) ? 2 : (y % 2 ? 7 : 0); }},
      {"rows ending one column further each row",
       [](int x, int y) { return x == (y * 5) % 640 ? 2 : (x % 3 == 0 ? 7 : 4); }},
  };
  for (const Field& f : fields) {
    SCOPED_TRACE(f.name);
    for (const auto& seed : {std::pair{3, 3}, {639, 0}, {320, 399}, {100, 200}}) {
      for (int y = 0; y < GFX_HEIGHT; ++y) {
        for (int x = 0; x < GFX_WIDTH; ++x) dot(x, y, f.index(x, y));
      }
      expect_fill_matches_reference(seed.first, seed.second, 2, 7);
    }
  }
}

TEST_F(Gfx, ASecondFillOfTheSameColourSpreadsOverGroundTheFirstPainted) {
  // What one fill painted is ground like any other to the next: the capture
  // fills a side, and a later fill of the same colour runs on over it.
  gfx_set_fill(1, 2);
  gfx_fill_rect(0, 100, 639, 101);
  gfx_set_fill(1, 6);
  gfx_flood_fill(10, 10, 2);
  ASSERT_EQ(gfx_get_pixel(639, 99), 6);
  ASSERT_EQ(gfx_get_pixel(0, 102), 0);
  gfx_set_fill(1, 0);
  gfx_fill_rect(300, 100, 339, 101);  // a doorway between the two halves
  expect_fill_matches_reference(5, 300, 2, 6);
  EXPECT_EQ(count_of(6), GFX_WIDTH * GFX_HEIGHT - 2 * (GFX_WIDTH - 40));
  // And a fill from the top again, after the whole lower half was painted.
  expect_fill_matches_reference(600, 0, 2, 6);
  expect_fill_matches_reference(600, 399, 2, 3);
}

TEST_F(Gfx, FillOverRandomFieldsMatchesThePlainWalk) {
  // Fixed seeds: random pixels of a few indices, at densities of the border
  // from sparse to nearly closed, filled in colours that also lie inside.
  uint32_t state = 12345;
  auto next = [&state](uint32_t n) {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) % n;
  };
  const int densities[] = {5, 30, 45, 55, 70};
  for (int density : densities) {
    for (int round = 0; round < 3; ++round) {
      SCOPED_TRACE("border density " + std::to_string(density) + "% round " +
                   std::to_string(round));
      gfx_clear();
      const int border = static_cast<int>(next(16));
      for (int y = 0; y < GFX_HEIGHT; ++y) {
        for (int x = 0; x < GFX_WIDTH; ++x) {
          int c = static_cast<int>(next(16));
          if (c == border) c = (border + 1) % 16;
          if (static_cast<int>(next(100)) < density) c = border;
          if (c != 0) dot(x, y, c);
        }
      }
      for (int k = 0; k < 4; ++k) {
        const int sx = static_cast<int>(next(GFX_WIDTH)), sy = static_cast<int>(next(GFX_HEIGHT));
        const int colour = k % 2 == 0 ? static_cast<int>(next(16)) : (border + 5) % 16;
        expect_fill_matches_reference(sx, sy, border, colour);
      }
    }
  }
}

// --- errors ------------------------------------------------------------------

TEST(GfxErrors, EveryCodeHasItsText) {
  struct Case {
    int code;
    const char* text;
  };
  const Case cases[] = {
      {0, "No error"},
      {-1, "(BGI) graphics not installed"},
      {-2, "Graphics hardware not detected"},
      {-3, "Device driver file not found ()"},
      {-4, "Invalid device driver file ()"},
      {-5, "Not enough memory to load driver"},
      {-6, "Out of memory in scan fill"},
      {-7, "Out of memory in flood fill"},
      {-8, "Font file not found ()"},
      {-9, "Not enough memory to load font"},
      {-10, "Invalid graphics mode for selected driver"},
      {-11, "Graphics error"},
      {-12, "Graphics I/O error"},
      {-13, "Invalid font file ()"},
      {-14, "Invalid font number"},
      {-15, "Graphics error"},
      {-16, "Invalid Printer Initialize"},
      {-17, "Printer Module Not Linked"},
      {-18, "Invalid File Version Number"},
      {-19, "Graphics error"},
      {1, "Graphics error"},
      {-32768, "Graphics error"},
  };
  for (const Case& c : cases) EXPECT_STREQ(gfx_error_text(c.code), c.text) << c.code;
}

}  // namespace
