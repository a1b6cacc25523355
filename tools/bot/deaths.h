// What killed the player, told from the screen as the player saw it.
//
// A step into the frame's colour shows before it is taken: the node or arm
// ahead is the frame itself, a spark's line (rows and columns of cells, on
// arms too) or the enemy's chain (segments on faces, their links on the
// nodes between). Anything else that kills draws the death circle round the
// point where it met the player's cell or the line: the enemy's head looks
// at the node at its corner, a spark comes along a row or a column.
#pragma once

#include "enemy_tracker.h"
#include "field.h"

namespace bot {

enum class Death {
  Frame,  // stepped towards the frame
  Enemy,  // the enemy ran into the player, or the player into the enemy
  Spark,  // a spark ran into the player or the line
  Line,   // stepped towards a spark's line
  Cut,    // the enemy ran into the line being cut
};

// The death a step from `from` along `dir` runs into, for a step that the
// screen shows to be deadly.
Death step_death(Node from, int dir);

// The death round the circle drawn on the screen, with the player's cell at
// `player` and the enemy's possible heads as the tracker saw them last.
Death circle_death(const EnemyTracker& tracker, Node player);

}  // namespace bot
