// The two ends of a round of play: the death and the level clear, each with
// its flash, its melody, the tally and the enemy's length for the next round.
#include "base/game_state.h"
#include "capture/capture.h"
#include "platform/gfx.h"
#include "platform/machine.h"
#include "sound/notes.h"

namespace {

constexpr int DEATH_CIRCLE_RADIUS = 12;
// The falling tone after the death melody, 1 Hz every 10 ms.
constexpr int16_t FALL_FROM_HZ = 300;
constexpr int16_t FALL_TO_HZ = 51;
constexpr int FALL_STEP_MS = 10;

}  // namespace

// The death at (x, y): a circle round it, the white flash, the death melody
// and the falling tone, then the tally. The round's life was taken when the
// round began, so lives stay as they are.
void lose_life(int16_t x, int16_t y) {
  gfx_set_colour(COLOR_TALLY);
  gfx_circle(x, y, DEATH_CIRCLE_RADIUS);
  gfx_set_palette(0, 15);  // the open field and the background flash white
  play_notes("<<<A>CE", "M222");
  // The tone is left at its lowest step; the tally switches it off.
  for (int16_t f = FALL_FROM_HZ; f >= FALL_TO_HZ; --f) {
    if (game.sound_on == 1) tone_on(f);
    wait_ms(FALL_STEP_MS);
  }
  tally_round(0);
  update_difficulty();
}

// The level clear: the white flash and the fanfare, the round's life given
// back, the tally with its extra life for a full grid, and the next level.
void clear_level() {
  gfx_set_palette(0, 15);
  play_notes("<GGGGECEGAAB", "M61122224318");
  game.lives = static_cast<int16_t>(game.lives + 1);
  tally_round(1);
  game.level = static_cast<int16_t>(game.level + 1);
  update_difficulty();
}
