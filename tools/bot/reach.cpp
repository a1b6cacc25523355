// The enemy's reach: straight runs while the diagonal is known, then every
// way at once.
#include "reach.h"

#include <algorithm>
#include <iterator>

namespace bot {

namespace {

// From a head's cell, along each diagonal: the node it looks at and the
// face it reaches.
constexpr int look_offset(int diag, int stride) {
  return -(DIAG_Y[diag] < 0 ? stride : 0) - (DIAG_X[diag] < 0 ? 1 : 0);
}
constexpr int move_offset(int diag, int stride) { return DIAG_Y[diag] * stride + DIAG_X[diag]; }

}  // namespace

Reach::Reach() {
  // The border round the faces reads as reached at once, so that nothing
  // spreads there; nodes outside the field (the frame) never pass.
  std::fill(std::begin(face_time_), std::end(face_time_), static_cast<uint16_t>(0));
  for (int b = 0; b < FACES_Y; ++b) {
    for (int a = 0; a < FACES_X; ++a) face_time_[cell(a, b)] = NEVER;
  }
  std::fill(std::begin(passes_), std::end(passes_), static_cast<uint8_t>(0));
}

void Reach::read_screen() {
  const uint8_t* pixels = plane();
  for (int j = 0; j < NODES_Y; ++j) {
    const uint8_t* row = pixels + node_py(j) * GFX_WIDTH + NODE_X0;
    uint8_t* passes = passes_ + cell(0, j);
    for (int i = 0; i < NODES_X; ++i) {
      const int c = row[4 * i];
      passes[i] = c == COLOR_EMPTY || c == COLOR_EDGE;
    }
  }
}

void Reach::compute(const EnemyTracker& tracker, int horizon) {
  constexpr int LOOK[4] = {look_offset(0, STRIDE), look_offset(1, STRIDE), look_offset(2, STRIDE),
                           look_offset(3, STRIDE)};
  constexpr int MOVE[4] = {move_offset(0, STRIDE), move_offset(1, STRIDE), move_offset(2, STRIDE),
                           move_offset(3, STRIDE)};

  for (int k = 0; k < touched_count_; ++k) face_time_[touched_[k]] = NEVER;
  touched_count_ = 0;

  // Where each straight run ends, the head turns: there the spread begins.
  // The faces of the runs are kept aside, so that they do not start a
  // spread of their own.
  Timed sources[EnemyTracker::MAX_HEADS];
  int source_count = 0;
  int run_count = 0;
  for (const Head& h : tracker) {
    int at = cell(h.a, h.b);
    if (h.diag == DIAG_UNKNOWN) {
      sources[source_count++] = {at, 0};
      continue;
    }
    int t = 0;
    run_faces_[run_count++] = {at, 0};
    for (;;) {
      if (t >= horizon || run_count >= MAX_RUN_FACES) break;
      const int to = at + MOVE[h.diag];
      if (!passes_[at + LOOK[h.diag]] || face_time_[to] == 0) {
        // It stands still for the turn and goes on one step later.
        sources[source_count++] = {at, t + 1};
        break;
      }
      at = to;
      ++t;
      run_faces_[run_count++] = {at, t};
    }
  }
  std::stable_sort(sources, sources + source_count,
                   [](const Timed& x, const Timed& y) { return x.time < y.time; });

  // Spread level by level; a source joins at the level of its time.
  int frontier_size = 0;
  int next_source = 0;
  int t = source_count > 0 ? sources[0].time : horizon;
  while (t < horizon) {
    for (; next_source < source_count && sources[next_source].time == t; ++next_source) {
      const int f = sources[next_source].cell;
      if (face_time_[f] > t) {
        face_time_[f] = static_cast<uint16_t>(t);
        frontier_[frontier_size++] = f;
        touched_[touched_count_++] = f;
      }
    }
    int next_size = 0;
    const uint16_t later = static_cast<uint16_t>(t + 1);
    for (int k = 0; k < frontier_size; ++k) {
      const int f = frontier_[k];
      for (int d = 0; d < 4; ++d) {
        const int g = f + MOVE[d];
        if (face_time_[g] <= later || !passes_[f + LOOK[d]]) continue;
        face_time_[g] = later;
        next_[next_size++] = g;
        touched_[touched_count_++] = g;
      }
    }
    std::copy(next_, next_ + next_size, frontier_);
    frontier_size = next_size;
    ++t;
    if (frontier_size == 0) {
      if (next_source == source_count) break;
      t = sources[next_source].time;
    }
  }

  for (int k = 0; k < run_count; ++k) {
    uint16_t& ft = face_time_[run_faces_[k].cell];
    if (run_faces_[k].time < ft) {
      if (ft == NEVER) touched_[touched_count_++] = run_faces_[k].cell;
      ft = static_cast<uint16_t>(run_faces_[k].time);
    }
  }
}

}  // namespace bot
