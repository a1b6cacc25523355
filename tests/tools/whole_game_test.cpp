// One whole game through kadrix-headless, as a player plays it: the title,
// three rounds that each end in a death, "GAME OVER", and the ranking. The
// HUD must show the lives left and the score as the rounds go.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/screen_dump.h"
#include "support/test_files.h"

namespace {

using screen_dump::drawn_area;
using screen_dump::pgm_area;
using screen_dump::state_number;
using test_files::read_all;

// Runs the program in `dir` with `arguments`; its exit status.
int run_program(const std::string& dir, const std::vector<std::string>& arguments) {
  return test_files::run_kadrix_headless(dir, arguments);
}

// `first` followed by `then`.
std::vector<std::string> joined(std::vector<std::string> first,
                                const std::vector<std::string>& then) {
  first.insert(first.end(), then.begin(), then.end());
  return first;
}

bool ends_with(const std::string& line, const std::string& tail) {
  return line.size() >= tail.size() &&
         line.compare(line.size() - tail.size(), tail.size(), tail) == 0;
}

// Virtual times at which the death melody starts: A2 at 110 Hz followed by
// C3 at 130 Hz (the falling tone after it passes 110 Hz too, but goes on to 109).
std::vector<long> death_times(const std::string& tones) {
  std::vector<std::string> lines;
  std::istringstream in(tones);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::vector<long> times;
  for (size_t i = 0; i + 2 < lines.size(); ++i)
    if (ends_with(lines[i], " on 110") && ends_with(lines[i + 1], " off") &&
        ends_with(lines[i + 2], " on 130"))
      times.push_back(std::atol(lines[i].c_str()));
  return times;
}

// Virtual times at which a tally's closing melody reaches its second note
// (E5, 659 Hz); the next round starts 2399 ms later.
std::vector<long> tally_end_notes(const std::string& tones) {
  std::vector<long> times;
  std::istringstream in(tones);
  for (std::string line; std::getline(in, line);)
    if (ends_with(line, " on 659")) times.push_back(std::atol(line.c_str()));
  return times;
}

// The keys of one round that starts at `start`: walk left along the start
// block's top row to its corner, cut one cell out of it, then cut straight up
// the tally column x = 286 into the frame. The walk takes eight frames of
// 60 ms and the first cut step one of 50 ms, so the keys change between the
// ninth and the tenth frame.
std::string round_keys(long start) {
  return std::to_string(start) + " down LEFT\n" + std::to_string(start + 500) + " up LEFT\n" +
         std::to_string(start + 500) + " down UP\n";
}

TEST(WholeGame, ThreeRoundsFromTheTitleToTheRankingWithTheHudGoingAsPlayed) {
  const std::string dir = ::testing::TempDir() + "kadrix_whole_game";
  ASSERT_TRUE(test_files::fresh_dir(dir));
  const std::vector<std::string> common = {"--script", "game.txt",   "--clock", "1000",
                                           "--date",   "2026-12-20", "--",      "Bob"};

  // Any key starts the game; each round's keys are added once the previous
  // round's end shows when the next one starts.
  std::string script = "# a whole game\n0 type x\n" + round_keys(0);
  std::string tones;
  for (int round = 1; round <= 3; ++round) {
    std::ofstream(dir + "/game.txt") << script;
    std::remove((dir + "/KADRIX.SCR").c_str());  // each try starts with no ranking
    ASSERT_EQ(
        run_program(
            dir, joined({"--tones", "tones.txt", "--state", "state.json", "--end", "end"}, common)),
        3)
        << "the run ends waiting for a key";
    tones = read_all(dir + "/tones.txt");
    const std::vector<long> ends = tally_end_notes(tones);
    ASSERT_GE(ends.size(), static_cast<size_t>(round)) << "a tally ends every round";
    if (round < 3) {
      const long next = ends[static_cast<size_t>(round - 1)] + 2399;
      script += std::to_string(next - 1) + " up UP\n" + round_keys(next);
    }
  }

  const std::vector<long> deaths = death_times(tones);
  ASSERT_EQ(deaths.size(), 3u) << "three rounds, each ending in the death melody";

  const std::string final_state = read_all(dir + "/state.json");
  EXPECT_EQ(state_number(final_state, "lives"), 0);
  EXPECT_EQ(state_number(final_state, "level"), 1);
  const int final_score = state_number(final_state, "score");
  EXPECT_GE(final_score, 3) << "every round's cut up a tally column counts";

  // After "GAME OVER" the game enters the ranking at the top.
  const std::string ranking = read_all(dir + "/end.txt");
  EXPECT_NE(ranking.find("No.NAME         SCORE  LV   DATE"), std::string::npos) << ranking;
  char first_row[64];
  std::snprintf(first_row, sizeof first_row, " 1:%-10s   %5d   1  26/12/20", "Bob", final_score);
  EXPECT_NE(ranking.find(first_row), std::string::npos) << ranking;
  EXPECT_NE(ranking.find("REPLAY=SPACE    QUIT=ESC"), std::string::npos) << ranking;

  int previous_score = 0;
  for (size_t round = 0; round < deaths.size(); ++round) {
    SCOPED_TRACE("round " + std::to_string(round + 1));
    // Just before the death: the last frame's wait of the round.
    const std::string at = std::to_string(deaths[round] - 10);
    ASSERT_EQ(
        run_program(dir, joined({"--until", at, "--state", "hud.json", "--end", "hud"}, common)),
        4);
    const std::string state = read_all(dir + "/hud.json");
    const int lives = state_number(state, "lives");
    const int score = state_number(state, "score");
    EXPECT_EQ(lives, 2 - static_cast<int>(round)) << "the round's life is taken at its start";
    if (round == 0) {
      EXPECT_EQ(score, 0);
    } else {
      EXPECT_GT(score, previous_score) << "the last round's tally added its cut";
    }
    previous_score = score;

    const std::string pgm = read_all(dir + "/hud.pgm");
    EXPECT_EQ(pgm_area(pgm, 192, 0, 239, 31),
              drawn_area(std::to_string(lives), 14, 192, 0, 239, 31))
        << "the lives number in the HUD";
    EXPECT_EQ(pgm_area(pgm, 432, 0, 623, 31),
              drawn_area(std::to_string(score), 15, 432, 0, 623, 31))
        << "the score in the HUD";
  }
  EXPECT_GT(final_score, previous_score);
}

}  // namespace
