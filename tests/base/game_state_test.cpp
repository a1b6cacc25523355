// The game state's shared rules: chain length, score, number text, cells.
#include "base/game_state.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/gfx.h"
#include "support/game_fixture.h"

namespace {

// Expected lengths are multiples of 4 between 4 and 32. The pairs at level 9 and level 10 differ
// only in score: 1000 points lift 24 to 28 and 28 to 32.
TEST(Difficulty, TheChainGrowsWithLevelAndScore) {
  struct Case {
    int16_t level, score, enemy_len;
  } cases[] = {
      {1, 999, 8},
      {1, 1000, 12},
      {0, 0, 8},
      {2, 0, 12},
      {3, 0, 12},
      {4, 0, 16},
      {7, 0, 20},
      {8, 0, 24},
      {9, 0, 24},
      {9, 1000, 28},
      {10, 0, 28},
      {10, 1000, 32},
      {50, 0, 28},
      {50, 5000, 32},
      {32767, 32767, 32},
      {-1, 0, 8},
      {-2, 0, 4},
      {-3, 0, 4},
      {-3, 1000, 8},
      // Below level -3 the rule leaves no segments: the chain keeps four.
      {-4, 0, 4},
      {-4, 1000, 4},
      {-9, 0, 4},
      {-32768, 32767, 4},
      // A resumed negative score adds nothing.
      {1, -5, 8},
  };
  for (const Case& c : cases) {
    // The reset comes first because it puts level and score back to 1 and 0; it also keeps the
    // chain length of one case out of the next.
    game_state_reset();
    game.level = c.level;
    game.score = c.score;
    update_difficulty();
    EXPECT_EQ(game.enemy_len, c.enemy_len) << "level " << c.level << ", score " << c.score;
  }
}

// The sum is held at the 16-bit limits: 32000 + 767 lands exactly on 32767, 32000 + 768 would be
// one too many and stays there, and -32000 - 1000 stops at -32768.
TEST(Score, StopsAtTheEndsOfItsRangeInsteadOfWrapping) {
  struct Case {
    int16_t score, points, result;
  } cases[] = {
      {0, 100, 100},         {32000, 767, 32767}, {32000, 768, 32767},     {32767, 1, 32767},
      {32767, 32767, 32767}, {-40, 100, 60},      {-32000, -1000, -32768}, {100, -30, 70},
  };
  for (const Case& c : cases) {
    game.score = c.score;
    add_score(c.points);
    EXPECT_EQ(game.score, c.result) << c.score << " + " << c.points;
  }
}

TEST(NumberText, HoldsFiveCharactersAtMost) {
  struct Case {
    int16_t value;
    const char* text;
  } cases[] = {
      {0, "0"},
      {7, "7"},
      {12345, "12345"},
      {32767, "32767"},
      {-9999, "-9999"},
      // A resumed score below -9999 keeps its first five characters.
      {-32768, "-3276"},
  };
  for (const Case& c : cases) {
    // With every byte set to 'x', a missing terminator shows: "7" would read on as "7x" and more.
    std::memset(game.number_text, 'x', sizeof game.number_text);
    set_number_text(c.value);
    EXPECT_STREQ(game.number_text, c.text);
  }
}

TEST(GameState, StartsWithTheInitialValues) {
  // A field the reset forgets keeps the 0x55 pattern, so the expected zeros are tested as well.
  std::memset(&game, 0x55, sizeof game);
  game_state_reset();
  EXPECT_EQ(game.enemy_len, 8);
  EXPECT_EQ(game.enemy_dx, 2);
  EXPECT_EQ(game.enemy_dy, 2);
  EXPECT_EQ(game.column_marks_on, 1);
  EXPECT_EQ(game.row_marks_on, 1);
  EXPECT_EQ(game.score, 0);
  EXPECT_EQ(game.lives, 3);
  EXPECT_EQ(game.level, 1);
  EXPECT_EQ(game.sound_on, 1);
  EXPECT_EQ(game.lcd_mode, 0);
  EXPECT_EQ(game.frame_wait, 50);
  EXPECT_EQ(game.ranking_only, 0);
  EXPECT_STREQ(game.number_text, "12345");
  EXPECT_STREQ(game.player_name, "");
  EXPECT_EQ(game.quit_requested, 0);
  // Stays 0 until kadrix_main derives it from frame_wait once the arguments are read; the default
  // 50 gives 10.
  EXPECT_EQ(game.trail_wait, 0);
}

TEST(Colours, OnlyFieldMarginAndEdgeAreOpen) {
  for (int colour = 0; colour < 16; ++colour) {
    const bool open = colour == COLOR_EMPTY || colour == COLOR_MARGIN || colour == COLOR_EDGE;
    EXPECT_EQ(is_open_colour(colour), open ? 1 : 0) << "colour " << colour;
  }
}

TEST(Cells, ACellIsTwoByTwoPixelsFromItsTopLeft) {
  run_headless("", [] {
    enter_game();
    // plot_cell paints with the current fill, so the fill is set before it.
    set_solid_fill(COLOR_CUT);
    plot_cell(10, 20);
    int changed = 0;
    // The whole surface is scanned, so a stray pixel far from the cell fails too.
    for (int y = 0; y < GFX_HEIGHT; ++y) {
      for (int x = 0; x < GFX_WIDTH; ++x) {
        const bool inside = (x == 10 || x == 11) && (y == 20 || y == 21);
        EXPECT_EQ(gfx_get_pixel(x, y), inside ? COLOR_CUT : 0) << x << ", " << y;
        changed += gfx_get_pixel(x, y) != 0;
      }
    }
    // Guards the comparison above, which would pass with nothing drawn if COLOR_CUT were 0.
    EXPECT_EQ(changed, 4);
  });
}

TEST(Palette, BlankHidesEntriesOneToFifteenAndRestoreShowsThem) {
  run_headless("", [] {
    enter_game();
    // A value other than 0 is needed here: blanking entry 0 by mistake would give 0, and restoring
    // it to its own number would as well.
    gfx_set_palette(0, 3);
    blank_palette();
    EXPECT_EQ(gfx_palette_colour(0), 3);  // entry 0 is left alone
    for (int i = 1; i <= 15; ++i) EXPECT_EQ(gfx_palette_colour(i), 0) << i;
    restore_palette();
    EXPECT_EQ(gfx_palette_colour(0), 3);
    for (int i = 1; i <= 15; ++i) EXPECT_EQ(gfx_palette_colour(i), i) << i;
  });
}

}  // namespace
