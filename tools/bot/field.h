// What the bot sees of the playfield: the surface, read in place, and the
// two lattices the game keeps to.
//
// Nodes are the player's resting positions, (14 + 4i, 62 + 4j); between two
// neighbouring nodes lies an arm, the cell a step passes through; every line
// of the game is a run of nodes and arms. Faces are the enemy's segment
// positions, (12 + 4a, 60 + 4b): the enemy moves from face to face
// diagonally, through the node at their shared corner, and that node is the
// pixel it looks at. Nodes one step outside the field (i = -1, i = NODES_X,
// j = -1, j = NODES_Y) lie on the frame's lines.
//
// The bot reads only the pixels (gfx_pixels, never copied), the palette a
// player sees, and the console; of the game's own headers it takes the
// colour roles alone.
#pragma once
#include <cstdint>

#include "base/colours.h"
#include "platform/gfx.h"

namespace bot {

constexpr int NODE_X0 = 14;
constexpr int NODE_Y0 = 62;
constexpr int NODES_X = (GFX_WIDTH - 14 - NODE_X0) / 4 + 1;   // 154
constexpr int NODES_Y = (GFX_HEIGHT - 14 - NODE_Y0) / 4 + 1;  // 82
constexpr int NODE_COUNT = NODES_X * NODES_Y;
constexpr int FACES_X = NODES_X + 1;  // 155
constexpr int FACES_Y = NODES_Y + 1;  // 83
constexpr int FACE_COUNT = FACES_X * FACES_Y;

// The four steps of the player: right, down, left, up.
constexpr int DIR_RIGHT = 0;
constexpr int DIR_DOWN = 1;
constexpr int DIR_LEFT = 2;
constexpr int DIR_UP = 3;
constexpr int DIR_NONE = -1;
constexpr int STEP_X[4] = {1, 0, -1, 0};
constexpr int STEP_Y[4] = {0, 1, 0, -1};
inline int opposite(int dir) { return (dir + 2) & 3; }

// The enemy's four diagonals, as signs of x and y.
constexpr int DIAG_X[4] = {1, -1, -1, 1};
constexpr int DIAG_Y[4] = {1, 1, -1, -1};

// The machine's plane, read in place; it stays where it is for the whole run.
inline const uint8_t* plane() {
  static const uint8_t* const pixels = gfx_pixels();
  return pixels;
}
inline int pixel(int x, int y) { return plane()[y * GFX_WIDTH + x]; }

struct Node {
  int i = 0, j = 0;
  bool operator==(const Node&) const = default;
};

inline int node_px(int i) { return NODE_X0 + 4 * i; }
inline int node_py(int j) { return NODE_Y0 + 4 * j; }
inline bool node_inside(int i, int j) { return i >= 0 && i < NODES_X && j >= 0 && j < NODES_Y; }
inline int node_id(int i, int j) { return j * NODES_X + i; }
inline Node node_of(int id) { return {id % NODES_X, id / NODES_X}; }
// The node's colour; one step outside the field it reads the frame.
inline int node_colour(int i, int j) { return pixel(node_px(i), node_py(j)); }
// The colour of the arm from node (i, j) one step in `dir`.
inline int arm_colour(int i, int j, int dir) {
  return pixel(node_px(i) + 2 * STEP_X[dir], node_py(j) + 2 * STEP_Y[dir]);
}

inline int face_px(int a) { return 12 + 4 * a; }
inline int face_py(int b) { return 60 + 4 * b; }
inline bool face_inside(int a, int b) { return a >= 0 && a < FACES_X && b >= 0 && b < FACES_Y; }
inline int face_id(int a, int b) { return b * FACES_X + a; }
inline int face_colour(int a, int b) { return pixel(face_px(a), face_py(b)); }
// Faces on the field's outermost ring: the strip along the frame.
inline bool face_on_strip(int a, int b) {
  return a == 0 || b == 0 || a == FACES_X - 1 || b == FACES_Y - 1;
}

// The node an enemy head on face (a, b) looks at when it moves along
// diagonal `diag`; the face it then reaches is (a + DIAG_X, b + DIAG_Y).
inline int test_node_i(int a, int diag) { return DIAG_X[diag] > 0 ? a : a - 1; }
inline int test_node_j(int b, int diag) { return DIAG_Y[diag] > 0 ? b : b - 1; }

// The enemy moves through a node that is open field or its own kind of
// colour, and turns at anything else and at the frame.
inline bool enemy_passes(int i, int j) {
  if (!node_inside(i, j)) return false;
  const int c = node_colour(i, j);
  return c == COLOR_EMPTY || c == COLOR_EDGE;
}

}  // namespace bot
