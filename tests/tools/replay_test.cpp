// Recordings through kadrix-headless, as a player hands one over: --record
// writes the journal of a run, --replay plays it again to the same screens,
// tones and files, --verify checks the ranking it claims; a recording that
// was changed is caught where the game first reads something else, and a
// file that is no recording is refused with its line.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/headless_folder.h"
#include "support/played_games.h"
#include "support/test_files.h"

namespace {

using test_files::exists;
using test_files::read_all;
using test_files::write_all;

using played_games::first_game;
using played_games::TWO_GAMES;

// A fixed clock and date make runs repeatable: the game's chance is seeded from the clock, and the
// date ends up in the ranking, where 2026-12-20 reads 26/12/20.
const std::vector<std::string> SETTINGS = {"--clock", "1000", "--date", "2026-12-20"};

// Takes `first` by value, so a shared list such as SETTINGS stays as it was. Order matters to the
// callers: what follows "--" is for the game, so the runner's own options have to be joined in
// front of it.
std::vector<std::string> joined(std::vector<std::string> first,
                                const std::vector<std::string>& then) {
  first.insert(first.end(), then.begin(), then.end());
  return first;
}

// Replaces the first occurrence of `from` in `text`.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  // The expectation above does not end the test, and replacing at npos would throw. A text without
  // `from` therefore comes back unchanged, with the failure already noted.
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

class Replay : public HeadlessFolder {
 protected:
  Replay() : HeadlessFolder("kadrix_replay_") {}

  // Runs kadrix-headless in `folder` (made afresh under the test's folder).
  int run_in(const std::string& folder, const std::vector<std::string>& arguments) {
    const std::string where = path(folder);
    if (!exists(where)) {
      EXPECT_TRUE(test_files::fresh_dir(where));
    }
    return run_at(where, arguments);
  }

