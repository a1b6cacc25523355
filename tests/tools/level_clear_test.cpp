// A level clear played the way a player plays it, by what the screen shows:
// from the start block the player builds walls of double lines round the
// left half of the field, then closes the last gap with the enemy inside.
// The captured ground outside the loop reaches the frame, so the level is
// cleared: the field flashes white through the fanfare, the round's life
// comes back, the tally counts with the frame still in claimed colour, and
// level 2 begins.
//
// The keys come from a player who watches the screen
// (support/steer_source.h): it holds each leg's key until it sees the
// player's cell arrive, and before every cut it walks to and fro on claimed
// ground until it sees the enemy too far away to reach the cut's ground
// before the cut is home, however it turns. So the route needs no timing
// worked out in advance and no luck with where the enemy starts or runs,
// and it plays under any clock seed. What cannot be seen coming stays
// chance: a spark (one in 1200 a frame at level 1) that strikes a cut, or
// leaves its line across the way of one still to come. The seeds below are
// ones under which no spark gets in the way; a route of keys timed in
// advance clears under few seeds (151 is one), and under none of the others.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "base/game_state.h"
#include "platform/gfx.h"
#include "shell/kadrix_run.h"
#include "support/screen_dump.h"
#include "support/steer_source.h"

namespace {

using screen_dump::drawn_area;
using steering::Area;
using steering::Move;
using steering::Point;

// The longest stretch cut in one go: the shorter a cut, the sooner the
// enemy is far enough from it.
constexpr int PIECE_STEPS = 16;

// A wall of two lines 8 pixels apart from `from` to `to`, with `across` the
// way from the outer line to the inner one. It is cut in pieces, each a U:
// out along the outer line, across, and back along the inner line to
// claimed ground, so that the strip between the lines is captured. After
// each piece the player walks out along it to where the next one starts;
// the wall ends with the player at the inner end of the last piece's start.
void add_double_wall(std::vector<Move>& route, Point from, Point to, Point across) {
  const int length = std::abs(to.x - from.x) + std::abs(to.y - from.y);
  const Point step{(to.x - from.x) / length * 4, (to.y - from.y) / length * 4};
  const int steps = length / 4;
  const int pieces = (steps + PIECE_STEPS - 1) / PIECE_STEPS;
  Point start = from;
  for (int piece = 0, done = 0; piece < pieces; ++piece) {
    const int piece_steps = (steps - done) / (pieces - piece);
    done += piece_steps;
    const Point end{start.x + step.x * piece_steps, start.y + step.y * piece_steps};
    const Point inner_end{end.x + across.x, end.y + across.y};
    const Point inner_start{start.x + across.x, start.y + across.y};
    if (piece > 0) route.push_back({false, {inner_start, start}, {}});
    route.push_back({true, {end, inner_end, inner_start}, {}});
    start = end;
  }
}

// The route round the left half of the field, as corners of the player's
// cell. The loop's inside, where the enemy must be when the last cut shuts
// it: inside the walls' inner lines and left of the closing line.
const Area LOOP_INSIDE{28, 76, 289, 373};

std::vector<Move> route_round_the_left_half() {
  const Point RIGHT2{8, 0}, DOWN2{0, 8}, UP2{0, -8};
  std::vector<Move> route;
  route.push_back({false, {{290, 210}}, {}});  // along the start block's top row to its corner
  add_double_wall(route, {290, 210}, {290, 66}, RIGHT2);  // a tower up to the top of the field
  route.push_back({false, {{298, 66}, {290, 66}}, {}});   // up its inner line, across its top
  add_double_wall(route, {290, 66}, {18, 66}, DOWN2);     // the top wall out to the left
  route.push_back({false, {{18, 74}}, {}});               // back along its inner line
  add_double_wall(route, {18, 74}, {18, 382}, RIGHT2);    // the left wall down
  route.push_back({false, {{26, 382}}, {}});              // down its inner line
  add_double_wall(route, {26, 382}, {290, 382}, UP2);     // the bottom wall to the block's column
  route.push_back({false, {{290, 374}}, {}});             // along its inner line to its end
  // The last cut, up into the block's bottom row: the loop is shut.
  route.push_back({true, {{290, 238}}, LOOP_INSIDE});
  return route;
}

// What a run of the route leaves when the virtual clock reaches its end:
// the steering's account, the tones, the screen and the game's numbers.
struct Stop {
  headless::Result result;
  bool played = false;
  std::string trouble;  // why the steering gave up, or what it still waited for
  int64_t last_release_ms = -1;
  std::vector<int> screen;   // colour indices, row by row
  int open_field_shows = 0;  // the colour the open field's palette entry shows
  int lives = 0, level = 0, score = 0, player_x = 0, player_y = 0;

