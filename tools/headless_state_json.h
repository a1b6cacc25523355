// The game state of kadrix-headless's --state file.
#pragma once
#include <string>

// Every variable of the game state as one JSON object keyed by its name, in
// the order the state declares them; texts converted to UTF-8.
std::string game_state_json();
