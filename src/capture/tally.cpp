// The tally at the end of every round: the field sampled on a 10 x 10 grid,
// one point of score for every point that is not open field.
#include "base/game_state.h"
#include "base/hud.h"
#include "capture/capture.h"
#include "platform/gfx.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "sound/notes.h"

namespace {

// HUD places of the tally, right of the score.
constexpr int LABEL_X = 528;
constexpr int COUNT_X = 552;
constexpr int COUNT_RIGHT = 599;
constexpr int SCORE_STRIP_RIGHT = 623;

// The grid points sit on the player's outermost resting positions.
constexpr int GRID_LEFT = 14;
constexpr int GRID_TOP = 62;

// The colour of the full count and of the extra life it brings.
constexpr int FULL_GRID_COLOUR = 12;

// ESC or SHIFT held skips the tally's waits; ESC is sensed first.
bool skip_key_held() { return key_held(KEY_ESC) || (shift_state() & 0x01) != 0; }

}  // namespace

// Counts the claimed grid points into the score with a mark, a rising tone and
// a running count for each; bonus 1 (after a level clear) gives an extra life
// for a full grid and redraws the lives. Called by lose_life and clear_level.
void tally_round(int16_t bonus) {
  int16_t count = 0;
  tone_off();
  gfx_set_palette(0, 0);  // the white flash of the round's end is over
  gfx_set_colour(15);
  set_solid_fill(COLOR_TALLY);

  // The bounds of the walk; the next round's set-up still finds them here.
  game.probe_y = static_cast<int16_t>(game.screen_h - 76);
  game.probe_x = static_cast<int16_t>(game.screen_w - 28);
  gfx_text(LABEL_X, 0, "+0");

  // The player's position is free now and serves as the grid walk's counters.
  for (game.player_y = 0; game.player_y <= game.probe_y;
       game.player_y = static_cast<int16_t>(game.player_y + game.probe_y / 9)) {
    for (game.player_x = 0; game.player_x <= game.probe_x;
         game.player_x = static_cast<int16_t>(game.player_x + game.probe_x / 9)) {
      const int x = game.player_x + GRID_LEFT;
      const int y = game.player_y + GRID_TOP;
      if (is_open_colour(gfx_get_pixel(x, y))) {
        plot_cell(x, y);
        if (!skip_key_held()) wait_ms(30);
        continue;
      }
      ++count;
      if (game.sound_on == 1) tone_on(500 + 20 * count);
      set_solid_fill(COLOR_EMPTY);
      gfx_fill_rect(COUNT_X, 0, COUNT_RIGHT, HUD_BOTTOM);
      set_number_text(count);
      if (count == 100 && bonus == 1) {
        gfx_set_colour(FULL_GRID_COLOUR);
        game.lives = static_cast<int16_t>(game.lives + 1);
      }
      // "100" runs one character past the count's box, into the score strip
      // that is cleared below.
      gfx_text(COUNT_X, 0, game.number_text);
      set_solid_fill(COLOR_TALLY);
      plot_cell(x, y);
      // Held skip keys leave the tone on: it rises from point to point.
      if (!skip_key_held()) {
        wait_ms(60);
        tone_off();
      }
    }
  }
  if (!skip_key_held()) wait_ms(1500);

  add_score(count);
  set_solid_fill(COLOR_EMPTY);
  gfx_fill_rect(SCORE_X, 0, SCORE_STRIP_RIGHT, HUD_BOTTOM);
  if (bonus == 1) {
    // In the full-grid colour when this tally gave the extra life.
    gfx_fill_rect(LIVES_X, 0, LIVES_RIGHT, HUD_BOTTOM);
    set_number_text(game.lives);
    gfx_text(LIVES_X, 0, game.number_text);
  }
  gfx_set_colour(15);
  set_number_text(game.score);
  gfx_text(SCORE_X, 0, game.number_text);

  play_notes(" GE", "M55");
  wait_ms(2000);
}
