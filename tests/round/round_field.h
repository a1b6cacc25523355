// Fields for the round's tests, drawn with the game's own operations on the
// headless machine.
#pragma once
#include <cstdint>
#include <string>

#include "base/game_state.h"
#include "platform/gfx.h"
#include "round/round.h"

// The empty field, frame and margin of a round, without the start block.
inline void clear_field() {
  set_solid_fill(COLOR_EMPTY);
  gfx_fill_rect(12, 60, game.screen_w - 11, game.screen_h - 11);
}

// Fills the rectangle, corners included, in `colour`.
inline void paint(int colour, int left, int top, int right, int bottom) {
  set_solid_fill(colour);
  gfx_fill_rect(left, top, right, bottom);
}

inline void paint_cell(int colour, int x, int y) { paint(colour, x, y, x + 1, y + 1); }

// Puts the player at rest on (x, y); the frame paints its cell.
inline void place_player(int16_t x, int16_t y) {
  game.player_x = x;
  game.player_y = y;
}

// Stacks the whole chain on (x, y), heading (dx, dy).
inline void place_enemy(int16_t x, int16_t y, int16_t dx = 2, int16_t dy = 2) {
  for (int i = 0; i < game.enemy_len; ++i) {
    game.enemy_x[i] = x;
    game.enemy_y[i] = y;
  }
  game.enemy_head = 0;
  game.enemy_dx = dx;
  game.enemy_dy = dy;
}

// Shuts the enemy into a small claimed box in the bottom right corner of the
// field, where it bounces without ever reaching the player, and stops sparks.
inline void park_enemy() {
  paint(COLOR_CLAIMED, 566, 330, 603, 331);
  paint(COLOR_CLAIMED, 566, 366, 603, 367);
  paint(COLOR_CLAIMED, 566, 330, 567, 367);
  paint(COLOR_CLAIMED, 602, 330, 603, 367);
  place_enemy(580, 348);
  game.spark_threshold = 1199;  // no draw is above it
}

// A round set up on a cleared field with the enemy parked: the player stands
// where the case puts it.
inline void set_up_clear_field() {
  setup_round();
  clear_field();
  park_enemy();
}

// True when the death circle of lose_life lies round (x, y).
inline bool death_circle_round(int x, int y) {
  return gfx_get_pixel(x + 12, y) == COLOR_TALLY && gfx_get_pixel(x - 12, y) == COLOR_TALLY &&
         gfx_get_pixel(x, y + 12) == COLOR_TALLY && gfx_get_pixel(x, y - 12) == COLOR_TALLY;
}

// The colour of the cell at (x, y) when all four pixels share it, else -1.
inline int cell_colour(int x, int y) {
  const int c = gfx_get_pixel(x, y);
  if (gfx_get_pixel(x + 1, y) != c || gfx_get_pixel(x, y + 1) != c ||
      gfx_get_pixel(x + 1, y + 1) != c) {
    return -1;
  }
  return c;
}

// A script that holds `keys` (blank separated) from the start; "" holds none.
inline std::string hold(const std::string& keys) {
  return keys.empty() ? std::string() : "0 down " + keys;
}
