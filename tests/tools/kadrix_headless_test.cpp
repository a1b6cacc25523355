// kadrix-headless as tests and bots outside the game use it: its options,
// its exit statuses and the files it leaves.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "base/game_state.h"
#include "support/headless_folder.h"
#include "support/test_files.h"

namespace {

using test_files::exists;
using test_files::read_all;
using test_files::write_all;

// A folder of its own for each test, where the program runs.
class Runner : public HeadlessFolder {
 protected:
  // The base class supplies path, run, dir_, out_ and err_. The tests write their input with path
  // and then name the same files to run by their bare names, since the program works in that
  // folder.
  Runner() : HeadlessFolder("kadrix_headless_") {}
};

// Three statuses appear here: 0 from the game itself, 3 when it waits for a key that will never
// come, and 4 when the clock reaches --until.
TEST_F(Runner, TheExitStatusIsTheGamesOwnOrTheRunnersStop) {
  write_all(path("esc.txt"), "100 type \\e\n");  // ESC at the title ends the game
  write_all(path("play.txt"), "0 type \\s\n");   // SPACE at the title starts a round
  struct Case {
    std::vector<std::string> arguments;
    int status;
  };
  // In the fourth case the title's read finds no typing at all, so the run ends with 3 at once and
  // does not go on to 3000. In the last the limit is already reached at time 0, which gives 4
  // although a key has been typed.
  const Case cases[] = {
      {{"--script", "esc.txt", "--", "TARO"}, 0},
      {{"--", "/X"}, 0},                                         // the game's usage text
      {{}, 3},                                                   // the name prompt waits for ever
      {{"--until", "3000", "TARO"}, 3},                          // the title waits for a key
      {{"--script", "play.txt", "--until", "5000", "TARO"}, 4},  // the round goes on
      {{"--until", "0", "--script", "play.txt", "TARO"}, 4},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& a : c.arguments) shown += a + " ";
    SCOPED_TRACE(shown);
    EXPECT_EQ(run(c.arguments), c.status) << err_;
  }
}

TEST_F(Runner, ABadCommandLineIsRefusedWithStatus2) {
  // The dates cover the calendar as well as the form: 1900 is no leap year, being divisible by 100
  // but not by 400, and a month written with one digit is refused.
  const std::vector<std::string> cases[] = {
      {"--frobnicate"},
      {"--until"},
      {"--until", "soon"},
      {"--until", "-5"},
      {"--until="},
      {"--clock", "12.5"},
      {"--date", "2000-02-30"},
      {"--date", "1900-02-29"},
      {"--date", "2000-13-01"},
      {"--date", "2000-1-01"},
      {"--date", "yesterday"},
      {"--snap", "100"},
      {"--snap", "100:"},
      {"--snap", "x:shot"},
      {"--end"},
      {"--script", "no_such_script.txt"},
      {"--script", "."},  // a folder is no script
      {"--dir", "no_such_folder"},
      {"--unti", "100"},  // options are written out whole, never abbreviated
      {"--timedemo=1"},   // a switch takes no value
  };
  for (const std::vector<std::string>& c : cases) {
    SCOPED_TRACE(c[0] + (c.size() > 1 ? " " + c[1] : ""));
    EXPECT_EQ(run(c), 2);
    // The prefix shows that the runner itself refused the line. The status alone would not tell
    // who did.
    EXPECT_EQ(err_.rfind("kadrix-headless: ", 0), 0u) << err_;
  }
}

TEST_F(Runner, AnOutputThatWouldWriteOverTheScriptOrTheRecordingIsRefused) {
  const std::string script = "0 type \\e\n";
  write_all(path("play.txt"), script);
  // --end and --snap take a name without its extension and add their own, so "--end play" would
  // write play.png. A script under that name is needed to test the clash.
  write_all(path("play.png"), script);
  // This run makes a real recording for the --replay cases and shows that the same script is
  // accepted when no output clashes with it.
  ASSERT_EQ(run({"--script", "play.txt", "--record", "play.rec", "TARO"}), 0) << err_;
  const std::string recording = read_all(path("play.rec"));
  // Some cases spell the same file another way, with ./ or by going up and back into the folder,
  // so comparing the names as text would not catch them. "--snap 0:play" clashes through the text
  // file play.txt.
  const std::vector<std::string> cases[] = {
      {"--script", "play.txt", "--tones", "play.txt"},
      {"--script", "play.txt", "--state", "./play.txt"},
      {"--script", "play.txt", "--record", "play.txt"},
      {"--script", "play.png", "--end", "play"},
      {"--script", "play.txt", "--snap", "0:play"},
      {"--replay", "play.rec", "--record", "play.rec"},
      {"--replay", "play.rec", "--tones",
       "../" + std::filesystem::path(dir_).filename().string() + "/play.rec"},
  };
  for (const std::vector<std::string>& c : cases) {
    SCOPED_TRACE(c[2] + " " + c[3]);
    EXPECT_EQ(run(c), 2);
    EXPECT_NE(err_.find("would write over"), std::string::npos) << err_;
    // All three inputs are read again after each case, because a refusal that comes after an
    // output was opened would already have emptied one of them.
    EXPECT_EQ(read_all(path("play.txt")), script);
    EXPECT_EQ(read_all(path("play.png")), script);
    EXPECT_EQ(read_all(path("play.rec")), recording);
  }
}

