// The frame loop of a round: the keys sensed in a frame, the pacing, the
// player's step and the enemy's step, always in this order.
#include "base/game_state.h"
#include "files/files.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "round/checks.h"
#include "round/round.h"

namespace {

// 1 while either key of a direction is held.
int16_t direction_held(int pad_key, int cursor_key) {
  return key_held(pad_key) || key_held(cursor_key) ? 1 : 0;
}

}  // namespace

// Plays one round: the set-up, then frames until the round ends. A build
// with the invariant checks looks at the game before every frame.
int16_t play_round() {
  setup_round();
  for (bool round_begins = true;; round_begins = false) {
    if constexpr (CHECKS_BUILT) check_frame(round_begins);
    const int16_t result = play_frame();
    if (result >= 0) return result;
  }
}

// One frame of play: -1 while the round goes on, 1 when the player quit,
// 0 when the round ended by a death or a level clear.
int16_t play_frame() {
  set_solid_fill(COLOR_PLAYER);
  plot_player_cell();

  // Opposite keys cancel each other.
  game.input_dx = static_cast<int16_t>(direction_held(KEY_PAD6, KEY_RIGHT) -
                                       direction_held(KEY_PAD4, KEY_LEFT));
  game.input_dy =
      static_cast<int16_t>(direction_held(KEY_PAD2, KEY_DOWN) - direction_held(KEY_PAD8, KEY_UP));

  if (key_held(KEY_ESC) && suspend_dialog() != 0) {
    game.quit_requested = 1;
    return 1;
  }
  if (key_held(KEY_STOP)) {
    game.quit_requested = 1;
    return 1;
  }
  if (key_held(KEY_SPACE)) panic_screen();

  // SHIFT is the fast mode, whatever the frame wait.
  if ((shift_state() & 0x01) != 0) {
    wait_ms(10);
  } else {
    wait_ms(game.frame_wait);
  }

  // Exactly one axis pressed is a step; no key, or keys on both axes, is
  // standing still, and the marks come back.
  if ((game.input_dx != 0) != (game.input_dy != 0)) {
    if (move_player() == ROUND_ENDED) return 0;
  } else {
    update_edge_marks(COLOR_PLAYER);
  }

  if (move_enemy() == ROUND_ENDED) return 0;
  return -1;
}
