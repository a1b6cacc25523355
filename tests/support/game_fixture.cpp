#include "support/game_fixture.h"

#include <gtest/gtest.h>

#include "platform/gfx.h"
#include "shell/game_state.h"

headless::Result run_headless(const std::string& script, const std::function<void()>& body,
                              headless::Config config) {
  std::string error;
  if (!headless::parse_script(script, config.script, error)) {
    ADD_FAILURE() << "bad test script: " << error;
    return {};
  }
  return headless::run(config, [&] {
    game_state_reset();
    body();
    return 0;
  });
}

void enter_game() {
  EXPECT_EQ(gfx_open(), 0);
  gfx_text_scale(3, 1, 2, 1);
  game.screen_w = static_cast<int16_t>(gfx_max_x() + 1);
  game.center_x = static_cast<int16_t>(game.screen_w / 2);
  game.screen_h = static_cast<int16_t>(gfx_max_y() + 1);
  game.center_y = static_cast<int16_t>(game.screen_h / 2);
  game.trail_wait = static_cast<int16_t>(game.frame_wait / 5);
}
