// The invariant checks of round play: what must hold between two frames
// whatever the player, the enemy and the sparks did (see checks.h).
#include "round/checks.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/game_state.h"
#include "platform/gfx.h"
#include "platform/machine.h"

namespace {

// The numbers that a frame of play never changes.
struct Numbers {
  int16_t score;
  int16_t lives;
  int16_t level;
  int16_t enemy_len;
};

// What the checks remember of the run.
struct Memory {
  int32_t rounds = 0;  // rounds begun
  int64_t frames = 0;  // frames of play that went on
  Numbers round = {};  // as the round being played began
};

Memory memory;
char context[160] = "";

// The surface round the field: the outer rectangle, the margin ring inside
// it and the two frame lines, all on the 640 x 400 plane.
constexpr int W = GFX_WIDTH;
constexpr int H = GFX_HEIGHT;
constexpr int OUTER_TOP = 50;
constexpr int FRAME_LEFT = 10, FRAME_RIGHT = W - 9;  // the outer frame line
constexpr int FRAME_TOP = 58, FRAME_BOTTOM = H - 9;
constexpr int FIELD_LEFT = 12, FIELD_RIGHT = W - 11;
constexpr int FIELD_TOP = 60, FIELD_BOTTOM = H - 11;

const char* colour_name(int colour) {
  switch (colour) {
    case COLOR_EMPTY:
      return "COLOR_EMPTY";
    case COLOR_CLAIMED:
      return "COLOR_CLAIMED";
    case COLOR_TALLY:
      return "COLOR_TALLY";
    case COLOR_MARGIN:
      return "COLOR_MARGIN";
    case COLOR_PLAYER:
      return "COLOR_PLAYER";
    case COLOR_EDGE:
      return "COLOR_EDGE";
    case COLOR_CUT:
      return "COLOR_CUT";
    default: {
      static char other[16];
      std::snprintf(other, sizeof other, "colour %d", colour);
      return other;
    }
  }
}

// Ends the run: the check's name, what it found, and where in the run.
[[noreturn]] __attribute__((format(printf, 2, 3))) void fail(const char* check, const char* format,
                                                             ...) {
  char found[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(found, sizeof found, format, args);
  va_end(args);
  std::fprintf(stderr, "KADRIX check failed: %s: %s (round %d, frame %lld, game time %lld ms",
               check, found, static_cast<int>(memory.rounds), static_cast<long long>(memory.frames),
               static_cast<long long>(machine_ms()));
  if (context[0] != '\0') std::fprintf(stderr, ", %s", context);
  std::fputs(")\n", stderr);
  std::fflush(stderr);
  machine_exit(CHECK_FAILED_STATUS);
}

int pixel(int x, int y) { return gfx_pixels()[y * W + x]; }

// The ring holds enemy_len slots of 4 to 32, in steps of 4; the head is one
// of them; the chain moves diagonally.
void check_enemy_ring() {
  const int len = game.enemy_len;
  if (len < 4 || len > ENEMY_RING || len % 4 != 0) {
    fail("enemy ring", "enemy_len %d, not 4 to %d in steps of 4", len, ENEMY_RING);
  }
  if (game.enemy_head < 0 || game.enemy_head >= len) {
    fail("enemy ring", "enemy_head %d outside the slots 0 to %d", game.enemy_head, len - 1);
  }
  const bool diagonal =
      (game.enemy_dx == 2 || game.enemy_dx == -2) && (game.enemy_dy == 2 || game.enemy_dy == -2);
  if (!diagonal) {
    fail("enemy ring", "enemy_dx %d, enemy_dy %d, each not -2 or +2", game.enemy_dx, game.enemy_dy);
  }
}

// Every segment the ring holds, shown or not, was once a head inside the
// field, on the lattice of multiples of 4.
void check_enemy_cells() {
  for (int i = 0; i < game.enemy_len; ++i) {
    const int x = game.enemy_x[i];
    const int y = game.enemy_y[i];
    const bool inside = x >= FIELD_LEFT && x < FIELD_RIGHT && y >= FIELD_TOP && y < FIELD_BOTTOM;
    if (!inside || x % 4 != 0 || y % 4 != 0) {
      fail("enemy cells", "slot %d at (%d, %d), not on multiples of 4 inside the field", i, x, y);
    }
  }
}

// Between frames the player rests inside the field, both coordinates 2 more
// than a multiple of 4, on a cell of its own colour (it stood still), of
// claimed ground (it walked) or of its cut (it cut).
void check_player() {
  const int x = game.player_x;
  const int y = game.player_y;
  if (x < FIELD_LEFT || x >= FIELD_RIGHT || y < FIELD_TOP || y >= FIELD_BOTTOM) {
    fail("player position", "(%d, %d) is off the field", x, y);
  }
  if (x % 4 != 2 || y % 4 != 2) {
    fail("player lattice", "(%d, %d) is not a resting position", x, y);
  }
  const bool walking = game.cutting == 0 && game.trail_colour == COLOR_CLAIMED;
  const bool cutting = game.cutting == 1 && game.trail_colour == COLOR_CUT;
  if (!walking && !cutting) {
    fail("player trail", "cutting %d with the trail colour %s", game.cutting,
         colour_name(game.trail_colour));
  }
  const int colour = pixel(x, y);
  const bool own_ground = colour == COLOR_PLAYER || colour == COLOR_CLAIMED || colour == COLOR_CUT;
  const bool whole =
      pixel(x + 1, y) == colour && pixel(x, y + 1) == colour && pixel(x + 1, y + 1) == colour;
  if (!own_ground || !whole) {
    fail("player cell", "the cell at (%d, %d) is not one colour of player, claimed or cut: %s", x,
         y, colour_name(colour));
  }
}

// What the surface round the field must show, the player's marks left out:
// the outer rectangle, the margin ring inside it and the two frame lines.
// The field's own pixels are not looked at.
uint8_t* border_picture() {
  static uint8_t picture[W * H];
  static bool drawn = false;
  if (!drawn) {
    for (int y = OUTER_TOP; y < H; ++y) {
      for (int x = 0; x < W; ++x) {
        const bool outer = y == OUTER_TOP || y == H - 1 || x == 0 || x == W - 1;
        const bool frame =
            x >= FRAME_LEFT && x <= FRAME_RIGHT && y >= FRAME_TOP && y <= FRAME_BOTTOM;
        picture[y * W + x] = outer || frame ? COLOR_EDGE : COLOR_MARGIN;
      }
    }
    drawn = true;
  }
  return picture;
}

bool on_frame(int x, int y) {
  const bool frame_rows = y >= FRAME_TOP && y <= FRAME_BOTTOM;
  const bool frame_columns = x >= FRAME_LEFT && x <= FRAME_RIGHT;
  const bool vertical_lines = x <= FRAME_LEFT + 1 || x >= FRAME_RIGHT - 1;
  const bool horizontal_lines = y <= FRAME_TOP + 1 || y >= FRAME_BOTTOM - 1;
  return frame_rows && frame_columns && (vertical_lines || horizontal_lines);
}

// Compares `count` pixels of the surface from offset `at` with the picture.
// With `leaks` the margin ring and the outer rectangle may also show claimed
// ground (see check_border); the frame strip never does.
void check_border_span(const uint8_t* expected, int at, int count, bool leaks) {
  const uint8_t* shown = gfx_pixels();
  if (std::memcmp(shown + at, expected + at, count) == 0) return;
  const int end = at + count;
  for (;; ++at) {
    if (at == end) return;
    if (shown[at] == expected[at]) continue;
    if (leaks && shown[at] == COLOR_CLAIMED && !on_frame(at % W, at / W)) continue;
    break;
  }
  const int x = at % W;
  const int y = at / W;
  if (on_frame(x, y)) {
    fail("frame strip", "(%d, %d) is %s, not COLOR_EDGE", x, y, colour_name(shown[at]));
  }
  // Two calls: colour_name keeps one buffer for the colours without a name.
  char colour[24];
  std::snprintf(colour, sizeof colour, "%s", colour_name(shown[at]));
  fail("margin", "(%d, %d) is %s, not %s", x, y, colour, colour_name(expected[at]));
}

// Round the field only the frame, the margin and the player's position marks
// are ever drawn: no capture, enemy or spark leaves the field. One fill does,
// as it did in the original: when a new line touches an enemy segment or a
// spark line by its side, the fill that repaints the line claimed runs
// through everything not empty joined to it, the frame, the margin and the
// outer rectangle too. The capture redraws the frame; the rest stays claimed
// until the next round's set-up clears the screen. So in a frame that went on
// the margin and the outer rectangle may show claimed ground; right after the
// set-up they may not.
void check_border(bool round_begins) {
  const bool leaks = !round_begins;
  uint8_t* picture = border_picture();
  // The marks that are on go into the picture for this comparison: the
  // column marks at player_x in rows 52 to 57 and h-7 to h-2, the row marks
  // at player_y in columns 2 to 7 and w-7 to w-2.
  int marks[24];
  int mark_count = 0;
  if (game.column_marks_on != 0) {
    for (int y = 52; y <= 57; ++y) marks[mark_count++] = y * W + game.player_x;
    for (int y = H - 7; y <= H - 2; ++y) marks[mark_count++] = y * W + game.player_x;
  }
  if (game.row_marks_on != 0) {
    for (int x = 2; x <= 7; ++x) marks[mark_count++] = game.player_y * W + x;
    for (int x = W - 7; x <= W - 2; ++x) marks[mark_count++] = game.player_y * W + x;
  }
  for (int i = 0; i < mark_count; ++i) picture[marks[i]] = COLOR_PLAYER;

  // Above the field down to its first row's left side, each field row's
  // right side with the next row's left side, and the last row's right side
  // down to the bottom: the border in as few runs of memory as it takes.
  const int right_side = FIELD_RIGHT + 1;
  check_border_span(picture, OUTER_TOP * W, (FIELD_TOP - OUTER_TOP) * W + FIELD_LEFT, leaks);
  for (int y = FIELD_TOP; y < FIELD_BOTTOM; ++y) {
    check_border_span(picture, y * W + right_side, W - right_side + FIELD_LEFT, leaks);
  }
  check_border_span(picture, FIELD_BOTTOM * W + right_side,
                    W * H - (FIELD_BOTTOM * W + right_side), leaks);

  for (int i = 0; i < mark_count; ++i) picture[marks[i]] = COLOR_MARGIN;
}

int16_t wrapped(int value) { return static_cast<int16_t>(value); }

// The score after a tally of `points` (0 to 100): it stops at 32767.
int16_t tallied(int16_t score, int points) {
  const int sum = score + points;
  return wrapped(sum > INT16_MAX ? INT16_MAX : sum);
}

// From one round to the next, score, lives and level change only as a death
// (the tally, one life less), a level clear (the tally, the life back, one
// more for a full grid, the next level) or a new game after the last life
// (0 points, 3 lives less the round's, level 1) changes them.
void check_between_rounds(const Numbers& before, const Numbers& now) {
  const bool scored = now.score >= before.score && now.score <= tallied(before.score, 100);
  const bool death = scored && before.lives != 0 && now.level == before.level &&
                     now.lives == wrapped(before.lives - 1);
  const bool full_grid = now.score == tallied(before.score, 100);
  const bool clear =
      scored && now.level == wrapped(before.level + 1) &&
      (now.lives == before.lives || (full_grid && now.lives == wrapped(before.lives + 1)));
  const bool new_game = before.lives == 0 && now.score == 0 && now.lives == 2 && now.level == 1;
  if (!death && !clear && !new_game) {
    fail("score, lives and level",
         "score %d to %d, lives %d to %d, level %d to %d from one round to the next: "
         "no death, level clear or new game does that",
         before.score, now.score, before.lives, now.lives, before.level, now.level);
  }
}

// Remembers the numbers a round began with, and holds every later frame of
// the round to them: no frame that goes on changes them.
void check_numbers(bool round_begins) {
  const Numbers now{game.score, game.lives, game.level, game.enemy_len};
  if (round_begins || memory.rounds == 0) {
    if (memory.rounds > 0) check_between_rounds(memory.round, now);
    memory.round = now;
    ++memory.rounds;
    return;
  }
  const Numbers& before = memory.round;
  if (now.enemy_len != before.enemy_len) {
    fail("enemy ring", "enemy_len %d in a round that began with %d", now.enemy_len,
         before.enemy_len);
  }
  if (now.score != before.score || now.lives != before.lives || now.level != before.level) {
    fail("score, lives and level",
         "score %d, lives %d, level %d in a round that began with %d, %d, %d", now.score, now.lives,
         now.level, before.score, before.lives, before.level);
  }
}

}  // namespace

void check_frame(bool round_begins) {
  if (!round_begins) ++memory.frames;
  if (game.screen_w != W || game.screen_h != H) {
    fail("screen measures", "%d x %d, not the surface's %d x %d", game.screen_w, game.screen_h, W,
         H);
  }
  check_numbers(round_begins);
  check_enemy_ring();
  check_enemy_cells();
  check_player();
  check_border(round_begins);
}

void checks_reset() { memory = Memory{}; }

void checks_set_context(const char* what) {
  std::snprintf(context, sizeof context, "%s", what != nullptr ? what : "");
}
