// The game's state: one set of variables that every part of the game reads
// and writes directly, plus the pixels of the graphics surface, which are the
// game's map. All numbers are 16-bit signed and wrap like them.
#pragma once
#include <cstdint>

#include "base/colours.h"

constexpr int ENEMY_RING = 32;
constexpr int PLAYER_NAME_SIZE = 34;
constexpr int NUMBER_TEXT_SIZE = 6;
// Milliseconds of every frame of play until /S changes it.
constexpr int16_t DEFAULT_FRAME_WAIT = 50;

struct GameState {
  // Session block: lives for the whole run.
  int16_t enemy_len;
  int16_t enemy_head;
  int16_t enemy_dx;
  int16_t enemy_dy;
  int16_t column_marks_on;
  int16_t row_marks_on;
  int16_t score;
  int16_t lives;
  int16_t level;
  int16_t sound_on;
  int16_t lcd_mode;
  int16_t frame_wait;
  int16_t ranking_only;
  char number_text[NUMBER_TEXT_SIZE];

  // Round block: positions and scratch values of play.
  int16_t player_x;
  int16_t player_y;
  int16_t cutting;
  int16_t probe_x;
  int16_t probe_y;
  char player_name[PLAYER_NAME_SIZE];
  int16_t quit_requested;
  int16_t trail_wait;
  int16_t input_dx;
  int16_t input_dy;
  int16_t center_x;
  int16_t center_y;
  int16_t screen_w;
  int16_t screen_h;
  int16_t cut_start_x;
  int16_t cut_start_y;
  int16_t cut_start_dx;
  int16_t cut_start_dy;
  int16_t cut_end_x;
  int16_t cut_end_y;
  int16_t cut_exit_dx;
  int16_t cut_exit_dy;
  int16_t enemy_x[ENEMY_RING];
  int16_t enemy_y[ENEMY_RING];

  // Held by the round for its whole length.
  int16_t spark_threshold;
  int16_t trail_colour;
};

extern GameState game;

// Every variable to its value at program start.
void game_state_reset();

// Selects solid fill in `colour` for the filled shapes that follow.
void set_solid_fill(int colour);
// Fills the 2 x 2 cell whose top-left pixel is (x, y).
void plot_cell(int x, int y);
void plot_player_cell();
// 1 for the colours the enemy may erase and the tally counts as open: 0, 5, 12.
int16_t is_open_colour(int colour);
// Sets enemy_len from level and score.
void update_difficulty();
// Adds `points` to the score. The score stops at 32767 (and at -32768 going
// down) instead of wrapping round to a negative number.
void add_score(int16_t points);
// Palette entries 1..15 shown as colour 0, and back as themselves.
void blank_palette();
void restore_palette();
// Writes the decimal text of `value` into number_text.
void set_number_text(int16_t value);
