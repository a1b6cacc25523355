// The machine's keyboard and clock as a player meets them through
// kadrix-headless: any key starts the game, a long typed text arrives whole,
// and a long run keeps no more than it was asked to.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/screen_dump.h"
#include "support/test_files.h"

namespace {

using test_files::read_all;
using test_files::write_all;

// A scratch folder of the test's own: ctest runs the tests side by side.
std::string scratch() {
  return std::string("keyboard_play_") +
         ::testing::UnitTest::GetInstance()->current_test_info()->name();
}

// How many pixels of a PGM dump have colour index `colour`.
int count_index(const std::string& pgm, int colour) {
  int count = 0;
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 640; ++x) count += screen_dump::pgm_pixel(pgm, x, y) == colour;
  return count;
}

TEST(KeyboardPlay, AnyKeyThatTypesStartsTheGameAtTheTitle) {
  // The cursor keys type their characters, so UP answers "press any key"
  // as it does on the desktop; SHIFT types nothing and leaves the title up.
  struct Case {
    const char* key;
    int status;
    bool playing;
  };
  const Case cases[] = {{"UP", 4, true}, {"KP2", 4, true}, {"SHIFT", 3, false}};
  const std::string DIR = scratch();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    ASSERT_TRUE(test_files::fresh_dir(DIR));
    write_all(DIR + "/keys.txt", std::string("0 down ") + c.key + "\n");
    EXPECT_EQ(test_files::run_kadrix_headless(
                  DIR, {"--script", "keys.txt", "--until", "3000", "--end", "end", "Bob"}),
              c.status);
    // The margin round the playfield frame (colour 5) shows only in play.
    EXPECT_EQ(count_index(read_all(DIR + "/end.pgm"), 5) > 0, c.playing);
  }
}

TEST(KeyboardPlay, ATapOfACursorKeyMovesOneStep) {
  // Pressed and released between two frames, each direction still moves the
  // player one lattice step (4 pixels) from the start block's middle.
  struct Case {
    const char* key;
    int dx, dy;
  };
  const Case cases[] = {{"LEFT", -4, 0}, {"RIGHT", 4, 0}, {"UP", 0, -4},  {"DOWN", 0, 4},
                        {"KP4", -4, 0},  {"KP6", 4, 0},   {"KP8", 0, -4}, {"KP2", 0, 4}};
  const std::string DIR = scratch();
  ASSERT_TRUE(test_files::fresh_dir(DIR));
  write_all(DIR + "/still.txt", "0 type x\n");
  ASSERT_EQ(test_files::run_kadrix_headless(
                DIR, {"--script", "still.txt", "--until", "2000", "--state", "s.json", "Bob"}),
            4);
  const std::string still = read_all(DIR + "/s.json");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    write_all(DIR + "/tap.txt",
              std::string("0 type x\n1010 down ") + c.key + "\n1010 up " + c.key + "\n");
    ASSERT_EQ(test_files::run_kadrix_headless(
                  DIR, {"--script", "tap.txt", "--until", "2000", "--state", "s.json", "Bob"}),
              4);
    const std::string moved = read_all(DIR + "/s.json");
    EXPECT_EQ(screen_dump::state_number(moved, "player_x"),
              screen_dump::state_number(still, "player_x") + c.dx);
    EXPECT_EQ(screen_dump::state_number(moved, "player_y"),
              screen_dump::state_number(still, "player_y") + c.dy);
  }
}

// The lines of two scripts in the order of their times.
std::string merged(const std::string& a, const std::string& b) {
  std::vector<std::string> lines;
  for (const std::string* text : {&a, &b}) {
    for (size_t at = 0; at < text->size();) {
      const size_t end = text->find('\n', at);
      lines.push_back(text->substr(at, end - at + 1));
      at = end + 1;
    }
  }
  std::stable_sort(lines.begin(), lines.end(), [](const std::string& x, const std::string& y) {
    return std::stol(x) < std::stol(y);
  });
  std::string text;
  for (const std::string& line : lines) text += line;
  return text;
}

