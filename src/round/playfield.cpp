// The round's set-up: the screen, the HUD, the start block, the player and the
// enemy's start, the life taken for the round; the frame round the field and
// the player's position marks in the margins.
#include <cstdlib>

#include "base/game_state.h"
#include "base/helpers.h"
#include "base/hud.h"
#include "platform/gfx.h"
#include "platform/keyboard.h"
#include "round/chance.h"
#include "round/round.h"

namespace {

// The enemy never starts closer than this to the player, in x and in y.
constexpr int ENEMY_START_DISTANCE = 96;

// Draws `value` as decimal text at (x, 0) in `colour`.
void draw_hud_number(int x, int colour, int16_t value) {
  gfx_set_colour(colour);
  set_number_text(value);
  gfx_text(x, 0, game.number_text);
}

// Fills the claimed block the player starts on and puts the player on its top
// row of cells. A game of 1000 points or more starts on a much smaller block.
void place_start_block() {
  const int w = game.screen_w;
  const int h = game.screen_h;
  set_solid_fill(COLOR_CLAIMED);
  if (game.score < 1000) {
    // The half grid steps of the field: 34 and 18 on the 640 x 400 screen.
    game.probe_x = static_cast<int16_t>((w / 2 - 14) / 9);
    game.probe_y = static_cast<int16_t>((h / 2 - 38) / 9);
    const int hx = game.probe_x;
    const int hy = game.probe_y;
    gfx_fill_rect(8 * hx + 18, 8 * hy + 66, 10 * hx + 11, 10 * hy + 59);
    game.player_x = static_cast<int16_t>(game.center_x + 2);
    game.player_y = static_cast<int16_t>(8 * hy + 66);
  } else {
    gfx_fill_rect(game.center_x - 2, 218, game.center_x + 7, 227);
    game.player_x = static_cast<int16_t>(game.center_x + 2);
    game.player_y = 218;
  }
}

// Picks the enemy's start point in the upper left quarter of the field and
// stacks the whole chain on it. The point must be open field and at least 96
// pixels away from the player's start position, in x or in y; the player's
// start is the point kept clear in both start-block cases.
void place_enemy() {
  int16_t x = 0;
  int16_t y = 0;
  for (;;) {
    y = static_cast<int16_t>(random_scaled((game.center_y - 30) / 4) * 4 + 60);
    x = static_cast<int16_t>(random_scaled(game.center_x / 4) * 4);
    if (gfx_get_pixel(x, y) != COLOR_EMPTY) continue;
    if (std::abs(x - game.player_x) >= ENEMY_START_DISTANCE ||
        std::abs(y - game.player_y) >= ENEMY_START_DISTANCE) {
      break;
    }
  }
  for (int i = 0; i < game.enemy_len; ++i) {
    game.enemy_x[i] = x;
    game.enemy_y[i] = y;
  }
}

}  // namespace

// Sets up a round: clears and redraws the screen, places the player and the
// enemy and takes the round's life. Called by play_round before its frames.
void setup_round() {
  const int w = game.screen_w;
  const int h = game.screen_h;

  game.spark_threshold = static_cast<int16_t>(1200 - 2 * game.level);
  game.enemy_head = 0;
  game.enemy_dx = 2;  // the enemy always starts moving right and down
  game.enemy_dy = 2;
  game.quit_requested = 0;

  gfx_clear();
  if (game.level > 20) game.spark_threshold = 1160;

  set_solid_fill(COLOR_EMPTY);
  gfx_fill_rect(12, 60, w - 11, h - 11);

  draw_shadow_text(24, 1, 2, "KADRIX");
  draw_hud_number(LIVES_X, 14, game.lives);
  draw_shadow_text(288, 1, 7, "SCORE ");
  draw_hud_number(SCORE_X, 15, game.score);

  draw_field_frame(COLOR_EDGE);
  gfx_set_colour(COLOR_EDGE);
  gfx_rect(0, 50, w - 1, h - 1);

  // The ring between the outer rectangle and the frame becomes the margin.
  set_solid_fill(COLOR_MARGIN);
  gfx_flood_fill(1, 54, COLOR_EDGE);

  place_start_block();
  place_enemy();

  // Take the round's life: the HUD shows the lives left after this one.
  gfx_set_colour(14);
  set_solid_fill(COLOR_EMPTY);
  gfx_fill_rect(LIVES_X, 0, LIVES_RIGHT, HUD_BOTTOM);
  --game.lives;
  draw_hud_number(LIVES_X, 14, game.lives);

  game.cutting = 0;
  game.trail_colour = COLOR_CLAIMED;
  game.row_marks_on = 0;
  game.column_marks_on = 0;
  update_edge_marks(COLOR_PLAYER);

  // A key tapped during the last round's end is no step of this one.
  key_taps_over();
}

// The ticks at player_x in the top and bottom margins.
void draw_column_marks(int colour) {
  const int x = game.player_x;
  gfx_set_colour(colour);
  gfx_line(x, 52, x, 57);
  gfx_line(x, game.screen_h - 2, x, game.screen_h - 7);
}

// The ticks at player_y in the left and right margins.
void draw_row_marks(int colour) {
  const int y = game.player_y;
  gfx_set_colour(colour);
  gfx_line(2, y, 7, y);
  gfx_line(game.screen_w - 2, y, game.screen_w - 7, y);
}

// Erases the marks of the axis the player is about to move along
// (COLOR_MARGIN), or draws the missing marks where the player stands
// (COLOR_PLAYER). Any other colour does nothing.
void update_edge_marks(int colour) {
  if (colour == COLOR_MARGIN) {
    if (game.input_dx != 0 && game.column_marks_on != 0) {
      draw_column_marks(COLOR_MARGIN);
      game.column_marks_on = 0;
    }
    if (game.input_dy != 0 && game.row_marks_on != 0) {
      draw_row_marks(COLOR_MARGIN);
      game.row_marks_on = 0;
    }
  } else if (colour == COLOR_PLAYER) {
    if (game.column_marks_on == 0) {
      draw_column_marks(COLOR_PLAYER);
      game.column_marks_on = 1;
    }
    if (game.row_marks_on == 0) {
      draw_row_marks(COLOR_PLAYER);
      game.row_marks_on = 1;
    }
  }
}