TEST_F(Runner, GoodDatesAndClocksAreTaken) {
  write_all(path("esc.txt"), "0 type \\e\n");
  for (const char* date : {"2000-02-29", "1999-12-31", "2024-02-29"}) {
    // A clock before zero is accepted, while a negative --until is refused.
    EXPECT_EQ(run({"--date", date, "--clock", "-20", "--script", "esc.txt", "TARO"}), 0) << date;
  }
  EXPECT_EQ(run({"--date=2001-01-01", "--clock=1700000000", "--script=esc.txt", "TARO"}), 0);
}

TEST_F(Runner, AMalformedScriptIsRefusedWithItsLineBeforeTheGameStarts) {
  write_all(path("bad.txt"), "# a run\n0 type TARO\\r\n50 press SPACE\n");
  EXPECT_EQ(run({"--script", "bad.txt", "--end", "never", "--state", "never.json"}), 2);
  EXPECT_NE(err_.find("kadrix-headless: script line 3: unknown verb"), std::string::npos) << err_;
  EXPECT_FALSE(exists(path("never.png")));
  EXPECT_FALSE(exists(path("never.json")));
}

TEST_F(Runner, ArgumentsAfterTheDoubleDashBelongToTheGame) {
  // "--until" here is the game's: an option letter outside its table, so it
  // prints its usage and ends with 0 instead of the runner refusing it.
  EXPECT_EQ(run({"--", "--until"}), 0);
  EXPECT_NE(out_.find("KADRIX [名前]"), std::string::npos) << out_;
}

TEST_F(Runner, TheEndFilesAreWrittenHoweverTheRunEnds) {
  write_all(path("esc.txt"), "0 type \\e\n");
  const std::vector<std::string> ends[] = {
      {"--script", "esc.txt", "TARO"},  // the game ends the program
      {"TARO"},                         // no key left
      {"--until", "10", "TARO"},        // --until
  };
  for (const std::vector<std::string>& end : ends) {
    SCOPED_TRACE(end[0]);
    // The output options go in front and the ending's own arguments after them, so that the game's
    // argument TARO stays last.
    std::vector<std::string> arguments = {"--end",      "last",    "--state",
                                          "state.json", "--tones", "tones.txt"};
    arguments.insert(arguments.end(), end.begin(), end.end());
    // Without this, files from the ending before would pass for those of this one.
    for (const char* f : {"last.png", "last.pgm", "last.txt", "state.json", "tones.txt"}) {
      std::remove(path(f).c_str());
    }
    // The status is left unchecked because the three endings give different ones.
    run(arguments);
    for (const char* f : {"last.png", "last.pgm", "last.txt", "state.json", "tones.txt"}) {
      EXPECT_TRUE(exists(path(f))) << f;
    }
    const std::string pgm = read_all(path("last.pgm"));
    // 14 header bytes and one byte for each of the 640 x 400 pixels.
    EXPECT_EQ(pgm.size(), 14u + 640u * 400u);
    EXPECT_EQ(pgm.substr(0, 14), "P5\n640 400\n15\n");
    const std::string png = read_all(path("last.png"));
    // The length is passed because the text holds zero bytes, where a plain literal would be cut
    // off. The 16 bytes are the 8 of the PNG signature, the chunk length 13 and the chunk name.
    EXPECT_EQ(png.substr(0, 16), std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16));
    // PNG stores numbers with the high byte first: 0x0280 is 640 and 0x0190 is 400.
    EXPECT_EQ(png.substr(16, 8), std::string("\0\0\x02\x80\0\0\x01\x90", 8));  // 640 x 400
    const std::string text = read_all(path("last.txt"));
    // One line end for each of the 25 text rows, empty rows included.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 25);
  }
}

