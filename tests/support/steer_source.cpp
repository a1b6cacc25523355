#include "support/steer_source.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "base/game_state.h"
#include "platform/gfx.h"
#include "platform/keyboard.h"

namespace steering {
namespace {

// One step of the player, and the enemy's move per frame along each axis.
constexpr int STEP = 4;
// The field inside the frame.
constexpr Area FIELD{12, 60, 629, 389};
// Pixels kept between the enemy and the ground a cut is going to cover.
constexpr int ENEMY_MARGIN = 8;
// Frames of room beyond those the cut takes.
constexpr int SPARE_FRAMES = 4;
// Milliseconds a player who should move may stand before the steering gives
// up (a spark holds the game up to about a second and a half).
constexpr int64_t STILL_MS = 2000;
// Milliseconds without a sight of the player before giving up: a death, or
// the round ended some other way.
constexpr int64_t LOST_MS = 3000;

// The margin ring is drawn: a round is on the screen, not the title.
bool playfield_shown() { return gfx_get_pixel(4, 54) == COLOR_MARGIN; }

bool player_cell_at(Point p) {
  return gfx_get_pixel(p.x, p.y) == COLOR_PLAYER && gfx_get_pixel(p.x + 1, p.y) == COLOR_PLAYER &&
         gfx_get_pixel(p.x, p.y + 1) == COLOR_PLAYER &&
         gfx_get_pixel(p.x + 1, p.y + 1) == COLOR_PLAYER;
}

// The player's cell: next to where it was seen last (it moves one step a
// frame at most), or anywhere on its lattice when it has not been seen yet.
// Nothing while the game has it drawn in another colour (in the middle of a
// step, during a capture, after the round).
std::optional<Point> find_player(const std::optional<Point>& last) {
  if (last) {
    for (int dy = -STEP; dy <= STEP; dy += STEP) {
      for (int dx = -STEP; dx <= STEP; dx += STEP) {
        const Point p{last->x + dx, last->y + dy};
        if (player_cell_at(p)) return p;
      }
    }
    return std::nullopt;
  }
  for (int y = FIELD.top + 2; y <= FIELD.bottom - 2; y += STEP) {
    for (int x = FIELD.left + 2; x <= FIELD.right - 2; x += STEP) {
      if (player_cell_at({x, y})) return Point{x, y};
    }
  }
  return std::nullopt;
}

int sign(int v) { return (v > 0) - (v < 0); }

// The cursor key that walks from `from` towards `to`.
int key_towards(Point from, Point to) {
  if (to.x < from.x) return KEY_LEFT;
  if (to.x > from.x) return KEY_RIGHT;
  return to.y < from.y ? KEY_UP : KEY_DOWN;
}

// Pixels left to go along the leg from `from` to `to` for a player at `p`;
// -1 when `p` is not on the leg's line or lies behind its start.
int left_to_go(Point from, Point to, Point p) {
  if (from.y == to.y) {
    if (p.y != to.y || sign(p.x - from.x) == -sign(to.x - from.x)) return -1;
    return (to.x - p.x) * sign(to.x - from.x);
  }
  if (p.x != to.x || sign(p.y - from.y) == -sign(to.y - from.y)) return -1;
  return (to.y - p.y) * sign(to.y - from.y);
}

// A leg the steering can walk: straight, along the lattice, two steps or more.
bool walkable(Point from, Point to) {
  const int dx = std::abs(to.x - from.x), dy = std::abs(to.y - from.y);
  return (dx == 0) != (dy == 0) && (dx + dy) % STEP == 0 && dx + dy >= 2 * STEP;
}

// The fewest frames in which the enemy's head, were it at `p`, could be on
// `ground`: it moves one step along each axis a frame, and may turn of
// itself at any frame.
int frames_to(Point p, const Area& ground) {
  const int dx = std::max({ground.left - p.x, p.x - ground.right, 0});
  const int dy = std::max({ground.top - p.y, p.y - ground.bottom, 0});
  return std::max(dx, dy) / STEP;
}

}  // namespace

SteerSource::SteerSource(std::vector<Move> route) : route_(std::move(route)) {
  for (size_t m = 0; m < route_.size(); ++m) {
    for (size_t c = 0; c < route_[m].corners.size(); ++c) {
      const Point corner = route_[m].corners[c];
      if (!legs_.empty() && !walkable(legs_.back().to, corner)) {
        trouble_ = "move " + std::to_string(m) + ", corner " + std::to_string(c) +
                   ": not two steps or more straight on from the corner before";
      }
      legs_.push_back({corner, route_[m].cut && c == 0 ? static_cast<int>(m) : -1});
    }
  }
  if (legs_.empty()) trouble_ = "the route is empty";
  if (!legs_.empty() && legs_[0].cut_begins >= 0) trouble_ = "the route begins with a cut";
}

void SteerSource::at_time(int64_t now_ms) {
  if (!typed_) {
    // Any key starts the game at the title.
    key_text_room("x");
    typed_ = true;
    return;
  }
  if (played_ || !trouble_.empty() || !playfield_shown()) return;
  const std::optional<Point> seen = find_player(player_);
  if (!seen) {
    if (player_ && now_ms - seen_ms_ > LOST_MS) give_up("lost sight of the player", now_ms);
    return;
  }
  if (!player_ || *seen != *player_) moved_ms_ = now_ms;
  player_ = seen;
  seen_ms_ = now_ms;
  steer(*seen, now_ms);
}

int64_t SteerSource::next_typed(int64_t now_ms) { return typed_ ? -1 : now_ms; }

// One look at the player standing at `p`. The game senses the keys at the
// start of a frame, before its wait, so a key held at a wait has already
// been taken into the step that follows it: the steering lets go one step
// short of a corner, when the player has been seen to move on the leg (the
// key has been sensed, and the step under way has it), and takes the next
// leg's key at once, so that the player never stands where the enemy could
// run into it.
void SteerSource::steer(Point p, int64_t now_ms) {
  if (!started_) {
    if (!walkable(p, legs_[0].to)) {
      give_up("no straight leg leads from the player to the first corner", now_ms);
      return;
    }
    started_ = true;
    moved_ms_ = now_ms;
    head_for(p, legs_[0].to, Pace::None);
    return;
  }
  const int left = left_to_go(from_, target_, p);
  if (left < 0) {
    give_up("the player left the leg", now_ms);
  } else if (left == STEP && p != from_) {
    leg_ends(target_, now_ms);
  } else if (left < STEP) {
    give_up("the player reached the corner with the key still held", now_ms);
  } else if (now_ms - moved_ms_ > STILL_MS) {
    give_up("the player does not move", now_ms);
  }
}

// The step under way ends on `corner`: the key for what comes after it.
void SteerSource::leg_ends(Point corner, int64_t now_ms) {
  if (pace_ == Pace::Back) {
    head_for(corner, from_, Pace::Forth);
    return;
  }
  if (leg_ + 1 == legs_.size()) {
    let_go();
    last_release_ms_ = now_ms;
    played_ = true;
    return;
  }
  const Leg& next = legs_[leg_ + 1];
  if (next.cut_begins >= 0 &&
      !cut_is_safe(route_[static_cast<size_t>(next.cut_begins)], corner, 1)) {
    // Wait walking: two steps back along the leg that led here, and forth.
    const Point back{corner.x - 2 * STEP * sign(corner.x - from_.x),
                     corner.y - 2 * STEP * sign(corner.y - from_.y)};
    head_for(corner, back, Pace::Back);
    return;
  }
  waiting_.clear();
  ++leg_;
  head_for(corner, next.to, Pace::None);
}

// The next leg, from `from` (where the step under way ends) to `to`.
void SteerSource::head_for(Point from, Point to, Pace pace) {
  const int key = key_towards(from, to);
  if (key != key_) {
    let_go();
    key_press(key);
    key_ = key;
  }
  from_ = from;
  target_ = to;
  pace_ = pace;
}

// True when `cut`, begun at `start` after `frames_before` more frames, is
// safe from what the screen shows: every segment of the enemy too far from
// the cut's ground to reach it before the cut is home, whichever way the
// enemy turns, and no spark line across the cut's way. Otherwise `waiting_`
// says what is not yet so. A spark to come is chance.
bool SteerSource::cut_is_safe(const Move& cut, Point start, int frames_before) {
  Area ground{start.x, start.y, start.x + 1, start.y + 1};
  int frames = frames_before + SPARE_FRAMES;
  Point from = start;
  for (const Point corner : cut.corners) {
    ground = {std::min(ground.left, corner.x), std::min(ground.top, corner.y),
              std::max(ground.right, corner.x + 1), std::max(ground.bottom, corner.y + 1)};
    const Point step{sign(corner.x - from.x) * 2, sign(corner.y - from.y) * 2};
    for (Point cell = from; cell != corner;) {
      cell = {cell.x + step.x, cell.y + step.y};
      if (gfx_get_pixel(cell.x, cell.y) == COLOR_EDGE) {
        waiting_ = "a deadly line lies across the cut's way";
        return false;
      }
    }
    frames += (std::abs(corner.x - from.x) + std::abs(corner.y - from.y)) / STEP;
    from = corner;
  }
  ground = {ground.left - ENEMY_MARGIN, ground.top - ENEMY_MARGIN, ground.right + ENEMY_MARGIN,
            ground.bottom + ENEMY_MARGIN};
  // The enemy's segments are the only deadly cells on the multiple-of-4
  // lattice: the frame lines, its link cells and spark lines all lie off it.
  bool seen = false;
  for (int y = FIELD.top; y <= FIELD.bottom; y += STEP) {
    for (int x = FIELD.left; x <= FIELD.right; x += STEP) {
      if (gfx_get_pixel(x, y) != COLOR_EDGE) continue;
      seen = true;
      if (cut.enemy_inside && !cut.enemy_inside->holds({x, y})) {
        waiting_ = "the enemy is not yet inside";
        return false;
      }
      if (frames_to({x, y}, ground) <= frames) {
        waiting_ = "the enemy is near the cut's ground";
        return false;
      }
    }
  }
  if (!seen) waiting_ = "the enemy is not in sight";
  return seen;
}

void SteerSource::give_up(const std::string& why, int64_t now_ms) {
  let_go();
  trouble_ = "leg " + std::to_string(leg_) + ", at " + std::to_string(now_ms) + " ms: " + why;
}

void SteerSource::let_go() {
  if (key_ >= 0) key_release(key_);
  key_ = -1;
}

}  // namespace steering
