// The recordings a host keeps: a file per game in KADRIX.REC, as the desktop
// writes them, and the journal as a desktop keyboard fills it (auto-repeat).
// The games run here, in the test's process, as the desktop game runs them;
// the files are then played again through kadrix-headless.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/hosts/headless/headless.h"
#include "platform/keyboard.h"
#include "platform/recording/journal.h"
#include "shell/shell.h"
#include "support/headless_folder.h"
#include "support/played_games.h"
#include "support/test_files.h"

namespace {

using test_files::exists;
using test_files::read_all;
using test_files::write_all;

// The files in a folder, by name.
std::vector<std::string> files_in(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A folder of the test's own as the game's current directory, the clock's
// names in UTC, and recording off again at the end.
class RecordingFiles : public HeadlessFolder {
 protected:
  RecordingFiles() : HeadlessFolder("kadrix_recording_") {}

  void SetUp() override {
    HeadlessFolder::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NE(getcwd(home_, sizeof home_), nullptr);
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    setenv("TZ", "UTC", 1);
    tzset();
  }
  void TearDown() override {
    journal_stop();
    EXPECT_EQ(chdir(home_), 0);
  }

  // Plays the script as the desktop game plays it for "Bob": recording into
  // `folder` from the start, its end when the program ends.
  int play(const std::string& script, const char* folder, InputSource* source = nullptr) {
    headless::Config config;
    std::string error;
    EXPECT_TRUE(recording::parse_script(script, config.script, error)) << error;
    config.clock_base = 1000;
    config.year = 2026, config.month = 12, config.day = 20;
    config.keep_tones = false;
    config.source = source;
    const char* argv[] = {"kadrix", "Bob", nullptr};
    journal_record_games(folder, 2, argv);
    const headless::Result result =
        headless::run(config, [&] { return kadrix_main(2, const_cast<char**>(argv)); });
    journal_end("closed");
    return result.status;
  }

  // Runs kadrix-headless in a fresh folder `name` under the test's folder.
  int headless_in(const std::string& name, const std::vector<std::string>& arguments) {
    const std::string where = path(name);
    EXPECT_TRUE(test_files::fresh_dir(where));
    return run_at(where, arguments);
  }

  char home_[4096] = {};
};

TEST_F(RecordingFiles, EachGameHasAFileNamedByItsStartAndItsRankingAndReplaysFromTheStart) {
  ASSERT_EQ(play(played_games::TWO_GAMES, "KADRIX.REC"), 0);
  // Game 1 started at the clock's 1000 s and entered the ranking with 15;
  // REPLAY started game 2 at 1060 s, which ended in the dialog.
  const std::string first = dir_ + "/KADRIX.REC/19700101-001640-15-Bob.rec";
  const std::string second = dir_ + "/KADRIX.REC/19700101-001740.rec";
  ASSERT_EQ(files_in(dir_ + "/KADRIX.REC"),
            (std::vector<std::string>{"19700101-001640-15-Bob.rec", "19700101-001740.rec"}));
  const std::string one = read_all(first);
  const std::string two = read_all(second);
  EXPECT_NE(one.find("# game 1\n# args Bob\n# clock 1000\n# date 2026-12-20\n"
                     "# taps 2\n# ranking Bob 15 1 26/12/20\n"),
            std::string::npos)
      << one;
  EXPECT_NE(one.find("# 40565 ranking Bob 15 1 26/12/20\n# 40565 end ranking\n"),
            std::string::npos);
  // The second game's file holds the first game too, for its replay to
  // reach the second from the program's start.
  EXPECT_NE(two.find("# game 2\n"), std::string::npos);
  EXPECT_EQ(two.find("\n# ranking "), std::string::npos) << "no claim for game 2";
  EXPECT_NE(two.find("# 0 game 1\n"), std::string::npos);
  EXPECT_NE(two.find("# 60000 game 2\n"), std::string::npos);
  EXPECT_EQ(two.substr(two.rfind('#')), "# 61000 end exit 0\n");

  EXPECT_EQ(headless_in("verify", {"--verify", first}), 0) << out_ << err_;
  EXPECT_EQ(headless_in("one", {"--replay", first}), 3) << err_;
  EXPECT_EQ(headless_in("two", {"--replay", second}), 0) << err_;
  EXPECT_EQ(read_all(dir_ + "/two/KADRIX.DAT"), read_all(dir_ + "/KADRIX.DAT"));
  EXPECT_EQ(headless_in("verify", {"--verify", second}), 1) << out_ << err_;
  EXPECT_EQ(out_, "not verified: the recording claims no ranking\n");
}

TEST_F(RecordingFiles, AGameStartedInTheSameSecondAsAnotherKeepsItsOwnFile) {
  std::filesystem::create_directory(dir_ + "/KADRIX.REC");
  write_all(dir_ + "/KADRIX.REC/19700101-001640.rec", "another game's\n");
  ASSERT_EQ(play(played_games::first_game(), "KADRIX.REC"), 3);
  EXPECT_EQ(files_in(dir_ + "/KADRIX.REC"),
            (std::vector<std::string>{"19700101-001640-2-15-Bob.rec", "19700101-001640.rec"}));
  EXPECT_EQ(read_all(dir_ + "/KADRIX.REC/19700101-001640.rec"), "another game's\n");
  EXPECT_TRUE(journal_all_written());
}

TEST_F(RecordingFiles, ARecordingThatCannotBeWrittenIsSaidAndTheGameGoesOn) {
  ::testing::internal::CaptureStderr();
  const int status = play(played_games::first_game(), "no/such/KADRIX.REC");
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 3) << "the game played to its ranking";
  EXPECT_NE(said.find("KADRIX: cannot make the folder of the recording no/such/KADRIX.REC: "
                      "No such file or directory\n"),
            std::string::npos)
      << said;
  EXPECT_FALSE(journal_all_written());
  EXPECT_NE(read_all(dir_ + "/KADRIX.SCR").find("Bob"), std::string::npos);
}

// The script's keys, and F9 at each of the times given.
class PressF9 : public InputSource {
 public:
  PressF9(const recording::Script& script, std::vector<int64_t> times)
      : script_(script), times_(std::move(times)) {}
  void at_time(int64_t now) override {
    script_.at_time(now);
    while (next_ < times_.size() && now >= times_[next_]) {
      journal_save_now();
      ++next_;
    }
  }
  int64_t next_typed(int64_t now) override { return script_.next_typed(now); }

