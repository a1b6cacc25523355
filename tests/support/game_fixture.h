// Test support: the game on the headless machine, set up as a player finds it.
#pragma once
#include <functional>
#include <string>

#include "platform/hosts/headless/headless.h"

// Runs `body` on a fresh machine and a fresh game state under the virtual
// clock, with `script` as the input timeline. A malformed script fails the
// calling test.
headless::Result run_headless(const std::string& script, const std::function<void()>& body,
                              headless::Config config = {});

// Inside a run: what the program entry has done before the session starts:
// the graphics surface open, the text scale 3/1 by 2/1, the screen measured.
void enter_game();
