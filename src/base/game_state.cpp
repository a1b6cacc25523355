#include "base/game_state.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/gfx.h"

GameState game;

void game_state_reset() {
  game = GameState{};
  game.enemy_len = 8;
  game.enemy_head = 0;
  game.enemy_dx = 2;
  game.enemy_dy = 2;
  game.column_marks_on = 1;
  game.row_marks_on = 1;
  game.score = 0;
  game.lives = 3;
  game.level = 1;
  game.sound_on = 1;
  game.lcd_mode = 0;
  game.frame_wait = DEFAULT_FRAME_WAIT;
  game.ranking_only = 0;
  std::memcpy(game.number_text, "12345", 6);
}

void set_solid_fill(int colour) { gfx_set_fill(1, colour); }

void plot_cell(int x, int y) { gfx_fill_rect(x, y, x + 1, y + 1); }

void plot_player_cell() { plot_cell(game.player_x, game.player_y); }

int16_t is_open_colour(int colour) {
  return colour == COLOR_EMPTY || colour == COLOR_EDGE || colour == COLOR_MARGIN ? 1 : 0;
}

void update_difficulty() {
  int len = game.level >= 10 ? 28 : (game.level / 2 + 2) * 4;
  if (game.score >= 1000) len += 4;
  // A start level below -3 would leave the chain without segments: it plays
  // with the shortest chain the game draws, 4.
  if (len < 4) len = 4;
  if (len > ENEMY_RING) len = ENEMY_RING;
  game.enemy_len = static_cast<int16_t>(len);
}

void add_score(int16_t points) {
  // The sum is formed in 32 bits and held inside the 16-bit range.
  int32_t sum = static_cast<int32_t>(game.score) + points;
  if (sum > INT16_MAX) sum = INT16_MAX;
  if (sum < INT16_MIN) sum = INT16_MIN;
  game.score = static_cast<int16_t>(sum);
}

void blank_palette() {
  for (int i = 1; i <= 15; ++i) gfx_set_palette(i, 0);
}

void restore_palette() {
  for (int i = 1; i <= 15; ++i) gfx_set_palette(i, i);
}

void set_number_text(int16_t value) {
  // The buffer holds five characters: a score resumed below -9999 shows its
  // first five ("-3276"), the text never runs past the buffer.
  char text[8] = {};
  std::snprintf(text, sizeof text, "%d", value);
  std::memcpy(game.number_text, text, NUMBER_TEXT_SIZE - 1);
  game.number_text[NUMBER_TEXT_SIZE - 1] = '\0';
}
