// What the screen shows, as a player tells it at a glance: the round's
// field, the white flash of a death or a clear, the tally, the ranking and
// the name prompt; and the game's result on the ranking.
#pragma once

namespace bot {

// The round's screen: the outer rectangle round the margin (claimed, with the
// frame inside it, after a fill leaked out of the field).
bool play_screen();
// The field's black shows white: a death or a clear has just happened.
bool flashing();
// The tally has marked the field's first grid point.
bool tallying();
// The capture that shuts the enemy in leaves the frame claimed.
bool frame_claimed();
// The ranking's question: REPLAY=SPACE QUIT=ESC.
bool ranking_shown();
// The name prompt with its ruler of ten digits.
bool name_asked();
// The score and level of the game just over: its highlighted row of the
// ranking, or the "Out of Lank" line. False when neither can be read.
bool ranking_result(int& score, int& level);

}  // namespace bot
