// Sparks: a straight ray from a random point of the field, drawn cell by cell
// with a rising tone, that leaves a deadly line behind.
#include "base/game_state.h"
#include "capture/capture.h"
#include "platform/gfx.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "round/chance.h"
#include "round/round.h"

// Fires one spark, called by the enemy's random draw with the fill already in
// edge colour, the colour the spark paints. The game waits while it runs.
int16_t fire_spark() {
  // The draws are made in this order: start x, start y, direction, start
  // shift, length.
  game.probe_x = static_cast<int16_t>(random_scaled((game.center_x - 14) / 2) * 4 + 14);
  game.probe_y = static_cast<int16_t>(random_scaled((game.center_y - 38) / 2) * 4 + 62);

  // 0 runs up, 1 left, 2 down, 3 right.
  const int direction = random_scaled(4);
  int16_t sx = 0;
  int16_t sy = 0;
  if (direction % 2 != 0) {
    sx = static_cast<int16_t>(2 * direction - 4);
  } else {
    sy = static_cast<int16_t>(2 * direction - 2);
  }

  // The start moves one cell back, stays, or moves one cell on, along the
  // spark's own axis.
  const int shift = random_scaled(3) - 1;
  game.probe_x = static_cast<int16_t>(game.probe_x + shift * sx);
  game.probe_y = static_cast<int16_t>(game.probe_y + shift * sy);

  // level + 30 is a 16-bit number: past level 32737 it wraps below 0 and the
  // draw with it.
  const int16_t length_range = static_cast<int16_t>(game.level + 30);
  const int16_t length = static_cast<int16_t>(random_scaled(length_range) + game.level / 10 + 2);

  // A spark that would start on, or run at once into, ground that is not open
  // is not fired at all.
  if (is_open_colour(gfx_get_pixel(game.probe_x, game.probe_y)) == 0 ||
      is_open_colour(gfx_get_pixel(game.probe_x + sx, game.probe_y + sy)) == 0) {
    return ROUND_GOES_ON;
  }

  for (int i = 0; i < length; ++i) {
    // The spark keeps off the frame strip.
    if (game.probe_x < 14 || game.probe_x > game.screen_w - 14 || game.probe_y < 62 ||
        game.probe_y > game.screen_h - 14) {
      break;
    }
    const int colour = gfx_get_pixel(game.probe_x, game.probe_y);
    if (colour == COLOR_EMPTY || colour == COLOR_EDGE) {
      plot_cell(game.probe_x, game.probe_y);
      game.probe_x = static_cast<int16_t>(game.probe_x + sx);
      game.probe_y = static_cast<int16_t>(game.probe_y + sy);
      if (game.sound_on != 0) tone_on(400 + 12 * i);
      wait_ms((shift_state() & 0x01) != 0 ? 6 : 28);
    } else if (colour == COLOR_PLAYER || colour == COLOR_CUT) {
      // The tone is left to the death sequence.
      lose_life(game.probe_x, game.probe_y);
      return ROUND_ENDED;
    } else {
      break;
    }
  }
  tone_off();
  return ROUND_GOES_ON;
}