TEST_F(Runner, TheStateNamesEveryVariableOfTheGame) {
  write_all(path("esc.txt"), "0 type \\e\n");
  ASSERT_EQ(run({"--script", "esc.txt", "--state", "state.json", "--", "/L3", "たろう"}), 0);
  const std::string json = read_all(path("state.json"));
  // size is what the variable takes up in GameState, in bytes, with arrays counted whole.
  struct Key {
    const char* name;
    size_t size;
  };
  // Every variable with its size: a variable added to the game and not to
  // the state file shows here as a difference in the total.
  const Key keys[] = {
      {"enemy_len", 2},
      {"enemy_head", 2},
      {"enemy_dx", 2},
      {"enemy_dy", 2},
      {"column_marks_on", 2},
      {"row_marks_on", 2},
      {"score", 2},
      {"lives", 2},
      {"level", 2},
      {"sound_on", 2},
      {"lcd_mode", 2},
      {"frame_wait", 2},
      {"ranking_only", 2},
      {"number_text", NUMBER_TEXT_SIZE},
      {"player_x", 2},
      {"player_y", 2},
      {"cutting", 2},
      {"probe_x", 2},
      {"probe_y", 2},
      {"player_name", PLAYER_NAME_SIZE},
      {"quit_requested", 2},
      {"trail_wait", 2},
      {"input_dx", 2},
      {"input_dy", 2},
      {"center_x", 2},
      {"center_y", 2},
      {"screen_w", 2},
      {"screen_h", 2},
      {"cut_start_x", 2},
      {"cut_start_y", 2},
      {"cut_start_dx", 2},
      {"cut_start_dy", 2},
      {"cut_end_x", 2},
      {"cut_end_y", 2},
      {"cut_exit_dx", 2},
      {"cut_exit_dy", 2},
      {"enemy_x", 2 * ENEMY_RING},
      {"enemy_y", 2 * ENEMY_RING},
      {"spark_threshold", 2},
      {"trail_colour", 2},
  };
  size_t total = 0;
  for (const Key& k : keys) {
    char key[64];  // not "literal" + string: gcc 12 warns falsely about it at -O3
    std::snprintf(key, sizeof key, "\"%s\": ", k.name);
    EXPECT_NE(json.find(key), std::string::npos) << k.name;
    total += k.size;
  }
  // The sum matches only while GameState has no padding between its members. A new variable needs
  // a row in the table above with its exact size.
  EXPECT_EQ(total, sizeof(GameState));
  // One colon for each key, so a key in the file that the table lacks shows up too. This holds
  // only while no value contains a colon, so the player's name in this test must not have one.
  EXPECT_EQ(std::count(json.begin(), json.end(), ':'), static_cast<long>(std::size(keys)));
  EXPECT_NE(json.find("\"level\": 3,"), std::string::npos);
  EXPECT_NE(json.find("\"player_name\": \"たろう\","), std::string::npos);
  EXPECT_NE(json.find("\"screen_w\": 640,"), std::string::npos);
  const size_t ring = json.find("\"enemy_x\": [");
  ASSERT_NE(ring, std::string::npos);
  // The piece runs from the key to the first closing bracket, and a list of ENEMY_RING numbers has
  // one comma fewer than numbers.
  const std::string numbers = json.substr(ring, json.find(']', ring) - ring);
  EXPECT_EQ(std::count(numbers.begin(), numbers.end(), ','), ENEMY_RING - 1);
  EXPECT_EQ(json.front(), '{');
  EXPECT_EQ(json.substr(json.size() - 2), "}\n");
}

TEST_F(Runner, TheStateEscapesWhatJsonCannotHoldPlainly) {
  write_all(path("esc.txt"), "0 type \\e\n");
  ASSERT_EQ(run({"--script", "esc.txt", "--state", "state.json", "--", "T\"A\\R\tO"}), 0);
  const std::string json = read_all(path("state.json"));
  EXPECT_NE(json.find("\"player_name\": \"T\\\"A\\\\R\\u0009O\","), std::string::npos) << json;
}

TEST_F(Runner, TheGamesDirectoryIsTheOneGivenAndTheFilesStayWithTheRunner) {
  ASSERT_EQ(mkdir(path("game").c_str(), 0755), 0);
  write_all(path("game/KADRIX.DAT"), "HANAKO\r\n1234\r\n4\r\n7\r\n");  // a suspended game
  // Only the game works in the folder given by --dir. The names after --state and --end are still
  // taken from where the runner was started. The status does not matter here and is not checked.
  run({"--dir", "game", "--until", "100", "--state", "state.json", "--end", "last", "--", "/C"});
  const std::string json = read_all(path("state.json"));
  // Name, score and level are the first, second and fourth lines of the file written above, so
  // these values show that the game read it from the folder it was given.
  EXPECT_NE(json.find("\"player_name\": \"HANAKO\","), std::string::npos) << json;
  EXPECT_NE(json.find("\"score\": 1234,"), std::string::npos);
  EXPECT_NE(json.find("\"level\": 7,"), std::string::npos);
  EXPECT_TRUE(exists(path("last.pgm")));
  EXPECT_FALSE(exists(path("game/last.pgm")));
}