 private:
  recording::ScriptSource script_;
  std::vector<int64_t> times_;
  size_t next_ = 0;
};

TEST_F(RecordingFiles, F9SaysAgainWhyTheRecordingCouldNotBeMade) {
  recording::Script script;
  std::string error;
  ASSERT_TRUE(recording::parse_script(played_games::first_game(), script, error));
  struct Case {
    const char* what;
    const char* folder;
    const char* message;
  };
  // A file where the folder should be: the folder is there, the file not.
  write_all(dir_ + "/taken", "not a folder\n");
  const Case cases[] = {
      {"no folder for it", "no/such/KADRIX.REC",
       "KADRIX: cannot make the folder of the recording no/such/KADRIX.REC: No such file or "
       "directory\n"},
      {"a file under the folder's name", "taken",
       "KADRIX: cannot create the recording taken/19700101-001640.rec: Not a directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PressF9 source(script, {5000, 20000});
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(play(played_games::first_game(), c.folder, &source), 3);
    const std::string said = ::testing::internal::GetCapturedStderr();
    journal_stop();
    // Once at the game's start, and once at each F9.
    EXPECT_EQ(said, std::string(c.message) + c.message + c.message);
  }
}

// The script's keys, and F9 once the clock reaches `save_at`: the journal
// so far is written, and a copy of the file is kept as it was then.
class SaveAt : public InputSource {
 public:
  SaveAt(const recording::Script& script, int64_t save_at, std::string folder)
      : script_(script), save_at_(save_at), folder_(std::move(folder)) {}
  void at_time(int64_t now) override {
    script_.at_time(now);
    if (saved_at < 0 && now >= save_at_) {
      journal_save_now();
      saved_at = now;
      for (const std::string& name : files_in(folder_)) saved = read_all(folder_ + "/" + name);
    }
  }
  int64_t next_typed(int64_t now) override { return script_.next_typed(now); }
  int64_t saved_at = -1;
  std::string saved;

 private:
  recording::ScriptSource script_;
  int64_t save_at_;
  std::string folder_;
};

TEST_F(RecordingFiles, F9WritesTheGameSoFarAndItsReplayStopsThere) {
  recording::Script script;
  std::string error;
  ASSERT_TRUE(recording::parse_script(played_games::first_game(), script, error));
  SaveAt source(script, 20000, dir_ + "/KADRIX.REC");
  ::testing::internal::CaptureStdout();
  ASSERT_EQ(play(played_games::first_game(), "KADRIX.REC", &source), 3);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "KADRIX: the game so far is recorded in KADRIX.REC/19700101-001640.rec\n");
  ASSERT_GE(source.saved_at, 20000);
  const std::string at = std::to_string(source.saved_at);
  EXPECT_EQ(source.saved.substr(source.saved.size() - at.size() - 10), "# " + at + " end F9\n");

  write_all(dir_ + "/so_far.rec", source.saved);
  EXPECT_EQ(headless_in("so_far", {"--replay", dir_ + "/so_far.rec", "--end", "end"}), 3) << err_;
  write_all(dir_ + "/game.txt", played_games::first_game());
  EXPECT_EQ(headless_in("until", {"--script", dir_ + "/game.txt", "--clock", "1000", "--until", at,
                                  "--end", "end", "Bob"}),
            4);
  for (const char* picture : {"end.pgm", "end.png", "end.txt"}) {
    SCOPED_TRACE(picture);
    EXPECT_TRUE(read_all(dir_ + "/so_far/" + picture) == read_all(dir_ + "/until/" + picture));
  }
}

// The script's keys with the keyboard's auto-repeat of a desktop: every key
// held repeats at every wait.
class Repeating : public InputSource {
 public:
  explicit Repeating(const recording::Script& script) : script_(script) {}
  void at_time(int64_t now) override {
    for (int code = 0; code < KEY_CODE_COUNT; ++code) {
      if (key_is_down(code)) {
        key_repeat(code);
        ++repeats;
      }
    }
    script_.at_time(now);
  }
  int64_t next_typed(int64_t now) override { return script_.next_typed(now); }
  int repeats = 0;

