// Telling deaths apart by what the screen showed next to them.
#include "deaths.h"

#include <algorithm>

namespace bot {

namespace {

constexpr int CIRCLE_RADIUS = 12;

bool edge_at(int x, int y) {
  return x >= 0 && y >= 0 && x < GFX_WIDTH && y < GFX_HEIGHT && pixel(x, y) == COLOR_EDGE;
}

}  // namespace

Death step_death(Node from, int dir) {
  const Node to{from.i + STEP_X[dir], from.j + STEP_Y[dir]};
  if (!node_inside(to.i, to.j)) return Death::Frame;
  // The enemy never paints an arm.
  if (arm_colour(from.i, from.j, dir) == COLOR_EDGE) return Death::Line;
  for (int d = 0; d < 4; ++d) {
    if (d == opposite(dir)) continue;
    if (node_inside(to.i + STEP_X[d], to.j + STEP_Y[d]) &&
        arm_colour(to.i, to.j, d) == COLOR_EDGE) {
      return Death::Line;
    }
  }
  // A link of the chain: the faces at its corners are segments.
  for (int d = 0; d < 4; ++d) {
    const int a = DIAG_X[d] > 0 ? to.i + 1 : to.i;
    const int b = DIAG_Y[d] > 0 ? to.j + 1 : to.j;
    if (face_colour(a, b) == COLOR_EDGE) return Death::Enemy;
  }
  return Death::Line;
}

Death circle_death(const EnemyTracker& tracker, Node player) {
  // The circle is the only thing in the tally's colour before the tally.
  int min_x = GFX_WIDTH, max_x = -1, min_y = GFX_HEIGHT, max_y = -1;
  const uint8_t* pixels = plane();
  for (int y = 0; y < GFX_HEIGHT; ++y) {
    const uint8_t* row = pixels + y * GFX_WIDTH;
    for (int x = 0; x < GFX_WIDTH; ++x) {
      if (row[x] != COLOR_TALLY) continue;
      min_x = std::min(min_x, x);
      max_x = std::max(max_x, x);
      min_y = std::min(min_y, y);
      max_y = std::max(max_y, y);
    }
  }
  if (max_x < 0) return Death::Enemy;
  // Near the surface's edge only one side of the circle shows.
  const int cx = min_x > 0 ? min_x + CIRCLE_RADIUS : max_x - CIRCLE_RADIUS;
  const int cy = min_y > 0 ? min_y + CIRCLE_RADIUS : max_y - CIRCLE_RADIUS;
  if (cx == node_px(-1) || cx == node_px(NODES_X) || cy == node_py(-1) || cy == node_py(NODES_Y)) {
    return Death::Frame;
  }

  // Only a node is where the enemy's head looks.
  const bool on_node = (cx - NODE_X0) % 4 == 0 && (cy - NODE_Y0) % 4 == 0;
  const int i = (cx - NODE_X0) / 4;
  const int j = (cy - NODE_Y0) / 4;
  bool head_beside = false;
  if (on_node) {
    for (const Head& h : tracker) {
      if ((h.a == i || h.a == i + 1) && (h.b == j || h.b == j + 1)) head_beside = true;
    }
  }
  bool line_beside = false;
  bool chain_beside = false;
  for (int d = 0; d < 4; ++d) {
    if (edge_at(cx + 2 * STEP_X[d], cy + 2 * STEP_Y[d])) line_beside = true;
    if (edge_at(cx + 2 * DIAG_X[d], cy + 2 * DIAG_Y[d])) chain_beside = true;
  }
  const bool by_enemy = on_node && (head_beside || (chain_beside && !line_beside));
  // At the player's own cell the enemy or a spark ran into the player;
  // anywhere else into the line being cut.
  if (player.i >= 0 && cx == node_px(player.i) && cy == node_py(player.j)) {
    return by_enemy ? Death::Enemy : Death::Spark;
  }
  return by_enemy ? Death::Cut : Death::Spark;
}

}  // namespace bot