  int pixel(int x, int y) const { return screen[static_cast<size_t>(y * GFX_WIDTH + x)]; }
  std::vector<int> area(int left, int top, int right, int bottom) const {
    std::vector<int> out;
    for (int y = top; y <= bottom; ++y)
      for (int x = left; x <= right; ++x) out.push_back(pixel(x, y));
    return out;
  }
};

// Starts the game under clock seed `clock`, steers it along the route and
// stops the run when the virtual clock reaches `until_ms`.
Stop play_until(int clock, int64_t until_ms) {
  steering::SteerSource steer(route_round_the_left_half());
  headless::Config config;
  config.clock_base = clock;
  config.year = 2026;
  config.month = 12;
  config.day = 20;
  config.until_ms = until_ms;
  config.source = &steer;
  Stop stop;
  stop.result = start_kadrix({"TARO"}, "", config);
  stop.played = steer.route_played();
  stop.trouble = steer.trouble().empty() ? "waiting: " + steer.waiting() : steer.trouble();
  stop.last_release_ms = steer.last_release_ms();
  for (int y = 0; y < GFX_HEIGHT; ++y)
    for (int x = 0; x < GFX_WIDTH; ++x) stop.screen.push_back(gfx_get_pixel(x, y));
  stop.open_field_shows = gfx_palette_colour(COLOR_EMPTY);
  stop.lives = game.lives;
  stop.level = game.level;
  stop.score = game.score;
  stop.player_x = game.player_x;
  stop.player_y = game.player_y;
  return stop;
}

struct Tone {
  long ms;
  int hz;  // 0 for "off"
};

// The tone log's "on" and "off" lines.
std::vector<Tone> tone_log(const std::vector<std::string>& lines) {
  std::vector<Tone> tones;
  for (const std::string& line : lines) {
    std::istringstream words(line);
    long ms = 0;
    std::string verb;
    int hz = 0;
    words >> ms >> verb;
    if (verb == "on") {
      words >> hz;
      tones.push_back({ms, hz});
    } else if (verb == "off") {
      tones.push_back({ms, 0});
    }
  }
  return tones;
}

// Long enough for the route with its waits, the clear and the next round.
constexpr int64_t RUN_MS = 15 * 60 * 1000;

class LevelClear : public InFreshDirectory, public ::testing::WithParamInterface<int> {};

TEST_P(LevelClear, ShuttingTheEnemyIntoALoopClearsLevelOneWithFlashFanfareTallyAndLevelTwo) {
  const int clock = GetParam();

  // Play the whole route and on, listening.
  const Stop played = play_until(clock, RUN_MS);
  ASSERT_TRUE(played.played) << played.trouble;
  const std::vector<Tone> tones = tone_log(played.result.tones);

  // The last cut comes home in the frame in which the steering let go of its
  // key: the capture figure C4, E4, G4 starts at the end of that frame's
  // wait, and the fanfare follows it at once.
  const long home = played.last_release_ms + 90;
  size_t f = 0;
  while (f < tones.size() && tones[f].ms < home) ++f;
  ASSERT_GE(f, 6u);
  EXPECT_EQ(tones[f - 6].hz, 261) << "the capture figure of the closing cut";
  EXPECT_EQ(tones[f - 4].hz, 329);
  EXPECT_EQ(tones[f - 2].hz, 392);
  EXPECT_EQ(tones[f - 6].ms, played.last_release_ms);

  // "<GGGGECEGAAB" with "M61122224318": each note's pitch, how long it sounds
  // and the silence after it.
  const struct {
    int hz, on, rest;
  } FANFARE[] = {{392, 400, 80}, {392, 66, 13},  {392, 66, 13},  {392, 133, 26},
                 {329, 133, 26}, {261, 133, 26}, {329, 133, 26}, {392, 266, 53},
                 {440, 200, 40}, {440, 66, 13},  {494, 533, 106}};
  long at = home;
  for (const auto& note : FANFARE) {
    SCOPED_TRACE("fanfare note of " + std::to_string(note.hz) + " Hz at " + std::to_string(at));
    ASSERT_LT(f + 1, tones.size());
    EXPECT_EQ(tones[f].ms, at);
    EXPECT_EQ(tones[f].hz, note.hz);
    EXPECT_EQ(tones[f + 1].ms, at + note.on);
    EXPECT_EQ(tones[f + 1].hz, 0);
    at += note.on + note.rest;
    f += 2;
  }
  const long fanfare_end = at;
  EXPECT_EQ(fanfare_end - home, 2551) << "the fanfare's length";

  // Then the tally: its first claimed point beeps at 520 Hz, and the closing
  // melody G5, E5 ends it.
  ASSERT_LT(f + 1, tones.size());
  EXPECT_EQ(tones[f].ms, fanfare_end) << "the tally switches the tone off first";
  EXPECT_EQ(tones[f].hz, 0);
  EXPECT_EQ(tones[f + 1].hz, 520);
  long closing = -1;
  for (size_t i = f; i + 2 < tones.size(); ++i)
    if (tones[i].hz == 784 && tones[i + 2].hz == 659) {
      closing = tones[i].ms;
      break;
    }
  ASSERT_GT(closing, fanfare_end) << "the tally's closing melody";

  // Pictures: half-way through the fanfare, early in the tally, during the
  // closing melody, and a second into the next round. Each is a new run of
  // the same steering, which plays the same game again.
  const Stop fanfare = play_until(clock, home + 1200);
  const Stop tally = play_until(clock, fanfare_end + 1700);
  const Stop closing_stop = play_until(clock, closing + 100);
  const long next_round = closing + 399 + 2399;
  const Stop next = play_until(clock, next_round + 1000);
  for (const Stop* again : {&fanfare, &tally, &closing_stop, &next}) {
    ASSERT_EQ(again->result.status, headless::STATUS_UNTIL_REACHED);
    ASSERT_EQ(again->last_release_ms, played.last_release_ms) << "the same game again";
  }

  // During the fanfare the loop's inside (where the enemy is shut in) is
  // still open field, index 0, shown white by the flash; everything outside
  // the loop is captured; the frame is in claimed colour.
  EXPECT_EQ(fanfare.pixel(100, 200), COLOR_EMPTY) << "inside the loop";
  EXPECT_EQ(fanfare.pixel(500, 300), COLOR_CUT) << "the captured right half";
  EXPECT_EQ(fanfare.pixel(16, 300), COLOR_CUT) << "the captured strip beside the left frame";
  EXPECT_EQ(fanfare.pixel(12, 61), COLOR_CUT) << "the field's corner";
  EXPECT_EQ(fanfare.pixel(10, 58), COLOR_CLAIMED) << "the outer frame line";
  EXPECT_EQ(fanfare.pixel(11, 200), COLOR_CLAIMED) << "the inner frame line";
  EXPECT_EQ(fanfare.pixel(290, 300), COLOR_CLAIMED) << "the closing cut, now claimed";
  EXPECT_EQ(fanfare.open_field_shows, 15) << "the flash: the open field shows white";

  // The tally counts with the frame still claimed.
  EXPECT_EQ(tally.pixel(10, 58), COLOR_CLAIMED);
  EXPECT_EQ(tally.pixel(630, 390), COLOR_CLAIMED);
  EXPECT_EQ(tally.pixel(100, 200), COLOR_EMPTY);
  EXPECT_EQ(tally.open_field_shows, 0) << "the flash is over";

  // The round's life is back once the tally ends, the score has grown by its
  // count, and the level goes up after the tally.
  EXPECT_EQ(closing_stop.lives, 3) << "three lives again, as before the round";
  EXPECT_EQ(closing_stop.level, 1);
  // The tally's 10 x 10 points lie 68 pixels apart from x = 14 and 36 apart
  // from y = 62; those of columns 82 to 286 and rows 98 to 350, 4 x 8 of
  // them, are inside the loop and open, whatever the enemy did there.
  const int score = closing_stop.score;
  EXPECT_EQ(score, 100 - 4 * 8) << "one point for each claimed tally point";
  EXPECT_EQ(closing_stop.area(192, 0, 239, 31), drawn_area("3", 15, 192, 0, 239, 31))
      << "the HUD shows the life given back";
  EXPECT_EQ(closing_stop.area(432, 0, 623, 31),
            drawn_area(std::to_string(score), 15, 432, 0, 623, 31))
      << "the HUD shows the new score";

  // Level 2 starts: a fresh field in a deadly frame, the player on the start
  // block, and the HUD showing the lives left after this round's.
  EXPECT_EQ(next.level, 2);
  EXPECT_EQ(next.lives, 2);
  EXPECT_EQ(next.score, score);
  EXPECT_EQ(next.player_x, 322);
  EXPECT_EQ(next.player_y, 210);
  EXPECT_EQ(next.pixel(10, 58), COLOR_EDGE) << "the frame is deadly again";
  EXPECT_EQ(next.pixel(500, 300), COLOR_EMPTY) << "the captured ground is gone";
  EXPECT_EQ(next.pixel(290, 239), COLOR_CLAIMED) << "the start block";
  EXPECT_EQ(next.area(192, 0, 239, 31), drawn_area("2", 14, 192, 0, 239, 31)) << "the HUD's lives";
  EXPECT_EQ(next.area(432, 0, 623, 31), drawn_area(std::to_string(score), 15, 432, 0, 623, 31))
      << "the HUD's score carried into level 2";
}

INSTANTIATE_TEST_SUITE_P(ClockSeeds, LevelClear, ::testing::Values(151, 37, 145, 7),
                         [](const ::testing::TestParamInfo<int>& seed) {
                           return "Clock" + std::to_string(seed.param);
                         });

}  // namespace
