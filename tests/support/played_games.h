// Test support: games as a player plays them, as scripts of kadrix-headless.
#pragma once
#include <string>

namespace played_games {

// Two games: three rounds that each cut up into the frame, the ranking (Bob
// with 15 points, at 40565 ms), REPLAY at 60000; in the second game a few
// steps, ESC, and RETURN in the dialog: the game is saved and the program
// ends. Played with --clock 1000 --date 2026-12-20 and the name Bob.
constexpr const char* TWO_GAMES =
    "0 type x\n"
    "0 down LEFT\n500 up LEFT\n500 down UP\n12854 up UP\n"
    "12855 down LEFT\n13355 up LEFT\n13355 down UP\n25709 up UP\n"
    "25710 down LEFT\n26210 up LEFT\n26210 down UP\n"
    "60000 type \\s\n"
    "60100 up UP\n60200 down RIGHT\n60400 up RIGHT\n60600 down ESC\n60700 up ESC\n"
    "61000 type \\r\n";

// The first game alone: the run ends at the ranking, waiting for a key.
inline std::string first_game() {
  const std::string all = TWO_GAMES;
  return all.substr(0, all.find("60000"));
}

}  // namespace played_games
