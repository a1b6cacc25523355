// How soon the enemy's head could look at each node.
//
// A head whose diagonal is known runs straight on until the node ahead of it
// is not open field; there it turns to a diagonal the bot cannot foresee,
// and from then on it is taken to go any way at every step. A head whose
// diagonal is unknown goes any way from the start. The times count the
// enemy's steps from now: 1 is the step of the frame in play.
//
//   Reach reach;
//   reach.read_screen();         // where the enemy can go; again after a capture
//   reach.compute(tracker, 120);
//   if (reach.node_time(i, j) > steps_until_done) ...
#pragma once
#include <cstdint>

#include "enemy_tracker.h"
#include "field.h"

namespace bot {

class Reach {
 public:
  static constexpr int NEVER = 0x7FFF;

  Reach();
  // Reads which nodes the enemy moves through: open field and its own
  // colour. They change only with the claimed network and captures.
  void read_screen();
  // Times up to `horizon` steps; later ones read NEVER.
  void compute(const EnemyTracker& tracker, int horizon);
  // The earliest step at which a head could look at node (i, j).
  int node_time(int i, int j) const {
    const int f = cell(i, j);
    int t = face_time_[f];
    if (face_time_[f + 1] < t) t = face_time_[f + 1];
    if (face_time_[f + STRIDE] < t) t = face_time_[f + STRIDE];
    if (face_time_[f + STRIDE + 1] < t) t = face_time_[f + STRIDE + 1];
    return t >= NEVER ? NEVER : t + 1;
  }
  // The earliest step at which a head could stand on face (a, b).
  int face_time(int a, int b) const { return face_time_[cell(a, b)]; }

 private:
  // Faces and nodes share one grid with a border round it: face (a, b) and
  // node (a, b) both sit at cell (a + 1, b + 1), so that the node a head
  // looks at and the face it then reaches are fixed offsets from its face.
  static constexpr int STRIDE = FACES_X + 2;
  static constexpr int ROWS = FACES_Y + 2;
  static constexpr int CELLS = STRIDE * ROWS;
  static int cell(int a, int b) { return (b + 1) * STRIDE + a + 1; }

  struct Timed {
    int cell;
    int time;
  };
  static constexpr int MAX_RUN_FACES = EnemyTracker::MAX_HEADS * 256;

  uint16_t face_time_[CELLS];
  int touched_[CELLS];  // cells given a time by the last compute
  int touched_count_ = 0;
  uint8_t passes_[CELLS];  // by node: the enemy moves through it
  int frontier_[CELLS];
  int next_[CELLS];
  Timed run_faces_[MAX_RUN_FACES];
};

}  // namespace bot