  // Records the script as `name` in the folder "made"; the run's status.
  int record(const std::string& script, const std::string& name) {
    // Script and recording are named by their path under the test's folder, because the run itself
    // happens in "made". A script that runs out while the game waits for a key gives status 3,
    // which is what the callers expect.
    write_all(path("script.txt"), script);
    return run_in("made", joined({"--script", path("script.txt"), "--record", path(name)},
                                 joined(SETTINGS, {"--", "Bob"})));
  }
};

TEST_F(Replay, AReplayOfARecordedRunGivesTheSameScreensTonesFilesAndJournal) {
  // The same list goes to both runs, so each picture, tone file and state is taken at the same
  // virtual time and under the same name.
  const std::vector<std::string> outputs = {"--snap",  "5000:early", "--snap",  "60650:dialog",
                                            "--end",   "end",        "--tones", "tones.txt",
                                            "--state", "state.json"};
  write_all(path("script.txt"), TWO_GAMES);
  ASSERT_EQ(
      run_in("made",
             joined(joined({"--script", path("script.txt"), "--record", path("two.rec")}, outputs),
                    joined(SETTINGS, {"--", "Bob"}))),
      0)
      << err_;
  // The recording carries the clock, the date and the game's arguments.
  ASSERT_EQ(run_in("replayed",
                   joined({"--replay", path("two.rec"), "--record", path("again.rec")}, outputs)),
            0)
      << err_;
  // Pictures, tones and state come from the runner, the two KADRIX files from the game. The check
  // that the first is not empty matters, since two empty files would also compare equal. The bytes
  // are compared inside EXPECT_TRUE so that a difference does not print whole pictures.
  for (const char* file :
       {"early.png", "early.txt", "early.pgm", "dialog.png", "dialog.txt", "end.png", "end.txt",
        "tones.txt", "state.json", "KADRIX.SCR", "KADRIX.DAT"}) {
    SCOPED_TRACE(file);
    const std::string made = read_all(path("made/") + file);
    EXPECT_FALSE(made.empty());
    EXPECT_TRUE(made == read_all(path("replayed/") + file));
  }
  // What the replay read is what the recorded run read, line for line.
  EXPECT_EQ(read_all(path("again.rec")), read_all(path("two.rec")));
}

TEST_F(Replay, TheRecordingIsAScriptWithItsSettingsAndWhatTheGameRead) {
  ASSERT_EQ(record(first_game(), "game.rec"), 3) << err_;
  const std::string rec = read_all(path("game.rec"));
  const char* expected[] = {
      "# kadrix-recording 1\n# game 1\n# args Bob\n# clock 1000\n# date 2026-12-20\n"
      "# taps 2\n# ranking Bob 15 1 26/12/20\n",
      "\n0 type x\n0 down LEFT\n# 0 clock 1000\n# 0 got 78\n# 0 game 1\n# 0 sense 7 08\n",
      // The key held through "GAME OVER" typed what the flush takes.
      "# 40565 hit 1\n# 40565 got 1d\n",
      // The ranking the game read (none) and wrote, as the player's files
      // answered.
      "# 40565 hit 0\n# 40565 date 2026-12-20\n# 40565 file KADRIX.SCR missing\n"
      "# 40565 wrote KADRIX.SCR 1\n# 40565 ranking Bob 15 1 26/12/20\n"
      "# 40565 end input ended\n",
  };
  for (const char* part : expected) EXPECT_NE(rec.find(part), std::string::npos) << part << rec;
  EXPECT_EQ(rec.find("# kadrix-recording 1"), 0u);
  EXPECT_LT(rec.size(), 1000u) << "a whole game of three rounds";
}

TEST_F(Replay, ARunStoppedBeforeTheGameReadsTheDateIsRecordedWithTheRunsDate) {
  write_all(path("script.txt"), first_game());
  for (const char* date : {"2026-12-20", "1999-02-28"}) {
    SCOPED_TRACE(date);
    ASSERT_EQ(run_in("made", {"--script", path("script.txt"), "--record", path("early.rec"),
                              "--until", "1000", "--clock", "1000", "--date", date, "--", "Bob"}),
              4)
        << err_;
    const std::string rec = read_all(path("early.rec"));
    EXPECT_NE(rec.find("# date " + std::string(date) + "\n"), std::string::npos) << rec;
    EXPECT_EQ(rec.find(" date ", rec.find("# date ") + 2), std::string::npos)
        << "the game never read the date";
  }
}

TEST_F(Replay, VerifyPrintsTheRankingTheReplayReachesAndChecksTheClaim) {
  ASSERT_EQ(record(first_game(), "game.rec"), 3) << err_;
  const std::string rec = read_all(path("game.rec"));
  ASSERT_EQ(run_in("check", {"--verify", path("game.rec")}), 0) << out_ << err_;
  EXPECT_EQ(out_,
            "verified: Bob, score 15, level 1, 26/12/20; its line in KADRIX.SCR: "
            "\"Bob           15  1 26/12/20\"\n");
  // The replay ran in a folder of its own: the runner's folder is untouched.
  EXPECT_FALSE(exists(path("check/KADRIX.SCR")));

  // The same game below ten better ones did not enter the table: no line.
  std::string ten_better;
  for (int i = 0; i < 10; ++i) ten_better += "Ann         900  3 26/12/19\r\n";
  ASSERT_TRUE(test_files::fresh_dir(path("made")));
  write_all(path("made/KADRIX.SCR"), ten_better);
  ASSERT_EQ(record(first_game(), "below.rec"), 3) << err_;
  ASSERT_EQ(run_in("check", {"--verify", path("below.rec")}), 0) << out_ << err_;
  EXPECT_EQ(out_, "verified: Bob, score 15, level 1, 26/12/20; it did not enter KADRIX.SCR\n");

  // A claim the replay does not reach, however little it differs.
  struct Case {
    const char* what;
    std::string text;
  };
  const Case cases[] = {
      {"a higher score claimed",
       replaced(rec, "# ranking Bob 15 1 26/12/20", "# ranking Bob 16 1 26/12/20")},
      {"another name claimed", replaced(rec, "# ranking Bob 15", "# ranking Ann 15")},
      {"no claim", replaced(rec, "# ranking Bob 15 1 26/12/20\n", "")},
      {"a key a millisecond later", replaced(rec, "12855 down LEFT", "12856 down LEFT")},
      {"a sense that did not happen", replaced(rec, "# 0 sense 7 08", "# 0 sense 7 04")},
      {"a typed key the game did not take", replaced(rec, "# 0 got 78\n", "")},
      {"the recording of another game", replaced(rec, "# game 1\n", "# game 2\n")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_all(path("changed.rec"), c.text);
    EXPECT_EQ(run_in("check", {"--verify", path("changed.rec")}), 1) << out_ << err_;
    EXPECT_EQ(out_.rfind("not verified: ", 0), 0u) << out_;
    EXPECT_EQ(out_.find('\n'), out_.size() - 1) << "one line";
  }
}

TEST_F(Replay, AReplayThatDoesNotFollowItsRecordingStopsAtTheFirstDifference) {
  ASSERT_EQ(record(first_game(), "game.rec"), 3) << err_;
  const std::string rec = read_all(path("game.rec"));
  struct Case {
    const char* what;
    std::string text;
    const char* message;
  };
  const Case cases[] = {
      {"a key a millisecond later", replaced(rec, "12855 down LEFT", "12856 down LEFT"),
       "divergence at 12855: the game senses key group 7 as 00; the recording has at line 18: "
       "12856 down LEFT"},
      {"a read earlier", replaced(rec, "# 530 sense 7 04", "# 500 sense 7 04"),
       "divergence at 530: the game waited from 480 to 530 where the recording reads at 500; "
       "the recording has at line 16: # 500 sense 7 04"},
      {"a sense changed", replaced(rec, "# 530 sense 7 04", "# 530 sense 7 02"),
       "divergence at 530: the game senses key group 7 as 04; the recording has at line "},
      // The game's chance is seeded from the clock it reads: another round.
      {"another clock", replaced(rec, "# 0 clock 1000\n", "# 0 clock 1001\n"),
       "divergence at 12875: the game waited from 12825 to 12875, past the time of the next "
       "event; the recording has at line 17: 12855 up UP"},
      {"a read moved", replaced(rec, "# 40565 hit 0", "# 40566 hit 0"),
       "divergence at 40565: the game finds no typed key; the recording has at line "},
      {"the end taken away", replaced(rec, "# 40565 end input ended\n", ""),
       "line 40: the recording ends mid-game, at 40565 (it has no end line)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_all(path("changed.rec"), c.text);
    const int status = run_in("replayed", {"--replay", path("changed.rec"), "--end", "end"});
    EXPECT_EQ(status, std::string(c.message).rfind("line", 0) == 0 ? 2 : 5) << err_;
    EXPECT_NE(err_.find(c.message), std::string::npos) << err_;
    EXPECT_TRUE(exists(path("replayed/end.png"))) << "the end picture shows where it stopped";
  }
}

TEST_F(Replay, TheGamesFilesComeFromTheRecordingAndItsWritesFareAsTheyDid) {
  struct Case {
    const char* what;
    const char* file;     // made in the recorded game's folder first
    const char* content;  // "" for a folder
    std::string script;
    std::vector<std::string> arguments;
  };
  // The saved game has to stay last: the check after the loop verifies game.rec as the final case
  // leaves it.
  const Case cases[] = {
      {"a ranking with another game in it",
       "KADRIX.SCR",
       "Ann 900 3 26/01/01\r\n",
       first_game(),
       {"--", "Bob"}},
      {"a ranking that cannot be written", "KADRIX.SCR", "", first_game(), {"--", "Bob"}},
      {"the player's panic text",
       "PANIC.TXT",
       "C:\\>dir\r\n",
       "0 type x\n1000 down SPACE\n1100 up SPACE\n",
       {"--", "Bob"}},
      {"a saved game resumed",
       "KADRIX.DAT",
       "Bob\r\n500\r\n3\r\n1\r\n",
       first_game(),
       {"--", "/C"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Emptied for each case, or the ranking or saved game of the case before would be read by this
    // one.
    ASSERT_TRUE(test_files::fresh_dir(path("made")));
    if (*c.content == '\0') {
      // A folder of the ranking's name stands where the game wants to write its file, which makes
      // the write fail.
      ASSERT_TRUE(test_files::fresh_dir(path("made/") + c.file));
    } else {
      write_all(path("made/") + c.file, c.content);
    }
    write_all(path("script.txt"), c.script);
    ASSERT_EQ(run_in("made", joined(joined({"--script", path("script.txt"), "--record",
                                            path("game.rec"), "--end", "end"},
                                           SETTINGS),
                                    c.arguments)),
              3)
        << err_;
    // Copied now, because the replay below overwrites err_.
    const std::string said = err_;
    // Played again where none of the player's files are.
    ASSERT_TRUE(test_files::fresh_dir(path("replayed")));
    // No arguments for the game are given: "Bob" or "/C" has to come from the recording, as do the
    // contents of the files that are not here.
    ASSERT_EQ(run_in("replayed", {"--replay", path("game.rec"), "--end", "end"}), 3) << err_;
    EXPECT_EQ(err_, said) << "what the game said on the terminal";
    for (const char* file : {"end.png", "end.txt"}) {
      EXPECT_TRUE(read_all(path("made/") + file) == read_all(path("replayed/") + file)) << file;
    }
    if (std::string(c.file) == "KADRIX.SCR" && *c.content != '\0') {
      // Ann's line was only in the recorded game's folder, so finding it here shows that the
      // replayed game read the ranking out of the recording and wrote it on.
      EXPECT_NE(read_all(path("replayed/KADRIX.SCR")).find("Ann"), std::string::npos);
    }
    if (*c.content == '\0') {
      EXPECT_FALSE(exists(path("replayed/KADRIX.SCR"))) << "the write failed when recorded";
      EXPECT_NE(
          said.find(" \xE3\x81\x8C\xE9\x96\x8B\xE3\x81\x91\xE3\x81\xBE\xE3\x81\x9B\xE3\x82\x93"),
          std::string::npos)
          << said;
    }
  }
  // The last game's score began with the saved game's 500: no recording
  // shows how that was made.
  EXPECT_EQ(run_in("check", {"--verify", path("game.rec")}), 1);
  // The script earns 15 on its own, as the other tests show, and the saved game brought 500: 515
  // in all. The replay reaches that score, yet the status is 1, since the 500 cannot be checked.
  EXPECT_NE(out_.find("score 515, level 1, 26/12/20; its line in KADRIX.SCR: "), std::string::npos)
      << out_;
  EXPECT_NE(out_.find("but game 1 resumed a saved game, whose score began in KADRIX.DAT"),
            std::string::npos)
      << out_;
}

TEST_F(Replay, TheCommandLineOverridesTheRecordingsSettings) {
  ASSERT_EQ(record(first_game(), "game.rec"), 3) << err_;
  // Without sound the game reads the same keys: the replay follows, without
  // the melodies.
  ASSERT_EQ(
      run_in("quiet", {"--replay", path("game.rec"), "--tones", "tones.txt", "--", "Bob", "/Q"}), 3)
      << err_;
  ASSERT_EQ(run_in("loud", {"--replay", path("game.rec"), "--tones", "tones.txt"}), 3) << err_;
  // Only the melodies are expected to go, so the quiet file need not be empty; a quarter of the
  // loud one leaves room for what remains.
  EXPECT_LT(read_all(path("quiet/tones.txt")).size(), read_all(path("loud/tones.txt")).size() / 4);
  // Another date is read at the ranking: the replay says where it parts.
  EXPECT_EQ(run_in("dated", {"--replay", path("game.rec"), "--date", "2030-01-01"}), 5);
  // The replay follows for the whole game, as the date is first read at 40565, when the ranking is
  // made.
  EXPECT_NE(err_.find("divergence at 40565: the game reaches the ranking as Bob 15 1 30/01/01"),
            std::string::npos)
      << err_;
}

TEST_F(Replay, ARunInEnglishIsRecordedSoAndItsReplayShowsTheEnglishScreens) {
  // The name prompt, then the suspend dialog, answered to play on.
  const std::string script =
      "300 type Bob\\r\n500 type x\n1500 down ESC\n1600 up ESC\n2000 type x\n";
  write_all(path("script.txt"), script);
  const std::vector<std::string> snaps = {"--snap", "100:prompt", "--snap", "1550:dialog"};
  ASSERT_EQ(run_in("made", joined(joined({"--english", "--script", path("script.txt"), "--record",
                                          path("en.rec"), "--until", "3000"},
                                         snaps),
                                  SETTINGS)),
            4)
      << err_;
  const std::string rec = read_all(path("en.rec"));
  EXPECT_NE(rec.find("\n# language en\n"), std::string::npos) << rec;
  // The recording alone brings the English back; it ends where the run was
  // stopped.
  ASSERT_EQ(run_in("replayed", joined({"--replay", path("en.rec")}, snaps)), 3) << err_;
  for (const char* file : {"prompt.png", "prompt.txt", "dialog.png", "dialog.txt"}) {
    SCOPED_TRACE(file);
    EXPECT_FALSE(read_all(path("made/") + file).empty());
    EXPECT_TRUE(read_all(path("made/") + file) == read_all(path("replayed/") + file));
  }
  // The same keys in Japanese: another prompt and dialog, and no language
  // line, as in every recording made before the choice.
  ASSERT_EQ(run_in("japanese", joined(joined({"--script", path("script.txt"), "--record",
                                              path("ja.rec"), "--until", "3000"},
                                             snaps),
                                      SETTINGS)),
            4)
      << err_;
  EXPECT_EQ(read_all(path("ja.rec")).find("# language"), std::string::npos);
  for (const char* file : {"prompt.txt", "dialog.txt"}) {
    SCOPED_TRACE(file);
    EXPECT_NE(read_all(path("japanese/") + file), read_all(path("made/") + file));
  }
  // --english shows a Japanese recording in English; the game reads the same.
  ASSERT_EQ(run_in("shown", joined({"--english", "--replay", path("ja.rec")}, snaps)), 3) << err_;
  EXPECT_TRUE(read_all(path("shown/dialog.png")) == read_all(path("made/dialog.png")));
  // --verify replays in the recording's language, and takes no --english.
  EXPECT_EQ(run_in("verified", {"--english", "--verify", path("en.rec")}), 2);
  EXPECT_NE(err_.find("--verify takes no other options"), std::string::npos) << err_;
}

TEST_F(Replay, ARecordingThatEndsBeforeTheGameAsksForAKeyEndsWhereItAsks) {
  // The window closed at the title, before anything was typed.
  write_all(path("closed.rec"), "# kadrix-recording 1\n# args Bob\n# 0 clock 5\n# 0 end closed\n");
  // The recording has no typed key and no ranking, only one clock read and the end, and the replay
  // must still stop in good order, with status 3.
  ASSERT_EQ(run_in("closed", {"--replay", path("closed.rec"), "--end", "end"}), 3) << err_;
  // An empty script brings the game to the same point, its first wait for a key. The clock is 5
  // here too, as in the recording, so that the two pictures can be compared.
  write_all(path("script.txt"), "");
  ASSERT_EQ(
      run_in("title", {"--script", path("script.txt"), "--clock", "5", "--end", "end", "Bob"}), 3);
  EXPECT_TRUE(read_all(path("closed/end.png")) == read_all(path("title/end.png")));
}

TEST_F(Replay, ABadRecordingIsRefusedWithItsLineAndStatus2) {
  ASSERT_EQ(record(first_game(), "game.rec"), 3) << err_;
  const std::string rec = read_all(path("game.rec"));
  const std::string head = "# kadrix-recording 1\n# args Bob\n";
  struct Case {
    const char* what;
    std::string text;
    const char* message;
  };
  const Case cases[] = {
      {"empty", "", "not a recording"},
      {"a script", first_game(), "line 1: not a recording"},
      {"bytes of nothing", std::string("\x89PNG\r\n\x1a\n\0\0", 10), "line 1: not a recording"},
      {"a later kind", "# kadrix-recording 2\n", "line 1: a recording of another kind"},
      {"nonsense", head + "hello world\n", "line 3: bad time"},
      {"an unknown key", head + "10 down WINDOWS\n", "line 3: unknown key: WINDOWS"},
      {"an unknown verb", head + "10 press UP\n", "line 3: unknown verb: press"},
      {"time going back", head + "10 down UP\n5 up UP\n", "line 4: time goes back"},
      {"a time too late", head + "2000000000 down UP\n", "line 3: bad time: beyond"},
      {"an annotation too late", head + "# 99999999999999999999 read\n",
       "line 3: bad time: beyond"},
      {"a bad sense", head + "# 10 sense 16 00\n", "line 3: # sense wants"},
      {"bad bits", head + "# 10 sense 7 zz\n", "line 3: # sense wants"},
      {"a bad character", head + "# 10 got 1e x0\n", "line 3: # got wants"},
      {"a bad date", "# kadrix-recording 1\n# date 2026-02-30\n", "line 2: # date wants"},
      {"a bad clock", "# kadrix-recording 1\n# clock soon\n", "line 2: # clock wants"},
      {"a bad claim", "# kadrix-recording 1\n# ranking Bob lots\n", "line 2: a ranking wants"},
      {"a language of no text", "# kadrix-recording 1\n# language fr\n",
       "line 2: # language wants ja or en"},
      {"a tap rule of no kind", "# kadrix-recording 1\n# taps 3\n", "line 2: # taps wants 1 or 2"},
      {"a bad escape", "# kadrix-recording 1\n# args B\\q\n", "line 2: bad escape"},
      {"lines after the end", head + "# 10 end closed\n20 down UP\n",
       "line 4: the recording goes on after its end line"},
  };
  // A recording cut short, as a failed copy leaves it.
  const std::string mid_line = rec.substr(0, rec.find("12855 down LEFT") + 8);
  const std::string whole_lines = rec.substr(0, rec.find("12855 down LEFT"));
  const auto lines_in = [](const std::string& text) {
    return std::to_string(std::count(text.begin(), text.end(), '\n'));
  };
  const std::string cut_mid_line = "line " + lines_in(mid_line + "\n") + ": unknown verb: do";
  const std::string cut_between =
      "line " + lines_in(whole_lines) + ": the recording ends mid-game, at 12855";
  std::vector<Case> all(std::begin(cases), std::end(cases));
  all.push_back({"cut in the middle of a line", mid_line, cut_mid_line.c_str()});
  all.push_back({"cut between two lines", whole_lines, cut_between.c_str()});
  // Cut after the ranking the claim is about: the game reaches it, and yet
  // the recording is not whole.
  all.push_back({"the end taken away", replaced(rec, "# 40565 end input ended\n", ""),
                 "line 40: the recording ends mid-game"});
  for (const Case& c : all) {
    SCOPED_TRACE(c.what);
    write_all(path("bad.rec"), c.text);
    EXPECT_EQ(run_in("replayed", {"--replay", path("bad.rec")}), 2);
    EXPECT_NE(err_.find(c.message), std::string::npos) << err_;
    EXPECT_EQ(run_in("replayed", {"--verify", path("bad.rec")}), 2);
    EXPECT_NE(err_.find(c.message), std::string::npos) << err_;
  }
  EXPECT_EQ(run_in("replayed", {"--verify", path("missing.rec")}), 2);
  EXPECT_NE(err_.find("cannot read the recording"), std::string::npos) << err_;
  EXPECT_EQ(run_in("replayed", {"--replay", path("game.rec"), "--script", path("script.txt")}), 2);
  EXPECT_EQ(run_in("replayed", {"--verify", path("game.rec"), "--end", "end"}), 2);
}

}  // namespace
