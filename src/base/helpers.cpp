// The drawing and key helpers of every part of the game (helpers.h).
#include "base/helpers.h"

#include "base/game_state.h"
#include "platform/gfx.h"
#include "platform/keyboard.h"
#include "platform/machine.h"

// Draws the inner and then the outer line of the frame round the field.
void draw_field_frame(int colour) {
  const int w = game.screen_w;
  const int h = game.screen_h;
  gfx_set_colour(colour);
  gfx_rect(11, 59, w - 10, h - 10);
  gfx_rect(10, 58, w - 9, h - 9);
}

// Draws the text with its shadow one pixel right and below, the text one
// pixel left and above; the LCD screen shows every text in 6 and 14.
void draw_shadow_text(int16_t x, int16_t y, int colour, const char* text) {
  if (game.lcd_mode == 1) colour = 6;
  gfx_set_colour(colour);
  gfx_text(x + 1, y + 1, text);
  gfx_set_colour(colour + 8);
  gfx_text(x - 1, y - 1, text);
}

// Leaves the tone generator at 2000 Hz and silent.
void reset_tone() {
  tone_on(2000);
  tone_off();
}

// Drops every typed character that waits.
void flush_keys() {
  while (key_hit()) key_get();
}
