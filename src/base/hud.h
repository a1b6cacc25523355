// The HUD along the top of the screen: "KADRIX", the lives left, "SCORE"
// and the score, each number in a box that is cleared before a redraw.
#pragma once

constexpr int LIVES_X = 192;
constexpr int LIVES_RIGHT = 239;
constexpr int SCORE_X = 432;
constexpr int HUD_BOTTOM = 31;