TEST(KeyboardPlay, AKeyTappedWhileTheGameReadsNoKeysIsNoStepOfTheNextRound) {
  // Three rounds, each run straight up into the frame; "GAME OVER" from
  // 36875 ms, the ranking's question from 38875. A LEFT tapped meanwhile
  // does not move the player in the next round or game: the player stands
  // where it stands without the tap. A LEFT still held there moves it.
  const std::string rounds =
      "0 type \\s\n100 down UP\n3500 up UP\n12400 down UP\n15800 up UP\n24700 down UP\n"
      "28100 up UP\n";
  struct Case {
    const char* what;
    std::string script, without;  // with the LEFT, and without it
    const char* until;
    bool moves;
  };
  const Case cases[] = {
      {"a tap during the death and the tally", merged(rounds, "5000 down LEFT\n5000 up LEFT\n"),
       rounds, "15000", false},
      {"a tap during GAME OVER", rounds + "37500 down LEFT\n37500 up LEFT\n40000 type \\s\n",
       rounds + "40000 type \\s\n", "41000", false},
      {"a tap that answers the ranking", rounds + "40000 down LEFT\n40000 up LEFT\n",
       rounds + "40000 type \\s\n", "41000", false},
      {"held from the tally into the next round",
       merged(rounds, "11000 down LEFT\n12300 up LEFT\n"), rounds, "15000", true},
  };
  const std::string DIR = scratch();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int x[2] = {};
    for (int run = 0; run < 2; ++run) {
      ASSERT_TRUE(test_files::fresh_dir(DIR));
      write_all(DIR + "/keys.txt", run == 0 ? c.script : c.without);
      ASSERT_EQ(test_files::run_kadrix_headless(DIR, {"--script", "keys.txt", "--until", c.until,
                                                      "--state", "s.json", "Bob"}),
                4);
      x[run] = screen_dump::state_number(read_all(DIR + "/s.json"), "player_x");
    }
    if (c.moves) {
      EXPECT_LT(x[0], x[1]);
    } else {
      EXPECT_EQ(x[0], x[1]);
    }
  }
}

TEST(KeyboardPlay, ATypedTextLongerThanTheKeyQueueArrivesWhole) {
  // 300 letters and RETURN at the name prompt: the prompt gets its line,
  // cut to a name of 10 bytes, and ESC at the title ends the program.
  const std::string DIR = scratch();
  ASSERT_TRUE(test_files::fresh_dir(DIR));
  write_all(DIR + "/name.txt", "0 type " + std::string(290, 'Q') + "RSTUVWXYZ!\\r\n10 type \\e\n");
  EXPECT_EQ(test_files::run_kadrix_headless(DIR, {"--script", "name.txt", "--state", "s.json"}), 0);
  EXPECT_NE(read_all(DIR + "/s.json").find("\"player_name\": \"QQQQQQQQQQ\""), std::string::npos)
      << read_all(DIR + "/s.json");
}

// The peak resident memory in KB of kadrix-headless run with `arguments`
// in `dir`, or -1 when it did not end with `status`.
long peak_kb(const std::string& dir, const std::vector<std::string>& arguments, int status) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    std::vector<std::string> words{KADRIX_HEADLESS_PATH};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int wait_status = 0;
  rusage usage{};
  if (wait4(pid, &wait_status, 0, &usage) != pid) return -1;
  if (!WIFEXITED(wait_status) || WEXITSTATUS(wait_status) != status) return -1;
  return usage.ru_maxrss;
}

TEST(KeyboardPlay, SixHoursOfPlayKeepNoMoreMemoryThanOneMinute) {
  // Game after game: LEFT held into the frame, SPACE typed at the title and
  // at every ranking. Without --tones nothing of the tones is kept.
  const std::string DIR = scratch();
  ASSERT_TRUE(test_files::fresh_dir(DIR));
  std::string script = "0 type \\s\n0 down LEFT\n";
  for (long ms = 20000; ms <= 6L * 3600 * 1000; ms += 20000) {
    script += std::to_string(ms) + " type \\s\n";
  }
  write_all(DIR + "/games.txt", script);
  const long minute = peak_kb(DIR, {"--script", "games.txt", "--until", "60000", "Bob"}, 4);
  const long six_hours = peak_kb(DIR, {"--script", "games.txt", "--until", "21600000", "Bob"}, 4);
  ASSERT_GT(minute, 0);
  EXPECT_LE(six_hours, 2 * minute) << "one minute " << minute << " KB, six hours " << six_hours;
  // Asked for, the tones of those six hours do take room: the run above
  // was long and loud enough to show a log kept in memory.
  const long logged =
      peak_kb(DIR, {"--script", "games.txt", "--until", "21600000", "--tones", "t.txt", "Bob"}, 4);
  EXPECT_GT(logged, 2 * minute);
}

}  // namespace