TEST_F(Runner, TheToneLogListsEveryToneInOrder) {
  write_all(path("esc.txt"), "100 type \\e\n");
  ASSERT_EQ(run({"--script", "esc.txt", "--tones", "tones.txt", "TARO"}), 0);
  const std::string log = read_all(path("tones.txt"));
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), '\n');
  std::istringstream lines(log);
  std::string line;
  long previous = 0;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    long ms = -1;
    std::string what;
    words >> ms >> what;
    // Equal times are allowed, since several tones can be logged within one millisecond.
    EXPECT_GE(ms, previous) << line;
    previous = ms;
    if (what == "on") {
      int hz = 0;
      EXPECT_TRUE(static_cast<bool>(words >> hz)) << line;
    } else {
      EXPECT_TRUE(what == "off" || what == "beep") << line;
    }
    // Nothing may follow the last word. Either reading it already reached the end of the line, or
    // one more read must fail, as it does when only blanks are left.
    EXPECT_TRUE(words.eof() || (words >> what).fail()) << line;
  }
}

TEST_F(Runner, TheSameScriptGivesTheSameFilesByteForByte) {
  write_all(path("play.txt"),
            "0 type \\s\n"
            "300 down RIGHT\n900 up RIGHT\n"
            "950 down UP\n1500 up UP\n"
            "1600 down LEFT SHIFT\n2400 up LEFT SHIFT\n");
  const std::vector<std::string> files = {"a.png", "a.pgm", "a.txt",  "e.png",
                                          "e.pgm", "e.txt", "s.json", "t.txt"};
  std::vector<std::string> first;
  for (int pass = 0; pass < 2; ++pass) {
    for (const std::string& f : files) std::remove(path(f).c_str());
    // The clock is fixed so that the starting time is the same in both passes. The script plays a
    // round and the limit cuts it off, hence status 4.
    EXPECT_EQ(run({"--script", "play.txt", "--clock", "1234567", "--until", "4000", "--snap",
                   "1000:a", "--end", "e", "--state", "s.json", "--tones", "t.txt", "TARO"}),
              4);
    for (size_t i = 0; i < files.size(); ++i) {
      const std::string bytes = read_all(path(files[i]));
      // Two empty results would compare equal and prove nothing.
      EXPECT_FALSE(bytes.empty()) << files[i];
      if (pass == 0) {
        first.push_back(bytes);
      } else {
        // Comparing inside EXPECT_TRUE keeps the bytes of a whole picture out of the failure
        // message.
        EXPECT_TRUE(bytes == first[i]) << files[i] << " differs between two runs";
      }
    }
  }
}

}  // namespace

