// The suspend/quit dialog that ESC opens during play, the suspend file it
// writes, and the /C option that resumes the saved game.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/game_state.h"
#include "files/files.h"
#include "platform/console.h"
#include "platform/gfx.h"
#include "platform/keyboard.h"
#include "shell/shell.h"
#include "support/game_fixture.h"
#include "support/scratch_dir.h"

namespace {

// Both texts are UTF-8 and are compared with what console_line gives back. The heading stands on
// row 1 and CHOICES[i] on row 3 + i, so CHOICES[2] is expected on row 5; reordering the list
// breaks those checks.
constexpr const char* HEADING = "《中断／終了モード》";
const std::vector<std::string> CHOICES = {
    "ＲＥＴＵＲＮ　＝　セーブ終了", "ＥＳＣ　　　　＝　破棄終了", "その他　　　　＝　ゲーム再開"};

// Entry 0 is left out because it is 0 both when blanked and when restored, so it could not tell
// the two states apart.
bool palette_blank() {
  for (int i = 1; i <= 15; ++i) {
    if (gfx_palette_colour(i) != 0) return false;
  }
  return true;
}

// Restored means that entry i holds colour i again. A palette only partly brought back fails,
// which a plain "not blank" check would miss.
bool palette_restored() {
  for (int i = 1; i <= 15; ++i) {
    if (gfx_palette_colour(i) != i) return false;
  }
  return true;
}

struct Dialog {
  // Filled only when suspend_dialog returns. If the script runs out of keys first, the run ends
  // inside the call and the assignment is never reached.
  std::optional<int> answer;  // none when the dialog was still waiting for a key
  headless::Result run;
  std::string console;  // the console as the dialog left it
};

// Opens the dialog in a game by Taro with 120 points, `lives` lives left and
// level 2. The script holds ESC down at 0 (the key that opened the dialog,
// also typed), then whatever `script` adds.
Dialog open_dialog(const std::string& script, int lives = 2, const char* name = "Taro") {
  Dialog dialog;
  // The opening ESC is already queued at time 0, so an answering key in `script` has to come
  // later, such as at 100, to count as a new key.
  dialog.run = run_headless("0 down ESC\n" + script, [&] {
    enter_game();
    snprintf(game.player_name, sizeof game.player_name, "%s", name);
    game.score = 120;
    game.lives = static_cast<int16_t>(lives);
    game.level = 2;
    dialog.answer = suspend_dialog();
  });
  // Read after the run rather than inside it, so that the text is there even when the dialog never
  // returned.
  dialog.console = headless::console_text();
  return dialog;
}

TEST(SuspendDialog, ReturnSavesTheGameWithOneMoreLifeAndEndsIt) {
  ScratchDir dir;
  const Dialog dialog = open_dialog("100 type \\r\n");
  EXPECT_EQ(dialog.answer, 1);
  // The fields are name, score, lives and level, each ended by CR LF. The 2 lives of the game are
  // stored as 3, and game.lives is raised to match.
  EXPECT_EQ(file_bytes("KADRIX.DAT"), "Taro\r\n120\r\n3\r\n2\r\n");
  EXPECT_EQ(game.lives, 3);
  EXPECT_EQ(folder_names(), std::set<std::string>{"KADRIX.DAT"}) << "nothing else left behind";
  // The dialog stays as it was, the playfield hidden.
  EXPECT_TRUE(palette_blank());
  EXPECT_EQ(console_line(dialog.console, 1), HEADING);
  EXPECT_EQ(console_line(dialog.console, 5), CHOICES[2]);
}

TEST(SuspendDialog, ReturnInTheLastRoundSavesOneLife) {
  ScratchDir dir;
  // With 0 lives left the same raise by one gives 1, so the interrupted round can be played again
  // after resuming.
  EXPECT_EQ(open_dialog("100 type \\r\n", 0).answer, 1);
  EXPECT_EQ(file_bytes("KADRIX.DAT"), "Taro\r\n120\r\n1\r\n2\r\n");
}

TEST(SuspendDialog, EscQuitsWithoutSaving) {
  ScratchDir dir;
  // An older save is put down first, so the test shows that quitting neither overwrites nor
  // deletes it.
  put_file("KADRIX.DAT", "Old\r\n5\r\n2\r\n1\r\n");
  const Dialog dialog = open_dialog("100 type \\e\n");
  EXPECT_EQ(dialog.answer, 1);
  EXPECT_EQ(file_bytes("KADRIX.DAT"), "Old\r\n5\r\n2\r\n1\r\n");
  EXPECT_EQ(game.lives, 2);
  EXPECT_TRUE(palette_blank());
  EXPECT_TRUE(con_cursor_visible());
  EXPECT_EQ(console_line(dialog.console, 3), CHOICES[0]);
}

TEST(SuspendDialog, AnyOtherKeyGoesBackToPlay) {
  ScratchDir dir;
  const Dialog dialog = open_dialog("100 type x\n");
  EXPECT_EQ(dialog.answer, 0);
  EXPECT_FALSE(file_bytes("KADRIX.DAT"));
  EXPECT_EQ(game.lives, 2);
  EXPECT_TRUE(palette_restored());
  EXPECT_FALSE(con_cursor_visible());
  EXPECT_EQ(dialog.console, std::string(25, '\n')) << "the console is cleared";
}

TEST(SuspendDialog, ShowsItsTextsAndWaitsForANewKeyNotTheOneThatOpenedIt) {
  ScratchDir dir;
  const Dialog dialog = open_dialog("");
  EXPECT_FALSE(dialog.answer) << "the opening ESC must not answer the dialog";
  EXPECT_EQ(dialog.run.status, headless::STATUS_NO_KEY_LEFT);
  EXPECT_EQ(console_line(dialog.console, 1), HEADING);
  EXPECT_EQ(console_line(dialog.console, 2), "");
  for (size_t i = 0; i < CHOICES.size(); ++i) {
    EXPECT_EQ(console_line(dialog.console, 3 + static_cast<int>(i)), CHOICES[i]);
  }
  EXPECT_EQ(con_cell(1, 1).colour, 2) << "the heading is green";
  EXPECT_EQ(con_cell(1, 3).colour, 7) << "the choices are white";
  EXPECT_TRUE(con_cursor_visible());
  // The heading takes row 1, row 2 is empty and the choices fill rows 3 to 5, which leaves the
  // cursor on row 6.
  EXPECT_EQ(con_cursor_row(), 6);
  EXPECT_TRUE(palette_blank());
}

TEST(SuspendDialog, StopHeldQuitsAtOnceWithoutTheChoices) {
  ScratchDir dir;
  // STOP goes down at the same moment as ESC, so it is already held when the dialog opens and no
  // later key is needed for the answer.
  const Dialog dialog = open_dialog("0 down STOP\n");
  EXPECT_EQ(dialog.answer, 1);
  EXPECT_EQ(console_line(dialog.console, 1), HEADING);
  EXPECT_EQ(console_line(dialog.console, 3), "");
  EXPECT_TRUE(palette_blank());
  EXPECT_FALSE(file_bytes("KADRIX.DAT"));
  EXPECT_EQ(key_hit(), 1) << "no flush: the ESC is still queued";
}

TEST(SuspendDialog, ASaveThatCannotBeWrittenSaysSoKeepsTheOldFileAndPlaysOn) {
  // A full disk that takes no more than 40 bytes of a file, over an old
  // save: the save of a name of 33 bytes does not fit, the message the test
  // reads back does; and a directory under the file's name.
  for (const bool full_disk : {true, false}) {
    SCOPED_TRACE(full_disk ? "a full disk" : "a directory under the name");
    ScratchDir dir;
    if (full_disk) {
      put_file("KADRIX.DAT", "Old\r\n5\r\n2\r\n1\r\n");
    } else {
      std::filesystem::create_directory("KADRIX.DAT");
    }
    // The captured stderr goes through a file too, so the size limit applies to it. The save needs
    // 33 + 2 bytes for the name and 5 + 3 + 3 for the numbers, 46 in all and over 40; the message
    // takes 31.
    testing::internal::CaptureStderr();
    Dialog dialog;
    {
      // The limit is optional because the directory case needs none. Its block ends right after
      // the dialog, so the limit covers the save but not the checks that follow.
      std::optional<FileSizeLimit> limit;
      if (full_disk) limit.emplace(40);
      dialog = open_dialog("100 type \\r\n", 2, "Bartholomew-Montgomery-Fitzgerald");
    }
    const std::string error = testing::internal::GetCapturedStderr();
    EXPECT_EQ(dialog.answer, 0);
    EXPECT_NE(error.find("KADRIX.DAT が開けません.\n"), std::string::npos) << error;
    EXPECT_EQ(game.lives, 2) << "lives are raised only by a save that was written";
    EXPECT_TRUE(palette_restored());
    if (full_disk) {
      EXPECT_EQ(file_bytes("KADRIX.DAT"), "Old\r\n5\r\n2\r\n1\r\n");
    } else {
      EXPECT_TRUE(std::filesystem::is_directory("KADRIX.DAT"));
    }
    EXPECT_EQ(folder_names(), std::set<std::string>{"KADRIX.DAT"}) << "nothing else left behind";
  }
}

TEST(SuspendDialog, NamesAreSavedAsTyped) {
  // The first name would be changed if it were used as a format string. The second keeps its blank
  // in the file, although reading it back yields only "Bob".
  for (const char* name : {"%s%n%x", "Bob Smith"}) {
    ScratchDir dir;
    EXPECT_EQ(open_dialog("100 type \\r\n", 2, name).answer, 1);
    EXPECT_EQ(file_bytes("KADRIX.DAT"), std::string(name) + "\r\n120\r\n3\r\n2\r\n");
  }
}

// --- resuming -------------------------------------------------------------

struct Resumed {
  std::string name;
  // enemy_len is not stored in the file; the cases below expect it to follow from the level and
  // the score.
  int score, lives, level, enemy_len;
};

// The game state as read_suspend_file leaves it after the program's start
// values (Someone, 0 points, 3 lives, level 1).
Resumed read_back() {
  Resumed resumed{};
  run_headless("", [&] {
    snprintf(game.player_name, sizeof game.player_name, "Someone");
    read_suspend_file();
    resumed = {game.player_name, game.score, game.lives, game.level, game.enemy_len};
  });
  return resumed;
}

// GoogleTest finds this by argument-dependent lookup and prints the fields in a failure message
// instead of raw bytes.
void PrintTo(const Resumed& r, std::ostream* out) {
  *out << r.name << " " << r.score << " " << r.lives << " " << r.level << " " << r.enemy_len;
}

bool operator==(const Resumed& a, const Resumed& b) {
  return a.name == b.name && a.score == b.score && a.lives == b.lives && a.level == b.level &&
         a.enemy_len == b.enemy_len;
}

TEST(SuspendFile, ReadsAsManyFieldsAsItCanAndLeavesTheRest) {
  struct FileCase {
    const char* what;
    std::string text;
    Resumed resumed;
  };
  // Reading stops at the first field that does not parse: in "Bob Smith" the word Smith stands
  // where the score should be, so the level stays 1 although the file says 7. Numbers keep their
  // low 16 bits: 99999 - 131072 is -31073 and 65538 - 65536 is 2. An overlong name keeps 10 bytes
  // and the rest of the word is dropped, not taken for the score. The Ctrl-Z literal is split
  // because the digit 3 would otherwise join the hex escape.
  const std::vector<FileCase> cases = {
      {"a saved game", "Taro\r\n120\r\n3\r\n7\r\n", {"Taro", 120, 3, 7, 20}},
      {"Unix line ends", "Taro\n120\n3\n7\n", {"Taro", 120, 3, 7, 20}},
      {"fields on one line", "Taro 120 3 7", {"Taro", 120, 3, 7, 20}},
      {"a name of two words", "Bob Smith\r\n120\r\n3\r\n7\r\n", {"Bob", 0, 3, 1, 8}},
      {"only name and score", "Taro\r\n120\r\n", {"Taro", 120, 3, 1, 8}},
      {"an empty file", "", {"Someone", 0, 3, 1, 8}},
      {"a word for the lives", "Taro 120 many 7", {"Taro", 120, 3, 1, 8}},
      {"an overlong name", "ABCDEFGHIJKLMNOPQRSTUVWXYZ 5 2 1", {"ABCDEFGHIJ", 5, 2, 1, 8}},
      {"numbers past 16 bits wrap", "Taro 99999 -1 65538", {"Taro", -31073, -1, 2, 12}},
      {"a score of 1000 or more lengthens the enemy", "Taro 1000 3 2", {"Taro", 1000, 3, 2, 16}},
      {"5000 blanks before the saved game",
       std::string(5000, ' ') + "Taro\r\n120\r\n3\r\n7\r\n",
       {"Taro", 120, 3, 7, 20}},
      {"a name of 500 bytes",
       std::string(500, 'N') + "\r\n120\r\n3\r\n7\r\n",
       {"NNNNNNNNNN", 120, 3, 7, 20}},
      {"a Ctrl-Z ends the text",
       "Taro\r\n120\r\n\x1a"
       "3\r\n7\r\n",
       {"Taro", 120, 3, 1, 8}},
  };
  for (const FileCase& c : cases) {
    ScratchDir dir;
    put_file("KADRIX.DAT", c.text);
    EXPECT_EQ(read_back(), c.resumed) << c.what;
    EXPECT_EQ(file_bytes("KADRIX.DAT"), c.text) << "reading leaves the file: " << c.what;
  }
}

TEST(SuspendFile, NoFileSaysThereIsNoSuspendDataAndChangesNothing) {
  ScratchDir dir;
  testing::internal::CaptureStderr();
  const Resumed resumed = read_back();
  const std::string error = testing::internal::GetCapturedStderr();
  // The extra parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ(resumed, (Resumed{"Someone", 0, 3, 1, 8}));
  EXPECT_NE(error.find("中断データがありません.\n"), std::string::npos) << error;
}

// Starts the program with `args` and no keys: the run stops at the first
// key the game waits for.
void start_kadrix(std::vector<std::string> args, const std::string& script = "") {
  args.insert(args.begin(), "kadrix");
  std::vector<char*> argv;
  // The pointers lead into the strings of `args`, so the program name is inserted before they are
  // taken, and `args` must not change until the run is over.
  for (std::string& arg : args) argv.push_back(arg.data());
  // argv ends in a null pointer as for a real main; the count passed on comes from `args` and
  // leaves it out.
  argv.push_back(nullptr);
  headless::Config config;
  std::string error;
  // A failed ASSERT returns only from this helper, which must therefore be void; the calling test
  // carries on.
  ASSERT_TRUE(recording::parse_script(script, config.script, error)) << error;
  headless::run(config, [&] { return kadrix_main(static_cast<int>(args.size()), argv.data()); });
}

TEST(SuspendFile, AGameSavedInTheDialogResumesWithSlashC) {
  ScratchDir dir;
  // Saved with 0 lives, the file holds 1, and that is the count expected after /C. No key is
  // scripted for the resumed run, so a saved name other than Someone must need no typing.
  open_dialog("100 type \\r\n", 0, "Hanako");
  start_kadrix({"/C"});
  // Resumed at the title: the saved round is played again, with its life.
  EXPECT_STREQ(game.player_name, "Hanako");
  EXPECT_EQ(game.score, 120);
  EXPECT_EQ(game.lives, 1);
  EXPECT_EQ(game.level, 2);
  EXPECT_EQ(game.enemy_len, 12);
}

TEST(SuspendFile, AGameSavedBySomeoneAsksForANameOnResuming) {
  ScratchDir dir;
  // Someone is the program's start name, so it counts as no name given. The typed Jiro replaces it
  // while the score and level from the file stay.
  put_file("KADRIX.DAT", "Someone\r\n40\r\n2\r\n3\r\n");
  start_kadrix({"/C"}, "100 type Jiro\\r\n");
  EXPECT_STREQ(game.player_name, "Jiro");
  EXPECT_EQ(game.score, 40);
  EXPECT_EQ(game.level, 3);
}

}  // namespace
