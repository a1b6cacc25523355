// Test support: a player at the keyboard who plays by what the screen shows.
//
// SteerSource is an input source for headless::run (platform/input_source.h).
// It types a key to start the game, then plays a route of walks and cuts.
// At every wait of the game it looks at the surface as a player looks at
// the screen, and at nothing else: the player's cell (COLOR_PLAYER in the
// field) and the enemy's segments (COLOR_EDGE on the multiple-of-4
// lattice). It holds each leg's key until the cell is one step short of the
// leg's corner, and there lets go of it and takes the next leg's key. Before
// a cut leaves the claimed ground it walks to and fro on claimed ground (a
// player standing at its edge can be run into, a walking one cannot) until
// the enemy is too far from the cut's ground to reach it in the frames the
// cut takes, and until no deadly line lies across the cut's way.
//
//   steering::SteerSource steer(route);
//   headless::Config config;
//   config.source = &steer;
//   headless::run(config, [&] { return kadrix_main(argc, argv); });
//   if (!steer.route_played()) ... steer.trouble() or steer.waiting() says why
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/input_source.h"

namespace steering {

struct Point {
  int x = 0;
  int y = 0;
};
inline bool operator==(Point a, Point b) { return a.x == b.x && a.y == b.y; }
inline bool operator!=(Point a, Point b) { return !(a == b); }

// A rectangle of pixels, its edges included.
struct Area {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool holds(Point p) const { return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom; }
};

// One move of a route: a walk over claimed ground, or a cut that leaves it
// and comes home. Each corner is reached from the one before (the first
// from where the player stands when the move begins) with one key held:
// straight along an axis, on the player's lattice, and at least two steps
// (8 pixels) long, so that the key is seen to move the player before it is
// let go. A cut must come after a leg of claimed ground: the player waits
// walking to and fro on it.
struct Move {
  bool cut = false;
  std::vector<Point> corners;
  // For the cut that shuts the enemy in: where the whole chain must be
  // before the cut begins.
  std::optional<Area> enemy_inside;
};

class SteerSource : public InputSource {
 public:
  explicit SteerSource(std::vector<Move> route);

  void at_time(int64_t now_ms) override;
  int64_t next_typed(int64_t now_ms) override;

  // True once the last leg's key has been let go one step short of its
  // corner: the step that ends the route is under way.
  bool route_played() const { return played_; }
  // Why the steering gave up before the end of the route; empty while all
  // goes to plan.
  const std::string& trouble() const { return trouble_; }
  // What the player is waiting for before the next cut; empty when not.
  const std::string& waiting() const { return waiting_; }
  // When the last leg's key was let go (the wait of the frame whose step
  // reaches the last corner).
  int64_t last_release_ms() const { return last_release_ms_; }

 private:
  // A leg of the route: its corner, and the move of the cut it begins (-1:
  // none).
  struct Leg {
    Point to;
    int cut_begins = -1;
  };
  // Walking to and fro before a cut: back along the leg that led to its
  // start, and forth to the start again.
  enum class Pace { None, Back, Forth };

  void steer(Point player, int64_t now_ms);
  void leg_ends(Point corner, int64_t now_ms);
  void head_for(Point from, Point to, Pace pace);
  bool cut_is_safe(const Move& cut, Point start, int frames_before);
  void give_up(const std::string& why, int64_t now_ms);
  void let_go();

  std::vector<Move> route_;
  std::vector<Leg> legs_;
  size_t leg_ = 0;  // the route leg being walked, or whose corner is paced at
  bool started_ = false;
  bool typed_ = false;
  bool played_ = false;
  std::string trouble_;
  std::string waiting_;

  Point from_;    // where the leg being walked starts
  Point target_;  // and its corner
  Pace pace_ = Pace::None;
  int key_ = -1;  // the key held, -1 for none

  std::optional<Point> player_;  // where the player's cell was last seen
  int64_t seen_ms_ = 0;          // and when
  int64_t moved_ms_ = 0;         // when it was last seen to move (or the key went down)
  int64_t last_release_ms_ = -1;
};

}  // namespace steering
