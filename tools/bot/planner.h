// Choosing cuts: where to leave the claimed network, which way to run, and
// the way back, so that the enemy cannot reach the line before it is done.
//
// A cut is a straight run, an L or a U of steps from one network node to
// another through open field. A capture is taken only when it is safe: no
// node of it can be looked at by the enemy's head (Reach) before the step
// that completes it, with a margin. Among the safe ones the planner takes the
// one that captures most; what a cut captures it finds out by spreading over
// the faces on both sides of the new line, as the game's fill would.
//
// A cut that would shut the enemy in is worth a risk: those are sought round
// the enemy's head whatever the reach says, and weighed by their chance of
// dying (Risk).
//
//   Planner planner;
//   planner.read_screen(player, COLOR_CLAIMED, line, 0);
//   planner.set_enemy(reach, tracker);
//   Plan plan;
//   if (planner.plan_capture(player, rng, plan)) ... walk plan.walk, then cut plan.cut
#pragma once
#include <cstdint>

#include "enemy_tracker.h"
#include "field.h"
#include "random.h"
#include "reach.h"
#include "risk.h"

namespace bot {

constexpr int MAX_STEPS = 1024;

struct Steps {
  uint8_t dir[MAX_STEPS];
  int count = 0;
  void clear() { count = 0; }
  void push(int d) {
    if (count < MAX_STEPS) dir[count++] = static_cast<uint8_t>(d);
  }
};

struct Plan {
  Node start;           // where the cut leaves the network
  Steps walk;           // along the network from the player to `start`
  Steps cut;            // from `start`; the last step reaches the network again
  int value = 0;        // faces it should capture
  bool clears = false;  // it shuts the enemy in
  double risk = 0;      // the chance of dying, for a cut that shuts the enemy in
};

// The margin of steps a cut keeps from the enemy's earliest arrival.
int safety_margin(int steps);
// The steps of a walk to a cut's start that its safety counts on.
int trusted_walk(int walk);

class Planner {
 public:
  // Reads the network and the open field off the screen. The player's node
  // is taken as `player_colour`, the colour it leaves behind, and `line`
  // nodes as part of the line being cut, painted or not.
  void read_screen(Node player, int player_colour, const Node* line, int line_count);
  // The enemy as it stands: its heads and how soon it could be anywhere.
  void set_enemy(const Reach& reach, const EnemyTracker& tracker);
  // The best safe capture from the network node `from`, walked to first.
  bool plan_capture(Node from, Random& rng, Plan& out);
  // The cut from `from` that shuts the enemy in with the least chance of
  // dying, at most `max_risk`, at level `level`.
  bool plan_clear(Node from, Random& rng, Risk& risk, int level, double max_risk, Plan& out);
  // A straight run from the network into the frame, to end a round in
  // which nothing is left to do.
  bool plan_give_up(Node from, Plan& out);
  // While cutting at `from`, the quickest way back to the network that
  // keeps clear of the enemy; `done` nodes are the line so far, which stay
  // in reach until the cut completes. False when there is no way at all.
  bool escape(Node from, const Node* done, int done_count, Steps& out);

 private:
  struct Shape {
    Node start;
    int d1 = 0, k1 = 0;  // out from the network
    int d2 = -1, t = 0;  // across (-1: none)
    int l = 0;           // back, against d1 (a U), or 0
    bool back = false;
    int steps = 0;  // of the cut
    int walk = 0;   // of the walk to its start
    int walls = 0;  // arms along the frame strip
    int estimate = 0;
    int slack = 0;  // the enemy's earliest look less the steps until done
  };

  bool open_step(int id, int dir) const { return (steps_[id] & (0x01 << dir)) != 0; }
  bool ending_step(int id, int dir) const { return (steps_[id] & (0x10 << dir)) != 0; }
  int time_at(int id) const { return time_[id]; }
  bool mid_stretch(int id, int dir) const;
  void walk_from(Node from);
  struct Run {
    uint32_t generation = 0;
    uint16_t open = 0;
    uint16_t low = 0;
    bool ends = false;
  };
  int leg_back(int from_id, int dir, int limit, int& low);
  const Run& run_from(int from_id, int dir);
  void keep(Shape* list, int& count, const Shape& s, bool by_slack);
  void shape_steps(const Shape& s, Steps& out) const;
  bool evaluate(const Shape& s, int& value, bool& clears);
  int region_size();
  bool encloses_heads(const Shape& s) const;
  void finish(const Shape& s, Plan& out) const;

  // Per node: its colour, and the steps a cut may take from it (bit d: arm
  // and next node open field; bit 4 + d: arm open and next node claimed).
  uint8_t colour_[NODE_COUNT];
  uint8_t arm_right_[NODE_COUNT];
  uint8_t arm_down_[NODE_COUNT];
  uint8_t steps_[NODE_COUNT];
  // The enemy's earliest look at each node, and the runs worked out so far.
  uint16_t time_[NODE_COUNT];
  Run runs_[4][NODE_COUNT];
  uint32_t run_generation_ = 0;

  // The walk over the network from the player.
  uint16_t walk_dist_[NODE_COUNT];
  uint8_t walk_dir_[NODE_COUNT];
  int walk_order_[NODE_COUNT];
  int walk_count_ = 0;
  bool walk_ready_ = false;
  Node walk_start_;

  // The ways out of the network a capture may take.
  struct Start {
    int id, dir, budget;
  };
  static constexpr int MAX_STARTS = 4 * NODE_COUNT;
  Start starts_[MAX_STARTS];

  // Candidates kept for a closer look.
  static constexpr int KEEP = 4;
  Shape best_[KEEP];
  int best_count_ = 0;
  int best_floor_ = -1;  // the least estimate kept, once the list is full
  Shape extra_[KEEP];
  int extra_count_ = 0;

  // The spread over faces.
  uint32_t arm_mark_[NODE_COUNT * 2] = {};
  uint32_t face_mark_[FACE_COUNT] = {};
  int face_queue_[2][FACE_COUNT];
  uint32_t generation_ = 0;
  int region_ = -1;

  const Reach* reach_ = nullptr;
  const EnemyTracker* tracker_ = nullptr;
};

}  // namespace bot
