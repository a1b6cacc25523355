/*
 * Runs a test's body on the headless machine after resetting the game state, so a body makes its
 * own settings and calls enter_game itself if it draws.
 */
#include "support/game_fixture.h"

#include <gtest/gtest.h>

#include "base/game_state.h"
#include "platform/gfx.h"
#include "round/checks.h"
#include "shell/shell.h"

headless::Result run_headless(const std::string& script, const std::function<void()>& body,
                              headless::Config config) {
  std::string error;
  // With a bad script the body is never called and the result stays empty.
  if (!recording::parse_script(script, config.script, error)) {
    ADD_FAILURE() << "bad test script: " << error;
    return {};
  }
  return headless::run(config, [&] {
    game_state_reset();
    if constexpr (CHECKS_BUILT) checks_reset();
    body();
    return 0;
  });
}

void enter_game() {
  EXPECT_EQ(gfx_open(), 0);
  set_up_text_and_measures();
  game.trail_wait = static_cast<int16_t>(game.frame_wait / 5);
}
