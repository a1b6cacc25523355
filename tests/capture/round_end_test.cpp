// The death and the level clear: their flash, melodies and falling tone, the
// tally they run, and what lives, level and the enemy's length become.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/game_state.h"
#include "base/helpers.h"
#include "capture/capture.h"
#include "platform/gfx.h"
#include "round/round.h"
#include "support/game_fixture.h"

namespace {

using Tones = std::vector<std::string>;

constexpr int64_t kDeathMelodyMs = 477;
constexpr int64_t kFallingToneMs = 2500;
constexpr int64_t kFanfareMs = 2551;
int64_t tally_ms(int count) { return 7298 + 30 * count; }

void empty_field() {
  enter_game();
  draw_field_frame(COLOR_EDGE);
}

// The first n tally points in the order the tally visits them, claimed.
void claim_points(int n) {
  set_solid_fill(COLOR_CLAIMED);
  for (int k = 0; k < n; ++k) plot_cell(14 + 68 * (k % 10), 62 + 36 * (k / 10));
}

long tones_on(const Tones& tones) {
  return std::count_if(tones.begin(), tones.end(),
                       [](const std::string& t) { return t.find(" on ") != std::string::npos; });
}

TEST(LoseLife, TheDeathMelodyAndTheFallingToneComeBeforeTheTally) {
  const headless::Result r = run_headless("", [&] {
    empty_field();
    claim_points(4);
    lose_life(300, 200);
  });
  const Tones melody = {"0 on 110", "133 off", "159 on 130", "292 off", "318 on 164", "451 off"};
  ASSERT_GE(r.tones.size(), melody.size() + 251);
  EXPECT_EQ(Tones(r.tones.begin(), r.tones.begin() + 6), melody);
  // 300 Hz down to 51 Hz, a step every 10 ms from the melody's end.
  for (int f = 300; f >= 51; --f) {
    const size_t i = 6 + static_cast<size_t>(300 - f);
    EXPECT_EQ(r.tones[i],
              std::to_string(kDeathMelodyMs + 10 * (300 - f)) + " on " + std::to_string(f));
  }
  // The tally switches the last step off as it starts.
  EXPECT_EQ(r.tones[256], std::to_string(kDeathMelodyMs + kFallingToneMs) + " off");
  EXPECT_EQ(r.tones[257], std::to_string(kDeathMelodyMs + kFallingToneMs) + " on 520");
  EXPECT_EQ(r.end_ms, kDeathMelodyMs + kFallingToneMs + tally_ms(4));
}

TEST(LoseLife, WithoutSoundTheDeathIsSilentAndTakesJustAsLong) {
  const headless::Result r = run_headless("", [&] {
    empty_field();
    game.sound_on = 0;
    claim_points(4);
    lose_life(300, 200);
  });
  EXPECT_EQ(tones_on(r.tones), 0);
  EXPECT_EQ(r.end_ms, kDeathMelodyMs + kFallingToneMs + tally_ms(4));
}

TEST(LoseLife, TheFieldFlashesWhiteUntilTheTallyAndTheCircleIsCounted) {
  // Stopped during the falling tone: palette entry 0 shows colour 15.
  headless::Config during;
  during.until_ms = 1000;
  int flash_colour = -1;
  run_headless(
      "",
      [&] {
        empty_field();
        lose_life(82, 74);
      },
      during);
  flash_colour = gfx_palette_colour(0);
  EXPECT_EQ(flash_colour, 15);
  EXPECT_EQ(gfx_get_pixel(82, 62), COLOR_TALLY);  // the circle's top

  int16_t score = 0, lives = 0;
  const headless::Result r = run_headless("", [&] {
    empty_field();
    game.score = 10;
    game.lives = 2;
    // The circle round the point of death runs through the tally point
    // (82, 62), which then counts as claimed.
    lose_life(82, 74);
    score = game.score;
    lives = game.lives;
  });
  EXPECT_EQ(gfx_palette_colour(0), 0);
  EXPECT_EQ(score, 11);
  EXPECT_EQ(lives, 2);
  EXPECT_EQ(r.end_ms, kDeathMelodyMs + kFallingToneMs + tally_ms(1));
}

TEST(ClearLevel, TheFanfareComesBeforeTheTallyWithAndWithoutSound) {
  const Tones fanfare_start = {"0 on 392", "400 off", "480 on 392"};
  for (const int16_t sound_on : {1, 0}) {
    SCOPED_TRACE(sound_on ? "with sound" : "without sound");
    const headless::Result r = run_headless("", [&] {
      empty_field();
      game.sound_on = sound_on;
      claim_points(7);
      clear_level();
    });
    EXPECT_EQ(r.end_ms, kFanfareMs + tally_ms(7));
    if (sound_on) {
      ASSERT_GE(r.tones.size(), 24u);
      EXPECT_EQ(Tones(r.tones.begin(), r.tones.begin() + 3), fanfare_start);
      EXPECT_EQ(r.tones[21], "2445 off");  // the fanfare's last note
      EXPECT_EQ(r.tones[22], "2551 off");  // the tally begins
      EXPECT_EQ(r.tones[23], "2551 on 520");
    } else {
      EXPECT_EQ(tones_on(r.tones), 0);
    }
  }
}

TEST(RoundEnd, LivesLevelAndTheEnemysLengthForTheNextRound) {
  struct Case {
    const char* what;
    bool cleared;
    int16_t level, score;
    int claimed;
    int16_t level_after, score_after, lives_after, enemy_len_after;
  };
  // Every round starts with lives 2 left over after its own was taken.
  const Case cases[] = {
      {"death at level 9 below 1000", false, 9, 995, 4, 9, 999, 2, 24},
      {"death at level 9 reaching 1000", false, 9, 995, 5, 9, 1000, 2, 28},
      {"clear from level 9 below 1000", true, 9, 0, 10, 10, 10, 3, 28},
      {"clear from level 9 reaching 1000", true, 9, 990, 10, 10, 1000, 3, 32},
      {"clear from level 1 with a full grid", true, 1, 0, 100, 2, 100, 4, 12},
      {"death with a full grid", false, 1, 0, 100, 1, 100, 2, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int16_t level = 0, score = 0, lives = 0, enemy_len = 0;
    // SHIFT held: the tally's own waits are not what this is about.
    run_headless("0 down SHIFT\n", [&] {
      empty_field();
      claim_points(c.claimed);
      game.level = c.level;
      game.score = c.score;
      game.lives = 2;
      update_difficulty();
      if (c.cleared) {
        clear_level();
      } else {
        lose_life(300, 200);
      }
      level = game.level;
      score = game.score;
      lives = game.lives;
      enemy_len = game.enemy_len;
    });
    EXPECT_EQ(level, c.level_after);
    EXPECT_EQ(score, c.score_after);
    EXPECT_EQ(lives, c.lives_after);
    EXPECT_EQ(enemy_len, c.enemy_len_after);
  }
}

}  // namespace