namespace {

TEST_F(Runner, GameOptionsReachTheGameWithOrWithoutTheDoubleDash) {
  write_all(path("esc.txt"), "0 type \\e\n");
  // Between them the cases mix - and /, capital and small letters, and the two ways to give the
  // runner a value. All must lead to the same state.
  const std::vector<std::string> cases[] = {
      {"--script", "esc.txt", "--state", "state.json", "-Q", "/L3", "TARO"},
      {"--script", "esc.txt", "--state", "state.json", "--", "-q", "/l3", "TARO"},
      {"--script=esc.txt", "--state=state.json", "/Q", "-L3", "TARO"},
  };
  for (const std::vector<std::string>& c : cases) {
    SCOPED_TRACE(c[4]);
    // A state file left by the case before would hold the very values looked for below.
    std::remove(path("state.json").c_str());
    ASSERT_EQ(run(c), 0) << err_;
    const std::string json = read_all(path("state.json"));
    EXPECT_NE(json.find("\"sound_on\": 0,"), std::string::npos) << json;
    EXPECT_NE(json.find("\"level\": 3,"), std::string::npos) << json;
    EXPECT_NE(json.find("\"player_name\": \"TARO\","), std::string::npos) << json;
  }
}

TEST_F(Runner, AScriptFromAnyEditorPlaysTheSame) {
  // CR LF line ends, no line end after the last line, a byte-order mark:
  // the name and the title's key are typed before the game reads them.
  const std::string scripts[] = {
      "0 type HANAKO\\r\\s\n3000 down ESC",
      "0 type HANAKO\\r\\s\r\n3000 down ESC\r\n",
      "\xEF\xBB\xBF# typed ahead\r\n0 type HANAKO\\r\\s\r\n3000 down ESC",
  };
  for (const std::string& script : scripts) {
    SCOPED_TRACE(script);
    write_all(path("play.txt"), script);
    std::remove(path("state.json").c_str());
    // The limit of 2000 comes before the ESC at 3000, so that last line has to be read correctly
    // but is not acted on. The typed name and its RETURN answer the prompt, and the SPACE starts
    // the round.
    EXPECT_EQ(run({"--script", "play.txt", "--until", "2000", "--state", "state.json"}), 4) << err_;
    const std::string json = read_all(path("state.json"));
    EXPECT_NE(json.find("\"player_name\": \"HANAKO\","), std::string::npos) << json;
    EXPECT_NE(json.find("\"lives\": 2,"), std::string::npos) << "the first round is on: " << json;
  }
}

TEST_F(Runner, SnapshotsAtOneTimeAndTheEndFilesGoWhereTheyAreNamed) {
  write_all(path("play.txt"), "0 type \\s\n");
  // The folder has to exist beforehand: a snapshot into a missing one fails.
  ASSERT_EQ(mkdir(path("shots").c_str(), 0755), 0);
  // Two snapshots and the limit all fall on 500. The pictures must be taken before the run stops,
  // and one must not take the place of the other.
  ASSERT_EQ(run({"--script", "play.txt", "--snap", "500:shots/a", "--snap=500:b", "--snap",
                 "0:start", "--until", "500", "--end", "shots/last", "TARO"}),
            4)
      << err_;
  for (const char* ext : {".png", ".pgm", ".txt"}) {
    SCOPED_TRACE(ext);
    const std::string a = read_all(path("shots/a") + ext);
    EXPECT_FALSE(a.empty());
    EXPECT_TRUE(a == read_all(path("b") + ext));
    // --until at the snapshots' time: the run ends on the picture they show.
    EXPECT_TRUE(a == read_all(path("shots/last") + ext));
    EXPECT_TRUE(exists(path("start") + ext));
  }
  // The round is on the screen at 500; at 0 the game had not drawn yet.
  const std::string pgm = read_all(path("b.pgm"));
  // The search starts at 14 to skip the header and look at pixels only.
  EXPECT_NE(pgm.find('\x05', 14), std::string::npos) << "the margin's colour";
  const std::string blank = read_all(path("start.pgm"));
  // Every pixel is colour 0: the snapshot at 0 comes before the game has drawn.
  EXPECT_EQ(blank.find_first_not_of('\0', 14), std::string::npos);
}

TEST_F(Runner, APictureThatCannotBeWrittenWholeLeavesTheOldOneAndNoPart) {
  // A disk that fills as the files go out: under a 1 KB file size limit the
  // picture and the surface cannot be written whole, the text can.
  write_all(path("play.txt"), "0 type \\s\n");
  const std::string old_png = "an older picture";
  const std::string old_pgm = "an older surface";
  write_all(path("last.png"), old_png);
  write_all(path("last.pgm"), old_pgm);
  // With XFSZ ignored, a write past the limit fails with an error the program can handle;
  // otherwise the signal would kill it. An ignored signal stays ignored in the program the shell
  // starts. cd comes first because the file names are relative.
  const std::string command = "cd " + test_files::shell_word(dir_) + " && trap '' XFSZ && " +
                              "ulimit -f 2 && " + test_files::shell_word(KADRIX_HEADLESS_PATH) +
                              " --script play.txt --until 500 --end last TARO 2>stderr.txt";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  // The run itself reached --until, which alone would give 4. A picture that could not be written
  // turns that into 2.
  EXPECT_EQ(WEXITSTATUS(status), 2);
  const std::string error = read_all(path("stderr.txt"));
  EXPECT_NE(error.find("cannot write the end picture"), std::string::npos) << error;
  EXPECT_TRUE(read_all(path("last.png")) == old_png);
  EXPECT_TRUE(read_all(path("last.pgm")) == old_pgm);
  const std::string text = read_all(path("last.txt"));
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 25);
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(dir_))
    left.push_back(entry.path().filename().string());
  // A directory is listed in no set order, so the names are sorted before they are compared.
  std::sort(left.begin(), left.end());
  // The complete list is compared, so a half-written file under any other name would show.
  EXPECT_EQ(left, (std::vector<std::string>{"last.pgm", "last.png", "last.txt", "play.txt",
                                            "stderr.txt"}));
}

}  // namespace
