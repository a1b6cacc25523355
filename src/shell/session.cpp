// The session: title, rounds, "GAME OVER", ranking and replay, shut-down.
#include <cstdint>

#include "base/game_state.h"
#include "base/helpers.h"
#include "base/texts.h"
#include "files/files.h"
#include "platform/console.h"
#include "platform/gfx.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/recording/journal.h"
#include "round/round.h"
#include "shell/shell.h"

namespace {

// Plays rounds while lives remain; a round the player quit ends them at once.
void play_rounds() {
  while (game.lives != 0) {
    if (play_round() == 1) return;
  }
}

// Ends the program after a game. With STOP held the waiting keys are left
// in the keyboard buffer, as the machine's own STOP handling expects.
[[noreturn]] void shut_down() {
  if (!key_held(KEY_STOP)) flush_keys();
  gfx_close();
  con_clear();
  machine_exit(0);
}

}  // namespace

// Runs the game from the title to the end of the program.
void run_session() {
  title_screen();
  // The machine's journal counts the games: one starts at the title's answer
  // and at every REPLAY.
  if (game.quit_requested != 1) journal_game_starts();
  for (;;) {
    play_rounds();
    reset_tone();
    if (game.quit_requested == 1) shut_down();
    // "GAME OVER" over the last picture of play; keys typed while it shows
    // do not answer the ranking.
    gfx_text_justify(GFX_CENTRE_TEXT, GFX_CENTRE_TEXT);
    draw_shadow_text(game.center_x, game.center_y, COLOR_TALLY, GAME_OVER_TEXT);
    wait_ms(2000);
    flush_keys();
    if (show_ranking() == 0) shut_down();
    // A new game under the same name and settings, without the title.
    game.score = 0;
    game.lives = 3;
    game.level = 1;
    update_difficulty();
    con_clear();
    gfx_text_justify(GFX_LEFT_TEXT, GFX_TOP_TEXT);
    journal_game_starts();
  }
}

// Shows the title and waits for a key; ESC ends the program before play.
void title_screen() {
  gfx_text_justify(GFX_CENTRE_TEXT, GFX_CENTRE_TEXT);
  draw_shadow_text(game.center_x, 100, COLOR_CLAIMED, TITLE_TEXT);
  draw_shadow_text(game.center_x, 250, 6, START_PROMPT_TEXT);
  if (key_get() == CHAR_ESC) {
    game.lives = 0;
    game.quit_requested = 1;
  }
  gfx_text_justify(GFX_LEFT_TEXT, GFX_TOP_TEXT);
  gfx_clear();
}
