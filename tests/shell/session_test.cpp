// The session: title, rounds, "GAME OVER", ranking and replay, shut-down.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "base/game_state.h"
#include "base/helpers.h"
#include "platform/gfx.h"
#include "platform/keyboard.h"
#include "shell/kadrix_run.h"
#include "support/game_fixture.h"

namespace {

using headless::STATUS_NO_KEY_LEFT;
using headless::STATUS_UNTIL_REACHED;

// The colour indices drawn in rows top..bottom of the surface, 0 left out.
std::set<int> colours_in_rows(int top, int bottom) {
  std::set<int> colours;
  for (int y = top; y <= bottom; ++y) {
    for (int x = 0; x < GFX_WIDTH; ++x) {
      if (const int c = gfx_get_pixel(x, y); c != 0) colours.insert(c);
    }
  }
  return colours;
}

// A suspended game with no lives left, so that the session goes straight
// from the title to "GAME OVER".
void write_spent_game() {
  std::ofstream file("KADRIX.DAT", std::ios::binary);
  file << "Eve\r\n300\r\n0\r\n2\r\n";
}

// The tone log ends with the tone generator left at 2000 Hz and silent.
void expect_tone_reset_last(const headless::Result& result) {
  ASSERT_GE(result.tones.size(), 2u);
  const std::string& on = result.tones[result.tones.size() - 2];
  const std::string& off = result.tones.back();
  EXPECT_EQ(on.substr(on.find(' ')), " on 2000");
  EXPECT_EQ(off.substr(off.find(' ')), " off");
}

TEST_F(InFreshDirectory, EscAtTheTitleEndsAtOnceWithoutGameOver) {
  const headless::Result result = start_kadrix({"Bob"}, "0 type \\e\n");
  EXPECT_EQ(result.status, 0);
  // "GAME OVER" would have held the game for two seconds.
  EXPECT_EQ(result.end_ms, 0);
  EXPECT_EQ(game.lives, 0);
  EXPECT_EQ(game.quit_requested, 1);
  EXPECT_EQ(result.tones, (std::vector<std::string>{"0 on 2000", "0 off"}));
  EXPECT_FALSE(gfx_is_open());
}

TEST_F(InFreshDirectory, AnyOtherKeyAtTheTitleStartsPlay) {
  for (const char* key : {"x", "\\s", "\\r", "7"}) {
    SCOPED_TRACE(key);
    headless::Config config;
    config.until_ms = 400;
    const headless::Result result =
        start_kadrix({"Bob"}, std::string("0 type ") + key + "\n", config);
    EXPECT_EQ(result.status, STATUS_UNTIL_REACHED);
    EXPECT_EQ(game.lives, 2);  // the first round has taken its life
    EXPECT_EQ(game.quit_requested, 0);
  }
}

TEST_F(InFreshDirectory, TheTitleDrawsItsTwoShadowedLines) {
  struct Case {
    std::vector<std::string> args;
    std::set<int> title, prompt;
  } cases[] = {
      {{"Bob"}, {2, 10}, {6, 14}},
      {{"Bob", "/M"}, {6, 14}, {6, 14}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.size());
    EXPECT_EQ(start_kadrix(c.args).status, STATUS_NO_KEY_LEFT);
    EXPECT_EQ(colours_in_rows(60, 140), c.title);
    EXPECT_EQ(colours_in_rows(210, 290), c.prompt);
    EXPECT_EQ(colours_in_rows(0, 59), std::set<int>{});
    EXPECT_EQ(colours_in_rows(141, 209), std::set<int>{});
    EXPECT_EQ(colours_in_rows(291, GFX_HEIGHT - 1), std::set<int>{});
  }
}

struct QuitCase {
  const char* what;
  std::string script;
};

void PrintTo(const QuitCase& c, std::ostream* os) { *os << c.what; }

class QuitDuringPlay : public InFreshDirectory, public ::testing::WithParamInterface<QuitCase> {};

TEST_P(QuitDuringPlay, EndsWithoutGameOverAndSilencesTheTone) {
  const headless::Result result = start_kadrix({"Bob"}, GetParam().script);
  EXPECT_EQ(result.status, 0);
  EXPECT_LT(result.end_ms, 2000);  // no "GAME OVER" wait, no ranking
  EXPECT_EQ(game.quit_requested, 1);
  EXPECT_EQ(game.lives, 2);
  expect_tone_reset_last(result);
  EXPECT_FALSE(gfx_is_open());
}

const QuitCase quit_cases[] = {
    {"DialogEsc", "0 type x\n100 down ESC\n150 up ESC\n300 type \\e\n"},
    {"StopKey", "0 type x\n100 down STOP\n"},
};

INSTANTIATE_TEST_SUITE_P(Quits, QuitDuringPlay, ::testing::ValuesIn(quit_cases),
                         [](const auto& case_info) { return std::string(case_info.param.what); });

TEST_F(InFreshDirectory, HoldingStopAtTheEndLeavesTheTypedKeysWaiting) {
  struct Case {
    const char* script;
    bool keys_left;
  } cases[] = {
      {"0 type \\eabc\n", false},
      {"0 type \\eabc\n0 down STOP\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    EXPECT_EQ(start_kadrix({"Bob"}, c.script).status, 0);
    EXPECT_EQ(key_hit() != 0, c.keys_left);
  }
}

TEST_F(InFreshDirectory, AResumedGameWithoutLivesShowsGameOverAtOnce) {
  struct Case {
    std::vector<std::string> args;
    std::set<int> colours;
  } cases[] = {
      {{"/C"}, {4, 12}},
      {{"/C", "/M"}, {6, 14}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.size());
    write_spent_game();
    headless::Config config;
    config.until_ms = 1000;
    const headless::Result result = start_kadrix(c.args, "0 type x\n", config);
    EXPECT_EQ(result.status, STATUS_UNTIL_REACHED);
    // "GAME OVER" alone, round the centre of the cleared title screen.
    EXPECT_EQ(colours_in_rows(0, GFX_HEIGHT - 1), c.colours);
    EXPECT_EQ(colours_in_rows(game.center_y - 20, game.center_y + 20), c.colours);
    EXPECT_EQ(colours_in_rows(0, game.center_y - 30), std::set<int>{});
    expect_tone_reset_last(result);
  }
}

TEST_F(InFreshDirectory, KeysTypedDuringGameOverDoNotAnswerTheRanking) {
  write_spent_game();
  // The ESC at 500 ms would end the game at once if it reached the ranking.
  const headless::Result result = start_kadrix({"/C"}, "0 type x\n500 type \\e\n3000 type \\e\n");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.end_ms, 3000);  // the ESC at 3000 answered the ranking
}

TEST_F(InFreshDirectory, TheRankingsAnswerEndsOrReplaysWithoutTheTitle) {
  write_spent_game();
  {
    const headless::Result result = start_kadrix({"/C", "/S10"}, "0 type x\n2500 type \\e\n");
    EXPECT_EQ(result.status, 0);
    EXPECT_FALSE(gfx_is_open());
  }
  headless::Config config;
  config.until_ms = 2700;
  const headless::Result result = start_kadrix({"/C", "/S10"}, "0 type x\n2500 type x\n", config);
  // A title shown again would wait for a key; the replay plays at once.
  EXPECT_EQ(result.status, STATUS_UNTIL_REACHED);
  EXPECT_EQ(game.score, 0);
  EXPECT_EQ(game.lives, 2);  // 3, less the round under way
  EXPECT_EQ(game.level, 1);
  EXPECT_EQ(game.enemy_len, 8);
  EXPECT_EQ(std::string(game.player_name), "Eve");
  EXPECT_EQ(game.frame_wait, 60);
}

// The HUD strip (rows 0 to 49) as the surface shows it now.
std::vector<uint8_t> hud_strip() { return {gfx_pixels(), gfx_pixels() + 50 * GFX_WIDTH}; }

TEST_F(InFreshDirectory, AReplayStartsOnAClearConsoleWithTheHudOfAFirstGame) {
  // 100 ms into the first round of a game started from the title...
  headless::Config config;
  config.until_ms = 100;
  ASSERT_EQ(start_kadrix({"Eve"}, "0 type x\n", config).status, STATUS_UNTIL_REACHED);
  const std::vector<uint8_t> first = hud_strip();

  // ...and 100 ms into the first round of a replay: the ranking's table is
  // gone from the console and the HUD is drawn left and top again, not
  // centred as the ranking's title was.
  write_spent_game();
  config.until_ms = 2600;
  ASSERT_EQ(start_kadrix({"/C"}, "0 type x\n2500 type x\n", config).status, STATUS_UNTIL_REACHED);
  EXPECT_EQ(headless::console_text().find_first_not_of(" \n"), std::string::npos)
      << headless::console_text();
  EXPECT_TRUE(hud_strip() == first) << "the replay's HUD differs from a first game's";
}

TEST_F(InFreshDirectory, SavingInTheDialogEndsAtOnceAndSlashCPlaysTheRoundAgain) {
  const headless::Result saved =
      start_kadrix({"Bob"}, "0 type x\n100 down ESC\n150 up ESC\n300 type \\r\n");
  EXPECT_EQ(saved.status, 0);
  EXPECT_LT(saved.end_ms, 2000);  // no "GAME OVER" wait, no ranking
  EXPECT_EQ(game.quit_requested, 1);
  expect_tone_reset_last(saved);
  EXPECT_FALSE(gfx_is_open());
  EXPECT_FALSE(std::filesystem::exists("KADRIX.SCR"));
  std::ifstream file("KADRIX.DAT", std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  // Two rounds were left besides the one under way: the file counts it too.
  EXPECT_EQ(text, "Bob\r\n0\r\n3\r\n1\r\n");

  headless::Config config;
  config.until_ms = 100;
  EXPECT_EQ(start_kadrix({"/C"}, "0 type x\n", config).status, STATUS_UNTIL_REACHED);
  EXPECT_EQ(std::string(game.player_name), "Bob");
  EXPECT_EQ(game.lives, 2);  // the interrupted round is under way again
}

// Which pixels `text` sets when drawn at (x, y), left and top, on a
// cleared surface.
std::vector<bool> text_mask(int x, int y, const char* text) {
  gfx_clear();
  gfx_set_colour(1);
  gfx_text(x, y, text);
  std::vector<bool> mask(GFX_WIDTH * GFX_HEIGHT);
  for (int i = 0; i < GFX_WIDTH * GFX_HEIGHT; ++i) mask[i] = gfx_pixels()[i] != 0;
  return mask;
}

TEST(ShadowText, ShadowLiesBelowRightAndTheTextAboveLeft) {
  struct Case {
    int colour;
    int16_t lcd_mode;
    int shadow, text;
  } cases[] = {
      {2, 0, 2, 10}, {4, 0, 4, 12}, {7, 0, 7, 15}, {6, 0, 6, 14},
      {2, 1, 6, 14}, {4, 1, 6, 14}, {7, 1, 6, 14},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "colour " << c.colour << " lcd " << c.lcd_mode);
    run_headless("", [&] {
      enter_game();
      game.lcd_mode = c.lcd_mode;
      const std::vector<bool> shadow = text_mask(101, 51, "KADRIX");
      const std::vector<bool> front = text_mask(99, 49, "KADRIX");
      gfx_clear();
      draw_shadow_text(100, 50, c.colour, "KADRIX");
      int shadow_pixels = 0;
      for (int i = 0; i < GFX_WIDTH * GFX_HEIGHT; ++i) {
        const int expected = front[i] ? c.text : shadow[i] ? c.shadow : 0;
        ASSERT_EQ(gfx_pixels()[i], expected) << "at " << i % GFX_WIDTH << ", " << i / GFX_WIDTH;
        shadow_pixels += expected == c.shadow;
      }
      EXPECT_GT(shadow_pixels, 0);
      // The drawing colour stays at the text's.
      gfx_line(600, 390, 600, 390);
      EXPECT_EQ(gfx_get_pixel(600, 390), c.text);
    });
  }
}

}  // namespace
