// The colour roles of the graphics surface, which is the game's map: what
// each drawn index means when the game (or a player reading the screen, the
// bot) reads it back.
#pragma once

// Colour roles: what each drawn index means when it is read back.
constexpr int COLOR_EMPTY = 0;    // open field
constexpr int COLOR_CLAIMED = 2;  // the ground the player walks on
constexpr int COLOR_TALLY = 4;    // tally marks, never read back
constexpr int COLOR_MARGIN = 5;   // the ring outside the frame
constexpr int COLOR_PLAYER = 11;  // the cursor and its marks
constexpr int COLOR_EDGE = 12;    // frame, enemy and sparks: deadly
constexpr int COLOR_CUT = 14;     // the cut being drawn, captured regions
