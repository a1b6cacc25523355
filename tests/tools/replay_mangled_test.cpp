// Recordings damaged as files get damaged (bytes changed, lines lost,
// doubled or swapped, the end cut off) never crash a replay or keep it
// going: each is refused, replays, or stops where it parts from the game.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/hosts/headless/headless.h"
#include "platform/recording/journal.h"
#include "platform/recording/recording.h"
#include "shell/shell.h"
#include "support/played_games.h"

namespace {

// The journal of the two games, as --record writes it.
std::string recorded_two_games() {
  const std::string path = ::testing::TempDir() + "kadrix_mangled_two.rec";
  headless::Config config;
  std::string error;
  EXPECT_TRUE(recording::parse_script(played_games::TWO_GAMES, config.script, error)) << error;
  config.clock_base = 1000;
  config.keep_tones = false;
  const char* argv[] = {"kadrix", "Bob", nullptr};
  journal_record_run(path.c_str(), 2, argv);
  headless::run(config, [&] { return kadrix_main(2, const_cast<char**>(argv)); });
  journal_end("stopped");
  journal_stop();
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// One kind of damage, chosen by `kind`, at places `random` picks.
std::string mangled(const std::string& text, int kind, std::mt19937& random) {
  std::vector<std::string> lines = lines_of(text);
  const auto any_line = [&] {
    return std::uniform_int_distribution<size_t>(0, lines.size() - 1)(random);
  };
  std::string bytes = text;
  const auto any_byte = [&] {
    return std::uniform_int_distribution<size_t>(0, bytes.size() - 1)(random);
  };
  switch (kind) {
    case 0:
      bytes[any_byte()] = static_cast<char>(random());
      return bytes;
    case 1:
      bytes[any_byte()] = "0123456789 #\n"[random() % 13];
      return bytes;
    case 2:
      return bytes.substr(0, any_byte());
    case 3:
      lines.erase(lines.begin() + static_cast<long>(any_line()));
      return joined(lines);
    case 4: {
      const size_t at = any_line();
      lines.insert(lines.begin() + static_cast<long>(at), lines[at]);
      return joined(lines);
    }
    default:
      std::swap(lines[any_line()], lines[any_line()]);
      return joined(lines);
  }
}

TEST(MangledRecordings, NeverCrashOrRunOnButAreRefusedOrStopped) {
  const std::string good = recorded_two_games();
  ASSERT_NE(good.find("# 61000 end exit 0"), std::string::npos) << good;
  std::mt19937 random(20261220);
  int refused = 0, stopped = 0, played = 0;
  for (int i = 0; i < 600; ++i) {
    const std::string text = mangled(good, i % 6, random);
    SCOPED_TRACE(text);
    recording::Recording recording;
    std::string error;
    if (!recording::parse_recording(text, recording, error)) {
      EXPECT_EQ(error.rfind("line ", 0) == 0 || error.rfind("not a recording", 0) == 0, true)
          << error;
      ++refused;
      continue;
    }
    headless::ReplayOptions options;
    options.config.keep_tones = false;
    // Far beyond the two games: a replay that is not stopped by then runs on.
    options.config.until_ms = 10'000'000;
    options.entry = kadrix_main;
    const headless::ReplayResult replay = headless::replay(recording, options);
    EXPECT_NE(replay.run.status, headless::STATUS_UNTIL_REACHED) << "the replay ran on";
    using Outcome = recording::ReplaySource::Outcome;
    if (replay.outcome == Outcome::Playing) {
      ++played;
    } else {
      EXPECT_FALSE(replay.message.empty());
      ++stopped;
    }
  }
  // The damage is of every kind: some is refused, some stops the replay.
  EXPECT_GT(refused, 50);
  EXPECT_GT(stopped, 50);
  EXPECT_GT(played, 0);
}

}  // namespace
