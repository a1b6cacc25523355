// The bot in play: one decision a frame, in the frame's wait.
#include <algorithm>

#include "bot.h"
#include "platform/keyboard.h"

namespace bot {

namespace {

// Frames between plans when the last one found nothing.
constexpr int NOTHING_FOUND_FRAMES = 8;
// Frames the planner's reading of the screen is trusted. The screen changes
// by captures, which the bot makes itself and after which it reads it
// again, and now and then by a spark's line or the enemy's chain, which
// every step looks at anyway.
constexpr int SCREEN_FRAMES = 120;
// Frames the bot waits at the start of a cut that shuts the enemy in, for
// a moment when it is safe enough.
constexpr int MAX_WAIT_FRAMES = 40;
// The chance of dying the bot takes to shut the enemy in; more, the longer
// no safe capture is left.
constexpr double BASE_CLEAR_RISK = 0.08;
constexpr double STUCK_RISK_RATE = 0.0005;  // a frame
constexpr double MAX_CLEAR_RISK = 0.35;
constexpr int RISK_TRIALS = 64;
// Frames without a safe capture or a cut worth its risk after which the bot
// gives the round up against the frame.
constexpr int GIVE_UP_FRAMES = 3000;
// Frames a bot shut in on its own line waits for a way out, looking again
// every few frames, before it gives the round up.
constexpr int TRAPPED_FRAMES = 400;
constexpr int TRAPPED_RETRY_FRAMES = 8;
// Steps of margin kept while a cut runs; it was planned with more.
constexpr int RUNNING_MARGIN = 1;
// Frames a plan found safe goes unchecked while the enemy does as foreseen.
constexpr int RECHECK_FRAMES = 6;
// Steps ahead the enemy's reach is worked out for a plan.
constexpr int PLAN_HORIZON = 400;

constexpr int DIR_KEYS[4] = {KEY_RIGHT, KEY_DOWN, KEY_LEFT, KEY_UP};

bool same(Node a, Node b) { return a.i == b.i && a.j == b.j; }

Node step(Node n, int dir) { return {n.i + STEP_X[dir], n.j + STEP_Y[dir]}; }

}  // namespace

void Bot::play_frame() {
  const Node expected = player_;
  if (!find_player()) return;
  ++frame_count_;
  if (!same(player_, expected) && expected.i >= 0) {
    // Not where the last step should have left it: start afresh.
    phase_ = Phase::None;
  }
  tracker_.update();
  ++frames_since_plan_;
  ++frames_since_screen_;

  const Outcome pending = foresee(player_, cutting_, pending_);
  step_kills_ = pending.dies;
  if (pending.dies) step_death_ = step_death(player_, pending_);
  if (pending.cutting && pending.moves && line_count_ < MAX_STEPS) {
    line_[line_count_++] = pending.next;
  }
  if (pending.completes) {
    // The capture changes the screen: read it again before planning.
    line_count_ = 0;
    phase_ = Phase::None;
    frames_since_screen_ = SCREEN_FRAMES;
  }

  const int next = choose(pending);
  hold(next);
  player_ = pending.next;
  cutting_ = pending.cutting;
  if (!cutting_) line_count_ = 0;
  pending_ = next;
}

// The player's cell, where the last step left it or close by; after a few
// frames that miss it, anywhere on the field.
bool Bot::find_player() {
  if (player_.i >= 0) {
    for (int dj = -1; dj <= 1; ++dj) {
      for (int di = -1; di <= 1; ++di) {
        const int i = player_.i + di;
        const int j = player_.j + dj;
        if (node_inside(i, j) && node_colour(i, j) == COLOR_PLAYER) {
          player_ = {i, j};
          missed_frames_ = 0;
          return true;
        }
      }
    }
    // Not at its place: this is no frame's wait, unless it keeps missing.
    if (++missed_frames_ < 3) return false;
  }
  for (int j = 0; j < NODES_Y; ++j) {
    for (int i = 0; i < NODES_X; ++i) {
      if (node_colour(i, j) == COLOR_PLAYER) {
        player_ = {i, j};
        missed_frames_ = 0;
        phase_ = Phase::None;
        return true;
      }
    }
  }
  return false;
}

// What the step sensed this frame does, read off the screen as it stands
// now: nothing moves between the frame's wait and the player's step.
Bot::Outcome Bot::foresee(Node from, bool cutting, int dir) const {
  Outcome o;
  o.next = from;
  o.cutting = cutting;
  if (dir == DIR_NONE) return o;
  const Node to = step(from, dir);
  const int arm = arm_colour(from.i, from.j, dir);
  const int far = node_colour(to.i, to.j);
  if (arm == COLOR_EDGE || far == COLOR_EDGE || !node_inside(to.i, to.j)) {
    o.dies = true;
    return o;
  }
  // Blocked, with a beep.
  if (far == COLOR_CUT || arm == COLOR_CUT) return o;
  o.moves = true;
  o.next = to;
  if (!cutting) {
    if (far == COLOR_CLAIMED) return o;
    o.cutting = far == COLOR_EMPTY;
    o.completes = !o.cutting;
    return o;
  }
  if (far != COLOR_EMPTY) {
    o.completes = true;
    o.cutting = false;
  }
  return o;
}

int Bot::choose(const Outcome& pending) {
  if (pending.dies) return DIR_NONE;
  if (pending.completes) {
    // The line becomes claimed: stepping back onto it is a walk, whatever
    // the capture takes.
    return opposite(pending_);
  }
  if (pending.cutting) return choose_while_cutting(pending.next);
  return choose_on_network(pending.next);
}

int Bot::choose_on_network(Node at) {
  if (idle_frames_ > 0) {
    // The pause at a round's start: a stroll along the start block, this
    // way or that as chance has it.
    --idle_frames_;
    return stroll(at);
  }
  if (!tracker_.found()) return idle_step(at);
  if (phase_ == Phase::Walk && step_ < plan_.walk.count) {
    const int dir = plan_.walk.dir[step_];
    const Outcome o = foresee(at, false, dir);
    if (o.moves && !o.cutting && (plan_.clears || giving_up_ || plan_still_safe())) {
      ++step_;
      return dir;
    }
    phase_ = Phase::None;
  }
  if (phase_ == Phase::Walk && !same(at, plan_.start)) phase_ = Phase::None;
  if (phase_ == Phase::Walk) {
    // At the start of the cut: go when it is still as good as planned.
    if (plan_.clears ? clear_still_worth() : plan_still_safe()) return begin_cut(at);
    if (plan_.clears && ++waited_ < MAX_WAIT_FRAMES) return idle_step(at);
    phase_ = Phase::None;
  }
  // One plan a frame: a plan the screen turns down at once waits for the next.
  if (frames_since_plan_ < std::max(replan_after_, 1)) return idle_step(at);
  if (!plan_from(at)) {
    stuck_frames_ += NOTHING_FOUND_FRAMES;
    replan_after_ = NOTHING_FOUND_FRAMES;
    return idle_step(at);
  }
  replan_after_ = 0;
  phase_ = Phase::Walk;
  step_ = 0;
  waited_ = 0;
  return choose_on_network(at);
}

int Bot::begin_cut(Node at) {
  const int dir = plan_.cut.dir[0];
  if (!giving_up_) {
    if (!foresee(at, false, dir).cutting) {
      // The screen has changed under the plan.
      phase_ = Phase::None;
      frames_since_screen_ = SCREEN_FRAMES;
      return idle_step(at);
    }
    const Node first = step(at, dir);
    if (tracker_.may_paint_next(first.i, first.j)) return idle_step(at);
  }
  phase_ = Phase::Cut;
  step_ = 1;
  return dir;
}

// The nodes the plan's cut paints, from its start.
int Bot::plan_nodes(Node* out) const {
  int count = 0;
  Node n = plan_.start;
  for (int k = 0; k + 1 < plan_.cut.count; ++k) {
    n = step(n, plan_.cut.dir[k]);
    out[count++] = n;
  }
  return count;
}

bool Bot::plan_still_safe() {
  // Far from the start the enemy may yet be anywhere; the cut is weighed
  // when the walk is nearly done.
  const int walk = plan_.walk.count - step_;
  if (walk > trusted_walk(walk)) return true;
  if (still_as_checked()) return true;
  const int count = plan_nodes(scratch_);
  return checked(nodes_safe(scratch_, count, walk + plan_.cut.count + RUNNING_MARGIN + 1));
}

// A plan found safe stays so while the enemy does as foreseen: its reach
// only moves on by a step a frame, as the plan does. A surprise, and every
// few frames anyway, it is looked at again.
bool Bot::still_as_checked() const {
  return !tracker_.surprised() && checked_plan_ == plan_serial_ &&
         frame_count_ - checked_frame_ < RECHECK_FRAMES;
}

bool Bot::checked(bool safe) {
  if (safe) {
    checked_plan_ = plan_serial_;
    checked_frame_ = frame_count_;
  }
  return safe;
}

bool Bot::clear_still_worth() {
  if (giving_up_) return true;
  const int count = plan_nodes(scratch_);
  risk_.begin();
  for (int k = 0; k < count; ++k) risk_.add(scratch_[k], k + 1);
  const double p = risk_.death_chance(tracker_, plan_.cut.count, level_guess(), rng_, RISK_TRIALS);
  return p <= risk_limit();
}

double Bot::risk_limit() const {
  return std::min(MAX_CLEAR_RISK, BASE_CLEAR_RISK + STUCK_RISK_RATE * stuck_frames_);
}

// The level as the bot has counted it; the screen does not show it.
int Bot::level_guess() const { return 1 + game_.clears; }

bool Bot::plan_from(Node at) {
  frames_since_plan_ = 0;
  if (frames_since_screen_ >= SCREEN_FRAMES) {
    planner_.read_screen(player_, COLOR_CLAIMED, line_, 0);
    reach_.read_screen();
    frames_since_screen_ = 0;
  }
  reach_.compute(tracker_, PLAN_HORIZON);
  planner_.set_enemy(reach_, tracker_);
  Plan clear;
  ++plan_serial_;
  if (planner_.plan_clear(at, rng_, risk_, level_guess(), risk_limit(), clear)) {
    plan_ = clear;
    return true;
  }
  if (planner_.plan_capture(at, rng_, plan_)) {
    stuck_frames_ = 0;
    return true;
  }
  // A round with no capture left and no chance to shut the enemy in: the
  // bot ends it against the frame, as a player gives up.
  if (stuck_frames_ >= GIVE_UP_FRAMES && planner_.plan_give_up(at, plan_)) {
    giving_up_ = true;
    return true;
  }
  return false;
}

int Bot::choose_while_cutting(Node at) {
  if (phase_ == Phase::Cut && step_ < plan_.cut.count) {
    const int dir = plan_.cut.dir[step_];
    if (giving_up_) {
      ++step_;
      return dir;
    }
    const Node to = step(at, dir);
    const int arm = arm_colour(at.i, at.j, dir);
    const int far = node_colour(to.i, to.j);
    const bool open = arm == COLOR_EMPTY && (far == COLOR_EMPTY || far == COLOR_CLAIMED);
    const int remaining = plan_.cut.count - step_;
    if (open && !tracker_.may_paint_next(to.i, to.j) &&
        (plan_.clears || cut_still_safe(at, remaining))) {
      ++step_;
      trapped_frames_ = 0;
      return dir;
    }
  }
  // Shut in by the line itself, spark lines and the frame, the bot looks
  // for a way out now and then, and at last gives the round up.
  if (trapped_frames_ % TRAPPED_RETRY_FRAMES == 0 && reroute(at)) {
    trapped_frames_ = 0;
    phase_ = Phase::Cut;
    step_ = 1;
    return plan_.cut.dir[0];
  }
  phase_ = Phase::None;
  if (++trapped_frames_ < TRAPPED_FRAMES) return DIR_NONE;
  return way_out(at);
}

// The last way out of a trap: into the frame where it is next to the
// player, else into whatever kills.
int Bot::way_out(Node at) {
  int dir_out = DIR_NONE;
  for (int dir = 0; dir < 4; ++dir) {
    if (!foresee(at, true, dir).dies) continue;
    const Node to = step(at, dir);
    if (dir_out == DIR_NONE || !node_inside(to.i, to.j)) dir_out = dir;
  }
  return dir_out;
}

// True while no node of the line, drawn or to come, can be looked at by the
// enemy before the step that completes it.
bool Bot::cut_still_safe(Node at, int remaining) {
  if (still_as_checked()) return true;
  int count = 0;
  for (int k = 0; k < line_count_; ++k) scratch_[count++] = line_[k];
  Node n = at;
  for (int k = step_; k < plan_.cut.count - 1; ++k) {
    n = step(n, plan_.cut.dir[k]);
    scratch_[count++] = n;
  }
  return checked(nodes_safe(scratch_, count, remaining + RUNNING_MARGIN));
}

// True when no head can look at any of the nodes within `need` steps.
bool Bot::nodes_safe(const Node* nodes, int count, int need) {
  if (count == 0) return true;
  int lo_i = nodes[0].i, hi_i = nodes[0].i, lo_j = nodes[0].j, hi_j = nodes[0].j;
  for (int k = 1; k < count; ++k) {
    lo_i = std::min(lo_i, nodes[k].i);
    hi_i = std::max(hi_i, nodes[k].i);
    lo_j = std::min(lo_j, nodes[k].j);
    hi_j = std::max(hi_j, nodes[k].j);
  }
  // A head that many faces from the nodes' corners needs at least that many
  // steps; only a near one needs the enemy's reach worked out.
  bool near = false;
  for (const Head& h : tracker_) {
    const int dx = std::max({0, lo_i - h.a, h.a - (hi_i + 1)});
    const int dy = std::max({0, lo_j - h.b, h.b - (hi_j + 1)});
    if (std::max(dx, dy) + 1 <= need) near = true;
  }
  if (!near) return true;
  reach_.compute(tracker_, need + 2);
  for (int k = 0; k < count; ++k) {
    if (reach_.node_time(nodes[k].i, nodes[k].j) <= need) return false;
  }
  return true;
}

bool Bot::reroute(Node at) {
  planner_.read_screen(player_, COLOR_CUT, line_, line_count_);
  reach_.read_screen();
  // Read with the line on it: read again before the next plan.
  frames_since_screen_ = SCREEN_FRAMES;
  reach_.compute(tracker_, PLAN_HORIZON);
  planner_.set_enemy(reach_, tracker_);
  Steps steps;
  if (!planner_.escape(at, line_, line_count_, steps) || steps.count == 0) return false;
  plan_.start = at;
  plan_.walk.clear();
  plan_.cut = steps;
  plan_.clears = false;
  ++plan_serial_;
  return true;
}

// A step that keeps the player on the network and moving, so that it is no
// still target: into a captured region (blocked, it stays), else back and
// forth along the network.
int Bot::idle_step(Node at) {
  for (int dir = 0; dir < 4; ++dir) {
    const Node to = step(at, dir);
    if (!node_inside(to.i, to.j)) continue;
    if (node_colour(to.i, to.j) == COLOR_CUT && arm_colour(at.i, at.j, dir) != COLOR_EDGE)
      return dir;
  }
  int walk = DIR_NONE;
  for (int k = 0; k < 4 && walk == DIR_NONE; ++k) {
    const int dir = last_idle_ == DIR_NONE ? k : (opposite(last_idle_) + k) & 3;
    const Outcome o = foresee(at, false, dir);
    if (o.moves && !o.cutting && !o.completes) walk = dir;
  }
  last_idle_ = walk;
  return walk;
}

// A walking step in a direction chance picks among the open ones.
int Bot::stroll(Node at) {
  int open[4];
  int count = 0;
  for (int dir = 0; dir < 4; ++dir) {
    const Outcome o = foresee(at, false, dir);
    if (o.moves && !o.cutting && !o.completes) open[count++] = dir;
  }
  return count == 0 ? idle_step(at) : open[rng_.below(count)];
}

void Bot::hold(int dir) {
  if (dir == held_) return;
  if (held_ != DIR_NONE) key_release(DIR_KEYS[held_]);
  if (dir != DIR_NONE) key_press(DIR_KEYS[dir]);
  held_ = dir;
}

}  // namespace bot
