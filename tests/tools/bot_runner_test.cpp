// The bot through kadrix-headless, as outside tests and long runs use it:
// its report, its games the same for the same seed, its options and the
// runner's that go with it, and the timedemo.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/headless_folder.h"
#include "support/screen_dump.h"
#include "support/test_files.h"

extern char** environ;

namespace {

using screen_dump::state_number;
using test_files::exists;
using test_files::read_all;

// One line of the report, its numbers by name.
struct Line {
  std::string label;
  int score = -1, level = -1, rounds = -1, clears = -1, deaths = -1;
  int frame = -1, enemy = -1, spark = -1, line = -1, cut = -1;
};

bool parse_line(const std::string& text, Line& out) {
  static const std::regex form(
      "(game [0-9]+:|total:) score (-?[0-9]+) level (-?[0-9]+) rounds ([0-9]+) clears ([0-9]+) "
      "deaths ([0-9]+) \\(frame ([0-9]+) enemy ([0-9]+) spark ([0-9]+) line ([0-9]+) cut "
      "([0-9]+)\\)");
  std::smatch m;
  if (!std::regex_match(text, m, form)) return false;
  out.label = m[1];
  int* fields[] = {&out.score, &out.level, &out.rounds, &out.clears, &out.deaths,
                   &out.frame, &out.enemy, &out.spark,  &out.line,   &out.cut};
  for (int k = 0; k < 10; ++k) *fields[k] = std::stoi(m[k + 2]);
  return true;
}

class BotRun : public HeadlessFolder {
 protected:
  BotRun() : HeadlessFolder("kadrix_bot_") {}

