// The cuts the bot weighs, their safety and what they capture.
#include "planner.h"

#include <algorithm>
#include <iterator>

namespace bot {

namespace {

constexpr int OPEN_BIT = 0x01;    // << dir: arm and next node open field
constexpr int ENDING_BIT = 0x10;  // << dir: arm open, next node claimed
// Shutting the enemy in is worth more than any capture.
constexpr int CLEAR_VALUE = 1 << 20;
// How far the bot looks for a cut that shuts the enemy in: steps walked
// first, steps of the cut, and how much larger than the least the
// rectangle round the enemy may be.
constexpr int CLEAR_WALK = 40;
constexpr int CLEAR_STEPS = 48;
constexpr int CLEAR_SLACK = 4;
// Imagined futures for a first weighing of each cut that shuts the enemy in;
// the one chosen is weighed again, with more, at its start.
constexpr int RISK_TRIALS = 24;
// Steps of walking the planner counts on: beyond them the enemy could be
// anywhere, and the cut is weighed again when the player gets there.
constexpr int TRUSTED_WALK = 8;
// A capture's worth in faces for each arm of it that walls the frame strip
// off: the fewer ways the enemy's region has to the frame, the shorter the
// cut that shuts it in at last.
constexpr int WALL_VALUE = 24;
// The most inner steps the search of captures takes in one plan; the ways
// out with most time are looked at first.
constexpr int WORK_LIMIT = 12000;

int next_id(int id, int dir) { return id + STEP_X[dir] + STEP_Y[dir] * NODES_X; }
int left_of(int dir) { return (dir + 3) & 3; }
int right_of(int dir) { return (dir + 1) & 3; }

// The arm between face (a, b) and its neighbour on `side` (the player's
// directions): its pixel, and its index where a line may run on it (-1 on
// the frame strip, where none does).
struct FaceArm {
  int pixel, id;
};

inline FaceArm face_arm(int a, int b, int side) {
  const int at = face_py(b) * GFX_WIDTH + face_px(a);
  switch (side) {
    case DIR_RIGHT:  // to (a + 1, b): the arm below node (a, b - 1)
      return {at + 2, b >= 1 ? 2 * node_id(a, b - 1) + 1 : -1};
    case DIR_DOWN:  // to (a, b + 1): the arm right of node (a - 1, b)
      return {at + 2 * GFX_WIDTH, a >= 1 ? 2 * node_id(a - 1, b) : -1};
    case DIR_LEFT:  // the arm below node (a - 1, b - 1)
      return {at - 2, b >= 1 && a >= 1 ? 2 * node_id(a - 1, b - 1) + 1 : -1};
    default:  // up: the arm right of node (a - 1, b - 1)
      return {at - 2 * GFX_WIDTH, a >= 1 && b >= 1 ? 2 * node_id(a - 1, b - 1) : -1};
  }
}

// The index of the arm a step from node (i, j) along `dir` passes.
int step_arm(int i, int j, int dir) {
  switch (dir) {
    case DIR_RIGHT:
      return 2 * node_id(i, j);
    case DIR_DOWN:
      return 2 * node_id(i, j) + 1;
    case DIR_LEFT:
      return 2 * node_id(i - 1, j);
    default:
      return 2 * node_id(i, j - 1) + 1;
  }
}

}  // namespace

int safety_margin(int steps) { return 3 + steps / 6; }

namespace {

// safety_margin for every count of steps a cut can have.
struct Margins {
  int of[MAX_STEPS + 2];
  Margins() {
    for (int k = 0; k < MAX_STEPS + 2; ++k) of[k] = safety_margin(k);
  }
};
const Margins margins;

int margin(int steps) { return margins.of[std::min(steps, MAX_STEPS + 1)]; }

}  // namespace

namespace {

// The distances out from the network at which a cut turns.
bool corner_distance(int k1) {
  if (k1 <= 8) return true;
  if (k1 <= 24) return (k1 & 1) == 0;
  return k1 % 4 == 0;
}

}  // namespace

int trusted_walk(int walk) { return std::min(walk, TRUSTED_WALK); }

namespace {

// True for node coordinates on the field's outermost rows and columns, next
// to the strip along the frame.
bool outer_row(int j) { return j == 0 || j == NODES_Y - 1; }
bool outer_column(int i) { return i == 0 || i == NODES_X - 1; }

// Arms of a straight run from node (i, j) along `dir` that lie next to the
// strip: claiming them walls the enemy's region off from the frame.
int wall_arms(int i, int j, int dir, int arms) {
  const bool along = STEP_X[dir] != 0 ? outer_row(j) : outer_column(i);
  return along ? arms : 0;
}

}  // namespace

void Planner::read_screen(Node player, int player_colour, const Node* line, int line_count) {
  region_ = -1;
  walk_ready_ = false;
  const uint8_t* pixels = plane();
  for (int j = 0; j < NODES_Y; ++j) {
    const uint8_t* row = pixels + node_py(j) * GFX_WIDTH + NODE_X0;
    for (int i = 0; i < NODES_X; ++i) {
      // The player's cell is claimed ground it walks on, wherever it stands.
      const uint8_t* cell = row + 4 * i;
      const int c = cell[0];
      colour_[node_id(i, j)] = static_cast<uint8_t>(c == COLOR_PLAYER ? COLOR_CLAIMED : c);
      arm_right_[node_id(i, j)] = cell[2];
      arm_down_[node_id(i, j)] = cell[2 * GFX_WIDTH];
    }
  }
  if (node_inside(player.i, player.j)) {
    colour_[node_id(player.i, player.j)] = static_cast<uint8_t>(player_colour);
  }
  // The fill that turns a finished line into claimed ground spreads over
  // everything that is not open field: a line must not touch a spark's line
  // with a side, or the fill runs on into the network and every captured
  // region. A spark's line ends against the node it stopped at.
  for (int j = 0; j < NODES_Y; ++j) {
    for (int i = 0; i < NODES_X; ++i) {
      const int id = node_id(i, j);
      if (colour_[id] != COLOR_EMPTY) continue;
      const bool touches =
          arm_right_[id] == COLOR_EDGE || arm_down_[id] == COLOR_EDGE ||
          (i > 0 ? arm_right_[id - 1] : pixels[node_py(j) * GFX_WIDTH + 12]) == COLOR_EDGE ||
          (j > 0 ? arm_down_[id - NODES_X] : pixels[(NODE_Y0 - 2) * GFX_WIDTH + node_px(i)]) ==
              COLOR_EDGE;
      if (touches) colour_[id] = COLOR_EDGE;
    }
  }
  for (int k = 0; k < line_count; ++k) colour_[node_id(line[k].i, line[k].j)] = COLOR_CUT;

  // The arms to the right and below tell the steps both ways.
  std::fill(std::begin(steps_), std::end(steps_), static_cast<uint8_t>(0));
  for (int j = 0; j < NODES_Y; ++j) {
    for (int i = 0; i < NODES_X; ++i) {
      const int id = node_id(i, j);
      const int here = colour_[id];
      if (i + 1 < NODES_X && arm_right_[id] == COLOR_EMPTY) {
        const int there = colour_[id + 1];
        if (there == COLOR_EMPTY) steps_[id] |= OPEN_BIT << DIR_RIGHT;
        if (there == COLOR_CLAIMED) steps_[id] |= ENDING_BIT << DIR_RIGHT;
        if (here == COLOR_EMPTY) steps_[id + 1] |= OPEN_BIT << DIR_LEFT;
        if (here == COLOR_CLAIMED) steps_[id + 1] |= ENDING_BIT << DIR_LEFT;
      }
      if (j + 1 < NODES_Y && arm_down_[id] == COLOR_EMPTY) {
        const int there = colour_[id + NODES_X];
        if (there == COLOR_EMPTY) steps_[id] |= OPEN_BIT << DIR_DOWN;
        if (there == COLOR_CLAIMED) steps_[id] |= ENDING_BIT << DIR_DOWN;
        if (here == COLOR_EMPTY) steps_[id + NODES_X] |= OPEN_BIT << DIR_UP;
        if (here == COLOR_CLAIMED) steps_[id + NODES_X] |= ENDING_BIT << DIR_UP;
      }
    }
  }
  ++run_generation_;
}

void Planner::set_enemy(const Reach& reach, const EnemyTracker& tracker) {
  reach_ = &reach;
  tracker_ = &tracker;
  for (int j = 0; j < NODES_Y; ++j) {
    for (int i = 0; i < NODES_X; ++i)
      time_[node_id(i, j)] = static_cast<uint16_t>(reach.node_time(i, j));
  }
  ++run_generation_;
}

// True when both neighbours of the network node along the stretch it lies
// on are network nodes with the same open step.
bool Planner::mid_stretch(int id, int dir) const {
  const int side = right_of(dir);
  const Node n = node_of(id);
  for (const int d : {side, opposite(side)}) {
    const int i = n.i + STEP_X[d];
    const int j = n.j + STEP_Y[d];
    if (!node_inside(i, j)) return false;
    const int other = node_id(i, j);
    if (colour_[other] != COLOR_CLAIMED || !open_step(other, dir)) return false;
  }
  return true;
}

void Planner::walk_from(Node from) {
  // The walks of one reading of the screen from one place are the same.
  if (walk_ready_ && walk_start_ == from) return;
  walk_ready_ = true;
  walk_start_ = from;
  std::fill(std::begin(walk_dist_), std::end(walk_dist_), static_cast<uint16_t>(0xFFFF));
  walk_count_ = 0;
  const int start = node_id(from.i, from.j);
  walk_dist_[start] = 0;
  walk_dir_[start] = 0;
  walk_order_[walk_count_++] = start;
  for (int k = 0; k < walk_count_; ++k) {
    const int id = walk_order_[k];
    const Node n = node_of(id);
    for (int dir = 0; dir < 4; ++dir) {
      const int ni = n.i + STEP_X[dir];
      const int nj = n.j + STEP_Y[dir];
      if (!node_inside(ni, nj)) continue;
      const int other = node_id(ni, nj);
      if (walk_dist_[other] != 0xFFFF || colour_[other] != COLOR_CLAIMED) continue;
      const int arm = arm_colour(n.i, n.j, dir);
      if (arm == COLOR_CUT || arm == COLOR_EDGE) continue;
      walk_dist_[other] = static_cast<uint16_t>(walk_dist_[id] + 1);
      walk_dir_[other] = static_cast<uint8_t>(dir);
      walk_order_[walk_count_++] = other;
    }
  }
}

// Steps from `from_id` along `dir` through open field until one reaches the
// network: their number, or -1 when the way is shut or longer than `limit`.
// `low` takes in the enemy's earliest look at the nodes passed.
int Planner::leg_back(int from_id, int dir, int limit, int& low) {
  const Run& run = run_from(from_id, dir);
  if (!run.ends || run.open + 1 > limit) return -1;
  low = std::min<int>(low, run.low);
  return run.open + 1;
}

// The straight run from a node: its open steps, whether the step after them
// reaches the network, and the enemy's earliest look at the nodes passed.
// Worked out once a plan for each node and direction, from the far end back.
const Planner::Run& Planner::run_from(int from_id, int dir) {
  Run* runs = runs_[dir];
  int chain[NODES_X + NODES_Y];
  int length = 0;
  int id = from_id;
  while (runs[id].generation != run_generation_ && open_step(id, dir)) {
    chain[length++] = id;
    id = next_id(id, dir);
  }
  if (runs[id].generation != run_generation_) {
    runs[id] = {run_generation_, 0, Reach::NEVER, ending_step(id, dir)};
  }
  for (int k = length - 1; k >= 0; --k) {
    const Run& after = runs[id];
    runs[chain[k]] = {run_generation_, static_cast<uint16_t>(after.open + 1),
                      std::min(after.low, time_[id]), after.ends};
    id = chain[k];
  }
  return runs[from_id];
}

// Keeps the shape among the best few of the list, by its estimate or by its
// slack.
void Planner::keep(Shape* list, int& count, const Shape& s, bool by_slack) {
  auto worse = [by_slack](const Shape& x, const Shape& y) {
    return by_slack ? x.slack < y.slack : x.estimate < y.estimate;
  };
  int at = count;
  if (count == KEEP) {
    at = 0;
    for (int k = 1; k < KEEP; ++k) {
      if (worse(list[k], list[at])) at = k;
    }
    if (!worse(list[at], s)) return;
  } else {
    ++count;
  }
  list[at] = s;
  if (list == best_ && !by_slack && count == KEEP) {
    best_floor_ = list[0].estimate;
    for (int k = 1; k < KEEP; ++k) best_floor_ = std::min(best_floor_, list[k].estimate);
  }
}

bool Planner::plan_capture(Node from, Random& rng, Plan& out) {
  walk_from(from);
  best_count_ = 0;
  extra_count_ = 0;
  best_floor_ = -1;

  // The ways out of the network, those with the most time before the enemy
  // could come first.
  int start_count = 0;
  for (int k = 0; k < walk_count_; ++k) {
    const int a_id = walk_order_[k];
    const Node a = node_of(a_id);
    const int w = trusted_walk(walk_dist_[a_id]);
    for (int d1 = 0; d1 < 4; ++d1) {
      if (!open_step(a_id, d1)) continue;
      // Along a straight stretch of the network every other node will do;
      // where the stretch turns or ends, every one.
      const int along = STEP_X[d1] != 0 ? a.j : a.i;
      if ((along & 1) != 0 && mid_stretch(a_id, d1)) continue;
      const int budget = time_at(next_id(a_id, d1)) - w - margin(2);
      if (budget < 2 || start_count == MAX_STARTS) continue;
      starts_[start_count++] = {a_id, d1, budget};
    }
  }
  std::stable_sort(starts_, starts_ + start_count,
                   [](const Start& x, const Start& y) { return x.budget > y.budget; });

  int work = 0;
  for (int k = 0; k < start_count && work < WORK_LIMIT; ++k) {
    const int a_id = starts_[k].id;
    const int d1 = starts_[k].dir;
    const int budget = starts_[k].budget;
    // No cut within the budget captures more than an L of it, and the
    // budgets only shrink from here.
    if (budget * budget / 4 + WALL_VALUE * budget <= best_floor_) break;
    const Node a = node_of(a_id);
    const int walked = walk_dist_[a_id];
    const int w = trusted_walk(walked);
    const int back = opposite(d1);
    const bool d1_x = STEP_X[d1] != 0;

    Shape s;
    s.start = a;
    s.d1 = d1;
    s.walk = walked;
    int x = a_id;
    Node c = a;
    int low1 = Reach::NEVER;
    for (int k1 = 1;; ++k1) {
      x = next_id(x, d1);
      c.i += STEP_X[d1];
      c.j += STEP_Y[d1];
      low1 = std::min(low1, time_at(x));
      if (low1 <= w + k1 + 1 + margin(k1 + 1)) break;
      s.k1 = k1;
      const int leg1_walls = wall_arms(a.i, a.j, d1, k1);
      if (ending_step(x, d1)) {
        // Straight across to the network.
        s.d2 = -1;
        s.steps = k1 + 1;
        s.walls = wall_arms(a.i, a.j, d1, k1 + 1);
        s.estimate = k1 + WALL_VALUE * s.walls;
        s.slack = low1 - w - s.steps;
        if (low1 > w + s.steps + margin(s.steps)) keep(extra_, extra_count_, s, true);
        break;
      }
      // Corners at every distance close by, further out at fewer.
      if (corner_distance(k1)) {
        for (const int d2 : {left_of(d1), right_of(d1)}) {
          s.d2 = d2;
          const bool top_on_wall = d1_x ? outer_column(c.i) : outer_row(c.j);
          int y = x;
          Node e = c;
          int low2 = low1;
          for (int t = 1;; ++t) {
            ++work;
            if (ending_step(y, d2)) {
              // An L into a corner of the network.
              s.t = t - 1;
              s.back = false;
              s.l = 0;
              s.steps = k1 + t;
              s.walls = leg1_walls + (top_on_wall ? t : 0);
              s.estimate = k1 * t + WALL_VALUE * s.walls;
              if (low2 > w + s.steps + margin(s.steps) && s.estimate > best_floor_) {
                keep(best_, best_count_, s, false);
              }
              break;
            }
            if (!open_step(y, d2)) break;
            y = next_id(y, d2);
            e.i += STEP_X[d2];
            e.j += STEP_Y[d2];
            low2 = std::min(low2, time_at(y));
            if (low2 <= w + k1 + t + 1 + margin(k1 + t + 1)) break;
            // A U: back against d1 from here, worth a look only if its
            // rectangle could beat the kept ones.
            const int walls_known = leg1_walls + (top_on_wall ? t : 0);
            const bool back_on_wall = d1_x ? outer_row(e.j) : outer_column(e.i);
            const int longest = 2 * k1 + 8;
            if (t * k1 + WALL_VALUE * (walls_known + (back_on_wall ? longest : 0)) <= best_floor_) {
              continue;
            }
            int low3 = low2;
            const int limit = low2 - w - k1 - t - margin(k1 + t) + 1;
            const int l = leg_back(y, back, std::min(limit, longest), low3);
            if (l < 0) continue;
            const int steps = k1 + t + l;
            if (low3 <= w + steps + margin(steps)) continue;
            s.t = t;
            s.l = l;
            s.back = true;
            s.steps = steps;
            s.walls = walls_known + (back_on_wall ? l : 0);
            s.estimate = t * (k1 + l) / 2 + WALL_VALUE * s.walls;
            keep(best_, best_count_, s, false);
          }
        }
      }
      if (!open_step(x, d1)) break;
    }
  }

  // A closer look at the kept ones: what the fill would really take. Of the
  // shapes, the three that look largest; of the straight cuts, the two with
  // most time to spare.
  std::stable_sort(best_, best_ + best_count_,
                   [](const Shape& x, const Shape& y) { return x.estimate > y.estimate; });
  best_count_ = std::min(best_count_, 3);
  std::stable_sort(extra_, extra_ + extra_count_,
                   [](const Shape& x, const Shape& y) { return x.slack > y.slack; });
  extra_count_ = std::min(extra_count_, 2);
  const Shape* chosen = nullptr;
  int chosen_score = 0;
  int chosen_value = 0;
  bool chosen_clears = false;
  for (int list = 0; list < 2; ++list) {
    Shape* shapes = list == 0 ? best_ : extra_;
    const int count = list == 0 ? best_count_ : extra_count_;
    for (int k = 0; k < count; ++k) {
      int value = 0;
      bool clears = false;
      if (!evaluate(shapes[k], value, clears)) continue;
      // A long walk costs a little; a little chance between near equals
      // keeps the games apart.
      const int worth = value + WALL_VALUE * shapes[k].walls;
      const int score = clears ? CLEAR_VALUE - shapes[k].steps - shapes[k].walk
                               : worth * (16 + rng.below(4)) / 16 - shapes[k].walk / 2;
      if (score > chosen_score) {
        chosen = &shapes[k];
        chosen_score = score;
        chosen_value = value;
        chosen_clears = clears;
      }
    }
  }
  if (chosen == nullptr) return false;
  finish(*chosen, out);
  out.value = chosen_value;
  out.clears = chosen_clears;
  out.risk = 0;
  return true;
}

bool Planner::plan_clear(Node from, Random& rng, Risk& risk, int level, double max_risk,
                         Plan& out) {
  if (!tracker_->found()) return false;
  walk_from(from);
  // The faces every possible head stands on.
  int fa0 = FACES_X, fa1 = -1, fb0 = FACES_Y, fb1 = -1;
  for (const Head& h : *tracker_) {
    fa0 = std::min(fa0, h.a);
    fa1 = std::max(fa1, h.a);
    fb0 = std::min(fb0, h.b);
    fb1 = std::max(fb1, h.b);
  }
  // Along an axis from node coordinate c, the least run that takes faces
  // lo..hi inside (the faces beyond c + 1 .. c + run going up, c - run + 1
  // .. c going down), or -1 when they lie behind.
  auto need = [](int c, int sign, int lo, int hi) {
    if (sign > 0) return lo >= c + 1 ? hi - c : -1;
    return hi <= c ? c - lo + 1 : -1;
  };

  best_count_ = 0;
  extra_count_ = 0;
  for (int k = 0; k < walk_count_; ++k) {
    const int a_id = walk_order_[k];
    const int w = walk_dist_[a_id];
    if (w > CLEAR_WALK) break;
    const Node a = node_of(a_id);
    for (int d1 = 0; d1 < 4; ++d1) {
      if (!open_step(a_id, d1)) continue;
      Shape s;
      s.start = a;
      s.d1 = d1;
      s.walk = w;
      const bool d1_x = STEP_X[d1] != 0;
      const int k1_need = d1_x ? need(a.i, STEP_X[d1], fa0, fa1) : need(a.j, STEP_Y[d1], fb0, fb1);
      int x = a_id;
      int low1 = Reach::NEVER;
      for (int k1 = 1; k1 < CLEAR_STEPS; ++k1) {
        x = next_id(x, d1);
        low1 = std::min(low1, time_at(x));
        s.k1 = k1;
        if (ending_step(x, d1)) {
          s.d2 = -1;
          s.steps = k1 + 1;
          s.slack = low1 - w - s.steps;
          keep(extra_, extra_count_, s, true);
          break;
        }
        if (k1 >= k1_need && k1_need > 0 && k1 <= k1_need + CLEAR_SLACK) {
          for (const int d2 : {left_of(d1), right_of(d1)}) {
            const int t_need =
                d1_x ? need(a.j, STEP_Y[d2], fb0, fb1) : need(a.i, STEP_X[d2], fa0, fa1);
            if (t_need <= 0 || k1 + t_need + 1 > CLEAR_STEPS) continue;
            s.d2 = d2;
            int y = x;
            int low2 = low1;
            for (int t = 1; k1 + t < CLEAR_STEPS; ++t) {
              if (ending_step(y, d2)) {
                if (t - 1 >= t_need) {
                  s.t = t - 1;
                  s.back = false;
                  s.l = 0;
                  s.steps = k1 + t;
                  s.slack = low2 - w - s.steps;
                  keep(best_, best_count_, s, true);
                }
                break;
              }
              if (!open_step(y, d2)) break;
              y = next_id(y, d2);
              low2 = std::min(low2, time_at(y));
              if (t < t_need || t > t_need + CLEAR_SLACK) continue;
              int low3 = low2;
              const int l = leg_back(y, opposite(d1), CLEAR_STEPS - k1 - t, low3);
              if (l < 0) continue;
              s.t = t;
              s.l = l;
              s.back = true;
              s.steps = k1 + t + l;
              s.slack = low3 - w - s.steps;
              keep(best_, best_count_, s, true);
            }
          }
        }
        if (!open_step(x, d1)) break;
      }
    }
  }

  // The chance of dying first, which is quick to find; then, from the
  // least, whether the cut really shuts the enemy in.
  struct Weighed {
    const Shape* shape;
    double risk;
  };
  Weighed weighed[2 * KEEP];
  int weighed_count = 0;
  for (int list = 0; list < 2; ++list) {
    const Shape* shapes = list == 0 ? best_ : extra_;
    const int count = list == 0 ? best_count_ : extra_count_;
    for (int k = 0; k < count; ++k) {
      const Shape& s = shapes[k];
      Steps steps;
      shape_steps(s, steps);
      risk.begin();
      Node n = s.start;
      for (int m = 0; m + 1 < steps.count; ++m) {
        n = {n.i + STEP_X[steps.dir[m]], n.j + STEP_Y[steps.dir[m]]};
        risk.add(n, s.walk + m + 1);
      }
      const double p = risk.death_chance(*tracker_, s.walk + s.steps, level, rng, RISK_TRIALS);
      if (p <= max_risk) weighed[weighed_count++] = {&s, p};
    }
  }
  const Shape* chosen = nullptr;
  double chosen_risk = 1;
  while (weighed_count > 0 && chosen == nullptr) {
    // The least risk, and of equal risks the quickest.
    int least = 0;
    for (int k = 1; k < weighed_count; ++k) {
      const Weighed& x = weighed[k];
      const Weighed& y = weighed[least];
      if (x.risk < y.risk ||
          (x.risk == y.risk && x.shape->walk + x.shape->steps < y.shape->walk + y.shape->steps)) {
        least = k;
      }
    }
    const Weighed w = weighed[least];
    weighed[least] = weighed[--weighed_count];
    int value = 0;
    bool clears = false;
    if (evaluate(*w.shape, value, clears) && clears) {
      chosen = w.shape;
      chosen_risk = w.risk;
    }
  }
  if (chosen == nullptr) return false;
  finish(*chosen, out);
  out.value = CLEAR_VALUE;
  out.clears = true;
  out.risk = chosen_risk;
  return true;
}

bool Planner::plan_give_up(Node from, Plan& out) {
  walk_from(from);
  for (int k = 0; k < walk_count_; ++k) {
    const int a_id = walk_order_[k];
    const Node a = node_of(a_id);
    for (int dir = 0; dir < 4; ++dir) {
      // Straight through open field to the frame.
      int id = a_id;
      Node n = a;
      int steps = 0;
      while (node_inside(n.i + STEP_X[dir], n.j + STEP_Y[dir]) && open_step(id, dir)) {
        id = next_id(id, dir);
        n = node_of(id);
        ++steps;
      }
      if (node_inside(n.i + STEP_X[dir], n.j + STEP_Y[dir])) continue;
      if (steps == 0 && arm_colour(a.i, a.j, dir) == COLOR_CUT) continue;
      Shape s;
      s.start = a;
      s.d1 = dir;
      s.k1 = steps;
      s.d2 = -1;
      finish(s, out);
      out.value = 0;
      out.clears = false;
      out.risk = 1;
      return true;
    }
  }
  return false;
}

void Planner::finish(const Shape& s, Plan& out) const {
  out.start = s.start;
  out.walk.clear();
  int reversed[MAX_STEPS];
  int len = 0;
  for (int id = node_id(s.start.i, s.start.j); walk_dist_[id] != 0 && len < MAX_STEPS;) {
    const int dir = walk_dir_[id];
    reversed[len++] = dir;
    id = next_id(id, opposite(dir));
  }
  for (int k = len - 1; k >= 0; --k) out.walk.push(reversed[k]);
  shape_steps(s, out.cut);
}

void Planner::shape_steps(const Shape& s, Steps& out) const {
  out.clear();
  for (int k = 0; k < s.k1; ++k) out.push(s.d1);
  if (s.d2 < 0) {
    out.push(s.d1);
    return;
  }
  for (int k = 0; k < s.t; ++k) out.push(s.d2);
  if (!s.back) {
    out.push(s.d2);
    return;
  }
  for (int k = 0; k < s.l; ++k) out.push(opposite(s.d1));
}

int Planner::region_size() {
  if (region_ >= 0) return region_;
  generation_ += 3;
  const uint32_t mark = generation_;
  int* queue = face_queue_[0];
  int count = 0;
  face_mark_[face_id(0, 0)] = mark;
  queue[count++] = face_id(0, 0);
  for (int k = 0; k < count; ++k) {
    const int f = queue[k];
    const int a = f % FACES_X;
    const int b = f / FACES_X;
    for (int side = 0; side < 4; ++side) {
      const int na = a + STEP_X[side];
      const int nb = b + STEP_Y[side];
      if (!face_inside(na, nb)) continue;
      const int g = face_id(na, nb);
      if (face_mark_[g] == mark) continue;
      const FaceArm arm = face_arm(a, b, side);
      if (plane()[arm.pixel] == COLOR_CLAIMED) continue;
      face_mark_[g] = mark;
      queue[count++] = g;
    }
  }
  region_ = count;
  return region_;
}

// Spreads from the faces on both sides of the cut's first arm, one face
// each in turn, until one side runs out: that side is either the pocket the
// cut closes, or, when it touches the frame strip, the outside, and the
// pocket is the rest of the enemy's region. The cut clears the level when
// every possible head is in the pocket.
bool Planner::evaluate(const Shape& s, int& value, bool& clears) {
  generation_ += 3;
  const uint32_t arm_mark = generation_;
  const uint32_t side_mark[2] = {generation_ + 1, generation_ + 2};

  Steps steps;
  shape_steps(s, steps);
  int i = s.start.i;
  int j = s.start.j;
  for (int k = 0; k < steps.count; ++k) {
    const int dir = steps.dir[k];
    arm_mark_[step_arm(i, j, dir)] = arm_mark;
    i += STEP_X[dir];
    j += STEP_Y[dir];
  }

  // The two faces beside the first arm.
  const int si = s.start.i;
  const int sj = s.start.j;
  int seeds[2];
  switch (s.d1) {
    case DIR_RIGHT:
      seeds[0] = face_id(si + 1, sj);
      seeds[1] = face_id(si + 1, sj + 1);
      break;
    case DIR_LEFT:
      seeds[0] = face_id(si, sj);
      seeds[1] = face_id(si, sj + 1);
      break;
    case DIR_DOWN:
      seeds[0] = face_id(si, sj + 1);
      seeds[1] = face_id(si + 1, sj + 1);
      break;
    default:
      seeds[0] = face_id(si, sj);
      seeds[1] = face_id(si + 1, sj);
      break;
  }

  int head[2] = {0, 0};
  int tail[2] = {0, 0};
  bool strip[2] = {false, false};
  for (int side = 0; side < 2; ++side) {
    face_mark_[seeds[side]] = side_mark[side];
    face_queue_[side][tail[side]++] = seeds[side];
  }
  int done = -1;
  while (done < 0) {
    for (int side = 0; side < 2 && done < 0; ++side) {
      if (head[side] == tail[side]) {
        done = side;
        break;
      }
      const int f = face_queue_[side][head[side]++];
      const int a = f % FACES_X;
      const int b = f / FACES_X;
      if (face_on_strip(a, b)) strip[side] = true;
      for (int dir = 0; dir < 4; ++dir) {
        const int na = a + STEP_X[dir];
        const int nb = b + STEP_Y[dir];
        if (!face_inside(na, nb)) continue;
        const int g = face_id(na, nb);
        if (face_mark_[g] == side_mark[side]) continue;
        const FaceArm arm = face_arm(a, b, dir);
        if (arm.id >= 0 && arm_mark_[arm.id] == arm_mark) continue;
        if (plane()[arm.pixel] == COLOR_CLAIMED) continue;
        // The two sides meet: the line shuts nothing off.
        if (face_mark_[g] == side_mark[1 - side]) return false;
        face_mark_[g] = side_mark[side];
        face_queue_[side][tail[side]++] = g;
      }
    }
  }

  const int size = tail[done];
  int heads_in_done = 0;
  for (const Head& h : *tracker_) {
    if (face_mark_[face_id(h.a, h.b)] == side_mark[done]) ++heads_in_done;
  }
  if (strip[done]) {
    // The side that ran out is the outside; the pocket is the rest.
    clears = heads_in_done == 0;
    value = region_size() - size;
  } else {
    clears = heads_in_done == tracker_->count();
    value = size;
  }
  return true;
}

bool Planner::escape(Node from, const Node* done, int done_count, Steps& out) {
  int low_done = Reach::NEVER;
  for (int k = 0; k < done_count; ++k) {
    low_done = std::min(low_done, time_at(node_id(done[k].i, done[k].j)));
  }

  // Nearest ways back first; of the first few, the one that stays furthest
  // ahead of the enemy.
  walk_ready_ = false;
  std::fill(std::begin(walk_dist_), std::end(walk_dist_), static_cast<uint16_t>(0xFFFF));
  walk_count_ = 0;
  const int start = node_id(from.i, from.j);
  walk_dist_[start] = 0;
  walk_order_[walk_count_++] = start;
  int best_end = -1;
  int best_dir = 0;
  int best_score = -(1 << 30);
  int best_steps = 0;
  int found = 0;
  for (int k = 0; k < walk_count_ && found < 24; ++k) {
    const int id = walk_order_[k];
    const int dist = walk_dist_[id];
    if (best_end >= 0 && dist > best_steps + 24) break;
    for (int dir = 0; dir < 4; ++dir) {
      if (ending_step(id, dir)) {
        ++found;
        const int steps = dist + 1;
        int low = low_done;
        for (int n = id; n != start; n = next_id(n, opposite(walk_dir_[n]))) {
          low = std::min(low, time_at(n));
        }
        const int score = low - steps - safety_margin(steps);
        if (score > best_score) {
          best_score = score;
          best_end = id;
          best_dir = dir;
          best_steps = steps;
        }
      }
      if (!open_step(id, dir)) continue;
      const int other = next_id(id, dir);
      if (walk_dist_[other] != 0xFFFF) continue;
      walk_dist_[other] = static_cast<uint16_t>(dist + 1);
      walk_dir_[other] = static_cast<uint8_t>(dir);
      walk_order_[walk_count_++] = other;
    }
  }
  if (best_end < 0) return false;
  int path[MAX_STEPS];
  int len = 0;
  path[len++] = best_dir;
  for (int n = best_end; n != start && len < MAX_STEPS; n = next_id(n, opposite(walk_dir_[n]))) {
    path[len++] = walk_dir_[n];
  }
  out.clear();
  for (int k = len - 1; k >= 0; --k) out.push(path[k]);
  return true;
}

}  // namespace bot
