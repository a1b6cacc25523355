// The chance that a cut dies, from many imagined futures of the enemy.
//
// The enemy's head goes straight on while the node ahead is open field,
// draws a new diagonal at random where it is not, and now and then turns
// about one axis on its own (level + 1 times in 1200 for each axis). The
// risk plays that forward from every possible head, many times, against the
// line as it will stand step by step, and counts the futures in which the
// head looks at a node of the line before the line is done.
//
//   Risk risk;
//   risk.begin();
//   risk.add(node, painted_at_move);   // every node of the line
//   double p = risk.death_chance(tracker, done_at_move, level, rng, 64);
#pragma once
#include <cstdint>

#include "enemy_tracker.h"
#include "field.h"
#include "random.h"

namespace bot {

class Risk {
 public:
  // Forgets the line.
  void begin() { ++generation_; }
  // Node n is painted by the player's move `move` (1: the next frame's
  // step; 0: painted already).
  void add(Node n, int move) {
    const int id = node_id(n.i, n.j);
    mark_[id] = generation_;
    painted_at_[id] = static_cast<uint16_t>(move);
  }
  // The chance that some head looks at a painted node before the move
  // `done` completes the line.
  double death_chance(const EnemyTracker& tracker, int done, int level, Random& rng, int trials);

 private:
  uint32_t mark_[NODE_COUNT] = {};
  uint16_t painted_at_[NODE_COUNT] = {};
  uint32_t generation_ = 1;
};

}  // namespace bot
