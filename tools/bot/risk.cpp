// Imagined futures of the enemy's head against a line.
#include "risk.h"

namespace bot {

double Risk::death_chance(const EnemyTracker& tracker, int done, int level, Random& rng,
                          int trials) {
  if (!tracker.found() || trials <= 0) return 1.0;
  const int turn_chance = level + 1;  // in 1200, for each axis
  int deaths = 0;
  for (int trial = 0; trial < trials; ++trial) {
    const Head& h = tracker.heads()[rng.below(tracker.count())];
    int a = h.a;
    int b = h.b;
    int diag = h.diag == DIAG_UNKNOWN ? rng.below(4) : h.diag;
    // The enemy's step t follows the player's move t - 1; the line is
    // claimed before the step after the move that completes it.
    for (int t = 1; t <= done; ++t) {
      const int r = rng.below(1200);
      if (r < turn_chance) {
        diag ^= 1;  // the other sign of x: 0 <-> 1, 2 <-> 3
      } else if (r < 2 * turn_chance) {
        diag = 3 - diag;  // the other sign of y
      }
      const int i = test_node_i(a, diag);
      const int j = test_node_j(b, diag);
      if (node_inside(i, j)) {
        const int id = node_id(i, j);
        if (mark_[id] == generation_ && painted_at_[id] < t) {
          ++deaths;
          break;
        }
      }
      if (!enemy_passes(i, j) || !face_inside(a + DIAG_X[diag], b + DIAG_Y[diag])) {
        diag = rng.below(4);
        continue;
      }
      a += DIAG_X[diag];
      b += DIAG_Y[diag];
    }
  }
  return static_cast<double>(deaths) / trials;
}

}  // namespace bot
