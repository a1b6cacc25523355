// Where the enemy's head is, as far as the screen tells.
//
// The enemy paints only in the frame's colour, and of all the game's objects
// only its segments lie on faces. Its head moves one face a frame along a
// diagonal and turns where the node ahead is not open field; so a face that
// turned that colour since the last frame is where the head went, and where
// no face did, the head either turned in place or ran over its own body. The
// tracker keeps every head the screen still allows, usually one.
//
//   EnemyTracker tracker;
//   tracker.reset();             // a round begins: nothing seen yet
//   tracker.update();            // once a frame, after the enemy's step
//   for (const Head& h : tracker.heads()) ...
#pragma once
#include <cstdint>

#include "field.h"

namespace bot {

// A possible head: its face and its diagonal, or DIAG_UNKNOWN after a turn
// (the game draws the new one at random).
constexpr int DIAG_UNKNOWN = -1;
struct Head {
  int a = 0, b = 0;
  int diag = DIAG_UNKNOWN;
  uint8_t edge_around = 0;  // bit d: the face along diagonal d had the enemy's colour
};

class EnemyTracker {
 public:
  static constexpr int MAX_HEADS = 40;

  void reset();
  // Takes in the enemy's step since the last call.
  void update();
  bool found() const { return count_ > 0; }
  int count() const { return count_; }
  const Head* heads() const { return heads_; }
  const Head* begin() const { return heads_; }
  const Head* end() const { return heads_ + count_; }
  // True when the last step was not the one the heads foretold: a turn, a
  // reversal, or a head lost and found again.
  bool surprised() const { return surprised_; }
  // True when the enemy's next step may paint node (i, j): it is the node
  // ahead of a possible head.
  bool may_paint_next(int i, int j) const;

 private:
  void scan();
  void add(int a, int b, int diag, Head* out, int& n) const;
  void note_surroundings();

  Head heads_[MAX_HEADS];
  int count_ = 0;
  bool surprised_ = false;
};

}  // namespace bot