 private:
  recording::ScriptSource script_;
};

TEST_F(RecordingFiles, AutoRepeatIsJournaledOnlyWhereItTypesAndReplaysExactly) {
  recording::Script script;
  std::string error;
  ASSERT_TRUE(recording::parse_script(played_games::TWO_GAMES, script, error));
  Repeating source(script);
  ASSERT_EQ(play(played_games::TWO_GAMES, "KADRIX.REC", &source), 0);
  ASSERT_TRUE(headless::dump(dir_ + "/made"));
  const std::vector<std::string> games = files_in(dir_ + "/KADRIX.REC");
  ASSERT_EQ(games.size(), 2u);
  const std::string second = dir_ + "/KADRIX.REC/" + games[1];
  const std::string journal = read_all(second);
  size_t journaled = 0;
  for (size_t at = journal.find(" repeat "); at != std::string::npos;
       at = journal.find(" repeat ", at + 1)) {
    ++journaled;
  }
  // The held arrows fill the typed-key queue, and their repeats after it is
  // full, or after the flush that GAME OVER made, change nothing.
  EXPECT_GT(journaled, 100u);
  EXPECT_LT(journaled * 2, static_cast<size_t>(source.repeats));

  ASSERT_EQ(headless_in("replay", {"--replay", second, "--end", "end"}), 0) << err_;
  for (const char* kind : {".pgm", ".png", ".txt"}) {
    SCOPED_TRACE(kind);
    EXPECT_TRUE(read_all(dir_ + "/made" + kind) == read_all(dir_ + "/replay/end" + kind));
  }
  EXPECT_EQ(read_all(dir_ + "/replay/KADRIX.DAT"), read_all(dir_ + "/KADRIX.DAT"));
}

}  // namespace
