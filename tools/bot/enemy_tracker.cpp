// The enemy's head, followed from frame to frame on the screen.
#include "enemy_tracker.h"

namespace bot {

namespace {

bool edge_face(int a, int b) { return face_inside(a, b) && face_colour(a, b) == COLOR_EDGE; }

bool edge_node(int i, int j) { return node_inside(i, j) && node_colour(i, j) == COLOR_EDGE; }

}  // namespace

void EnemyTracker::reset() {
  count_ = 0;
  surprised_ = false;
}

void EnemyTracker::add(int a, int b, int diag, Head* out, int& n) const {
  for (int k = 0; k < n; ++k) {
    if (out[k].a == a && out[k].b == b && out[k].diag == diag) return;
  }
  if (n < MAX_HEADS) out[n++] = Head{a, b, diag, 0};
}

// Every face in the enemy's colour. A single one is a head that has just
// come out of its start point, and the node behind it, the link just drawn,
// tells its diagonal; with more, every one of them may be the head.
void EnemyTracker::scan() {
  count_ = 0;
  for (int b = 0; b < FACES_Y; ++b) {
    for (int a = 0; a < FACES_X; ++a) {
      if (face_colour(a, b) == COLOR_EDGE) add(a, b, DIAG_UNKNOWN, heads_, count_);
    }
  }
  if (count_ == 1) {
    Head& h = heads_[0];
    int links = 0;
    int diag = DIAG_UNKNOWN;
    for (int d = 0; d < 4; ++d) {
      // The link of a head that came along d lies on the corner behind it.
      const int i = DIAG_X[d] > 0 ? h.a - 1 : h.a;
      const int j = DIAG_Y[d] > 0 ? h.b - 1 : h.b;
      if (edge_node(i, j)) {
        ++links;
        diag = d;
      }
    }
    if (links == 1) h.diag = diag;
  }
}

void EnemyTracker::note_surroundings() {
  for (int k = 0; k < count_; ++k) {
    Head& h = heads_[k];
    h.edge_around = 0;
    for (int d = 0; d < 4; ++d) {
      if (edge_face(h.a + DIAG_X[d], h.b + DIAG_Y[d])) h.edge_around |= 1u << d;
    }
  }
}

void EnemyTracker::update() {
  surprised_ = false;
  if (count_ == 0) {
    scan();
    surprised_ = count_ > 0;
    note_surroundings();
    return;
  }

  Head next[MAX_HEADS];
  int n = 0;
  // A face newly in the enemy's colour next to a possible head: the head is
  // there, whatever was foretold.
  for (int k = 0; k < count_; ++k) {
    const Head& h = heads_[k];
    for (int d = 0; d < 4; ++d) {
      const int a = h.a + DIAG_X[d];
      const int b = h.b + DIAG_Y[d];
      if ((h.edge_around & (1u << d)) == 0 && edge_face(a, b)) add(a, b, d, next, n);
    }
  }
  if (n > 0) {
    surprised_ = true;
    for (int k = 0; k < count_ && surprised_; ++k) {
      const Head& h = heads_[k];
      for (int m = 0; m < n; ++m) {
        if (h.diag != DIAG_UNKNOWN && next[m].diag == h.diag && next[m].a == h.a + DIAG_X[h.diag] &&
            next[m].b == h.b + DIAG_Y[h.diag]) {
          surprised_ = false;
        }
      }
    }
  } else {
    // Nothing new: each head went over faces already drawn, or turned.
    for (int k = 0; k < count_; ++k) {
      const Head& h = heads_[k];
      bool blocked = false;
      for (int d = 0; d < 4; ++d) {
        if (h.diag != DIAG_UNKNOWN && d != h.diag) continue;
        const int i = test_node_i(h.a, d);
        const int j = test_node_j(h.b, d);
        const int a = h.a + DIAG_X[d];
        const int b = h.b + DIAG_Y[d];
        if (!enemy_passes(i, j) || !face_inside(a, b)) {
          blocked = true;
        } else if (edge_face(a, b) && edge_node(i, j)) {
          add(a, b, d, next, n);
        } else if (h.diag != DIAG_UNKNOWN) {
          // Foretold to move, yet nothing there: a reversal it did not show.
          blocked = true;
          surprised_ = true;
        }
      }
      if (blocked) {
        add(h.a, h.b, DIAG_UNKNOWN, next, n);
        if (h.diag != DIAG_UNKNOWN) surprised_ = true;
      }
    }
  }

  if (n == 0) {
    scan();
    surprised_ = true;
  } else {
    for (int k = 0; k < n; ++k) heads_[k] = next[k];
    count_ = n;
  }
  note_surroundings();
}

bool EnemyTracker::may_paint_next(int i, int j) const {
  for (int k = 0; k < count_; ++k) {
    const Head& h = heads_[k];
    for (int d = 0; d < 4; ++d) {
      if (h.diag != DIAG_UNKNOWN && d != h.diag) continue;
      if (test_node_i(h.a, d) == i && test_node_j(h.b, d) == j) return true;
    }
  }
  return false;
}

}  // namespace bot