  // The report's lines; a line that does not read as one fails the test.
  std::vector<Line> report() const {
    std::vector<Line> lines;
    std::istringstream in(out_);
    for (std::string text; std::getline(in, text);) {
      if (text.rfind("timedemo:", 0) == 0) continue;
      Line line;
      EXPECT_TRUE(parse_line(text, line)) << text;
      lines.push_back(line);
    }
    return lines;
  }
};

TEST_F(BotRun, ItPlaysItsGamesAndReportsEachAndTheirTotal) {
  ASSERT_EQ(run({"--bot", "3", "--games", "2", "--state", "state.json"}), 0) << err_;
  const std::vector<Line> lines = report();
  ASSERT_EQ(lines.size(), 3u) << out_;
  EXPECT_EQ(lines[0].label, "game 1:");
  EXPECT_EQ(lines[1].label, "game 2:");
  EXPECT_EQ(lines[2].label, "total:");
  Line sum;
  sum.score = sum.level = sum.rounds = sum.clears = sum.deaths = 0;
  sum.frame = sum.enemy = sum.spark = sum.line = sum.cut = 0;
  for (int k = 0; k < 2; ++k) {
    const Line& g = lines[k];
    // Every round ends in a death or a clear, a game in three deaths or
    // more (a clear that takes every grid point gives a life).
    EXPECT_EQ(g.rounds, g.deaths + g.clears) << out_;
    EXPECT_EQ(g.deaths, g.frame + g.enemy + g.spark + g.line + g.cut) << out_;
    EXPECT_GE(g.deaths, 3) << out_;
    EXPECT_EQ(g.level, 1 + g.clears) << out_;
    sum.score += g.score;
    sum.level += g.level;
    sum.rounds += g.rounds;
    sum.clears += g.clears;
    sum.deaths += g.deaths;
    sum.frame += g.frame;
    sum.enemy += g.enemy;
    sum.spark += g.spark;
    sum.line += g.line;
    sum.cut += g.cut;
  }
  const Line& t = lines[2];
  EXPECT_EQ(std::vector<int>({t.score, t.level, t.rounds, t.clears, t.deaths, t.frame, t.enemy,
                              t.spark, t.line, t.cut}),
            std::vector<int>({sum.score, sum.level, sum.rounds, sum.clears, sum.deaths, sum.frame,
                              sum.enemy, sum.spark, sum.line, sum.cut}));
  // The game's own count agrees with what the bot read off the ranking.
  const std::string state = read_all(path("state.json"));
  EXPECT_EQ(state_number(state, "score"), lines[1].score);
  EXPECT_EQ(state_number(state, "level"), lines[1].level);
  // It answered the name prompt, and both games went into the ranking.
  const std::string ranking = read_all(path("KADRIX.SCR"));
  size_t bots = 0;
  for (size_t at = ranking.find("BOT "); at != std::string::npos;
       at = ranking.find("BOT ", at + 1)) {
    ++bots;
  }
  EXPECT_EQ(bots, 2u) << ranking;
}

TEST_F(BotRun, TheSameSeedPlaysTheSameGamesAndAnotherSeedOthers) {
  const std::vector<std::string> options = {"--bot", "7", "--end", "last", "--state", "last.json"};
  ASSERT_EQ(run(options), 0) << err_;
  const std::string first_out = out_;
  const std::string first_picture = read_all(path("last.pgm"));
  const std::string first_state = read_all(path("last.json"));
  std::filesystem::remove(path("KADRIX.SCR"));
  ASSERT_EQ(run(options), 0) << err_;
  EXPECT_EQ(out_, first_out);
  EXPECT_EQ(read_all(path("last.pgm")), first_picture);
  EXPECT_EQ(read_all(path("last.json")), first_state);
  std::filesystem::remove(path("KADRIX.SCR"));
  ASSERT_EQ(run({"--bot", "8"}), 0) << err_;
  EXPECT_NE(out_, first_out);
}

TEST_F(BotRun, ItPlaysWithTheGamesOwnOptionsAndTheRunnersFiles) {
  ASSERT_EQ(run({"--bot", "2", "--snap", "60000:minute", "--tones", "tones.txt", "--", "/L5",
                 "/S-40", "/Q", "ROBO"}),
            0)
      << err_;
  const std::vector<Line> lines = report();
  ASSERT_EQ(lines.size(), 2u) << out_;
  EXPECT_GE(lines[0].level, 5);
  EXPECT_EQ(lines[0].level, 5 + lines[0].clears);
  EXPECT_TRUE(exists(path("minute.png")));
  // No sound: the log has only the tone generator's reset at the game's end.
  const std::string tones = read_all(path("tones.txt"));
  std::istringstream in(tones);
  int lines_read = 0;
  for (std::string text; std::getline(in, text); ++lines_read) {
    EXPECT_TRUE(text.find(" on ") == std::string::npos ||
                text.find(" on 2000") != std::string::npos)
        << text;
  }
  EXPECT_GT(lines_read, 0);
  // The name was given: no prompt, and the ranking has it.
  EXPECT_NE(read_all(path("KADRIX.SCR")).find("ROBO "), std::string::npos);
}

TEST_F(BotRun, WrongBotOptionsAreRefusedWithStatus2) {
  const std::vector<std::string> cases[] = {
      {"--bot", "seven"},
      {"--bot", "-1"},
      {"--bot"},
      {"--bot", "1", "--games", "0"},
      {"--bot", "1", "--games", "many"},
      {"--games", "2"},
      {"--timedemo"},
      {"--bot", "1", "--script", "play.txt"},
      {"--bot", "1", "--timedemo", "--end", "last"},
      {"--bot", "1", "--timedemo", "--state", "last.json"},
      {"--bot", "1", "--timedemo", "--record", "last.rec"},
  };
  test_files::write_all(path("play.txt"), "0 type \\s\n");
  for (const std::vector<std::string>& c : cases) {
    std::string shown;
    for (const std::string& a : c) shown += a + " ";
    SCOPED_TRACE(shown);
    EXPECT_EQ(run(c), 2);
    EXPECT_EQ(err_.rfind("kadrix-headless: ", 0), 0u) << err_;
    EXPECT_FALSE(exists(path("last.png")));
    EXPECT_FALSE(exists(path("last.rec")));
  }
}

TEST_F(BotRun, ATimedemoReportsItsSpeedAndLeavesNoFiles) {
  ASSERT_EQ(run({"--bot", "4", "--timedemo"}), 0) << err_;
  std::istringstream in(out_);
  std::string last;
  for (std::string text; std::getline(in, text);) last = text;
  std::smatch m;
  ASSERT_TRUE(
      std::regex_match(last, m,
                       std::regex("timedemo: ([0-9]+\\.[0-9]) virtual s in ([0-9]+\\.[0-9]+) "
                                  "wall s = ([0-9]+) x real time, peak RSS ([0-9]+) KB")))
      << last;
  EXPECT_GT(std::stod(m[1]), 60.0);  // a whole game lasts minutes
  EXPECT_GT(std::stol(m[4]), 0);
#ifdef __EMSCRIPTEN__
  // Under node the runner's heap starts at 16 MB, more than a game takes:
  // the peak is what it really reached, not the heap it was given.
  EXPECT_LT(std::stol(m[4]), 16384);
#endif
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
    names.insert(entry.path().filename().string());
  }
  EXPECT_EQ(names, std::set<std::string>({"stdout.txt", "stderr.txt"}));
}

#ifndef __EMSCRIPTEN__
TEST_F(BotRun, ATimedemoStartedFromALargeProcessReportsItsOwnPeak) {
  // This test's process holds 256 MB when it starts the runner, whose own
  // peak is a small part of that.
  constexpr size_t LARGE = size_t{256} << 20;
  std::vector<char> ballast(LARGE, 1);
  // Started straight from this process, as a harness in another language
  // starts it (no shell in between to take the carried-over maximum).
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const std::string out = path("stdout.txt");
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::string program = KADRIX_HEADLESS_PATH;
  std::vector<std::string> words = {program, "--bot", "4", "--timedemo"};
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  out_ = read_all(out);
  std::smatch m;
  const std::string last = out_.substr(out_.rfind("timedemo:"));
  ASSERT_TRUE(std::regex_search(last, m, std::regex("peak RSS ([0-9]+) KB"))) << out_;
  EXPECT_GT(std::stol(m[1]), 0);
  EXPECT_LT(std::stol(m[1]), static_cast<long>(LARGE / 1024 / 2))
      << "the peak of the process that started the runner";
  EXPECT_EQ(ballast[LARGE / 2], 1);
}
#endif

}  // namespace
