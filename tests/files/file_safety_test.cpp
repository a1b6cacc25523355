// The player's files are never lost: kadrix-headless played as a player plays
// it, by a player who may not write every file, with odd things standing
// under the files' names, and two games at once in one folder.
//
// The game plays in the folder "game" of each test's own folder; its
// scripts, its screen at the end and what it writes to the terminal stay
// outside, so that the game's folder holds only what the game leaves there.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "files/game_process.h"
#include "support/scratch_dir.h"

namespace {

using game_process::hand_to_player;

constexpr const char* SCR_CANNOT_OPEN = "KADRIX.SCR が開けません.\n";
constexpr const char* DAT_CANNOT_OPEN = "KADRIX.DAT が開けません.\n";
constexpr const char* NO_SUSPEND_DATA = "中断データがありません.\n";

std::string in_game(const std::string& name) { return "game/" + name; }

// Makes the game's folder and gives both folders to the player.
void make_game_folder() {
  ASSERT_TRUE(std::filesystem::create_directory("game"));
  hand_to_player(".");
  hand_to_player("game");
}

// A file of the game's folder, the player's own.
void put_game_file(const std::string& name, const std::string& bytes) {
  test_files::write_all(in_game(name), bytes);
  hand_to_player(in_game(name));
}

// A line of the ranking file as the game writes it.
std::string ranking_line(const std::string& name, int score, int level, const std::string& date) {
  char line[64];
  std::snprintf(line, sizeof line, "%-10s %5d %2d %s\r\n", name.c_str(), score, level,
                date.c_str());
  return line;
}

// Ten games A to J with 100, 90, ... 10 points; the first `count` of them.
std::string ten_games(int count = 10) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    text += ranking_line(std::string(1, static_cast<char>('A' + i)), 100 - 10 * i, 1, "95/01/01");
  }
  return text;
}

// The ranking after Racer's game of 500 points on 1 January 2000 entered
// the ten games above.
std::string ten_games_with_racer() {
  return ranking_line("Racer", 500, 1, "00/01/01") + ten_games(9);
}

// The ranking Racer's game makes where there was none.
std::string racer_alone() {
  std::string text = ranking_line("Racer", 500, 1, "00/01/01");
  for (int i = 0; i < 9; ++i) text += ranking_line("None", 0, 0, "--/--/--");
  return text;
}

// Row `row` (from 1) of a console dump.
std::string row_of(const std::string& console, int row) {
  size_t start = 0;
  for (int r = 1; r < row; ++r) {
    start = console.find('\n', start);
    if (start == std::string::npos) return {};
    ++start;
  }
  return console.substr(start, console.find('\n', start) - start);
}

// The names in the game's folder.
std::set<std::string> game_folder_names() {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator("game")) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// What stands under a name: its kind and mode, its inode and its bytes.
struct Standing {
  mode_t mode = 0;
  ino_t inode = 0;
  std::optional<std::string> bytes;  // of a regular file
};

Standing standing(const std::string& path) {
  Standing s;
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return s;
  s.mode = st.st_mode;
  s.inode = st.st_ino;
  if (S_ISREG(st.st_mode)) s.bytes = test_files::read_all(path);
  return s;
}

bool operator==(const Standing& a, const Standing& b) {
  return a.mode == b.mode && a.inode == b.inode && a.bytes == b.bytes;
}

// The saved game that takes Racer (or the name given before /C) into the
// ranking: its last round, with 500 points. The script starts it at the
// title and walks straight up into the frame; the run ends at the ranking,
// waiting for a key (status 3).
void set_up_a_game_that_enters() {
  put_game_file("KADRIX.DAT", "Racer\r\n500\r\n1\r\n1\r\n");
  test_files::write_all("enter.txt", "0 type x\n100 down UP\n");
}

std::vector<std::string> entering_game(const std::string& name = "",
                                       const std::string& tag = "end") {
  std::vector<std::string> arguments = {"--dir", "game", "--script", "enter.txt",
                                        "--end", tag,    "--"};
  if (!name.empty()) arguments.push_back(name);
  arguments.push_back("/C");
  return arguments;
}

// A game by `name` that opens the suspend dialog and answers RETURN: saved,
// it ends with status 0; when the save fails it plays on until 3 s.
void set_up_a_game_that_saves() {
  test_files::write_all("save.txt", "0 type x\n100 down ESC\n150 up ESC\n200 type \\r\n");
}

std::vector<std::string> saving_game(const std::string& name, const std::string& tag = "end") {
  return {"--dir", "game", "--script", "save.txt", "--until", "3000", "--end", tag, "--", name};
}

std::string saved_game(const std::string& name) { return name + "\r\n0\r\n3\r\n1\r\n"; }

// --- a player who may not write every file -----------------------------------

struct PermissionCase {
  const char* what;
  mode_t file_mode;    // KADRIX.SCR, ten games, the player's own
  mode_t folder_mode;  // the game's folder, the player's own
  bool replaced;       // the game enters the file; else it is left as it was, and the game says so
};

void PrintTo(const PermissionCase& c, std::ostream* out) { *out << c.what; }

class RankingPermission : public testing::TestWithParam<PermissionCase> {};

TEST_P(RankingPermission, AFileThePlayerMayNotWriteIsLeftAsItWasWithTheMessage) {
  const PermissionCase& c = GetParam();
  ScratchDir dir;
  make_game_folder();
  set_up_a_game_that_enters();
  put_game_file("KADRIX.SCR", ten_games());
  ASSERT_EQ(chmod(in_game("KADRIX.SCR").c_str(), c.file_mode), 0);
  const Standing before = standing(in_game("KADRIX.SCR"));
  ASSERT_EQ(chmod("game", c.folder_mode), 0);

  const game_process::Ended game = game_process::play(entering_game(), true);
  ASSERT_EQ(chmod("game", 0700), 0);

  EXPECT_EQ(game.status, 3) << "the game ends at the ranking, waiting for a key\n" << game.err;
  // The screen goes on with the new table, the game first.
  EXPECT_EQ(row_of(test_files::read_all("end.txt"), 10),
            "                      1:Racer          500   1  00/01/01");
  const Standing after = standing(in_game("KADRIX.SCR"));
  if (c.replaced) {
    EXPECT_EQ(after.bytes, ten_games_with_racer());
    EXPECT_EQ(after.mode, before.mode) << "the replaced file keeps its mode";
    EXPECT_EQ(game.err, "");
  } else {
    EXPECT_TRUE(after == before) << "KADRIX.SCR must stay exactly as it was";
    EXPECT_EQ(game.err, SCR_CANNOT_OPEN);
  }
  EXPECT_EQ(game_folder_names(), (std::set<std::string>{"KADRIX.SCR", "KADRIX.DAT"}))
      << "nothing else is left in the folder";
}

INSTANTIATE_TEST_SUITE_P(
    Files, RankingPermission,
    testing::Values(PermissionCase{"mode 000: neither read nor written", 0000, 0700, false},
                    PermissionCase{"mode 444: read only", 0444, 0700, false},
                    PermissionCase{"mode 200: written but never read, so never written over", 0200,
                                   0700, false},
                    PermissionCase{"a read-only folder", 0644, 0500, false},
                    PermissionCase{"mode 600: replaced and still 600", 0600, 0700, true},
                    PermissionCase{"mode 664: replaced and still 664", 0664, 0700, true}),
    [](const testing::TestParamInfo<PermissionCase>& param) {
      return "case" + std::to_string(param.index);
    });

TEST(SuspendPermission, ASaveOverAReadOnlySuspendFileLeavesItAndPlaysOn) {
  ScratchDir dir;
  make_game_folder();
  set_up_a_game_that_saves();
  put_game_file("KADRIX.DAT", saved_game("Old"));
  ASSERT_EQ(chmod(in_game("KADRIX.DAT").c_str(), 0444), 0);
  const Standing before = standing(in_game("KADRIX.DAT"));

  const game_process::Ended game = game_process::play(saving_game("Alice"), true);
  EXPECT_EQ(game.status, 4) << "not saved: play goes on until the end of the run\n" << game.err;
  EXPECT_EQ(game.err, DAT_CANNOT_OPEN);
  EXPECT_TRUE(standing(in_game("KADRIX.DAT")) == before);
  EXPECT_EQ(game_folder_names(), (std::set<std::string>{"KADRIX.DAT"}));
}

TEST(SuspendPermission, ASaveKeepsTheSuspendFilesMode) {
  ScratchDir dir;
  make_game_folder();
  set_up_a_game_that_saves();
  put_game_file("KADRIX.DAT", saved_game("Old"));
  ASSERT_EQ(chmod(in_game("KADRIX.DAT").c_str(), 0600), 0);

  const game_process::Ended game = game_process::play(saving_game("Alice"), true);
  EXPECT_EQ(game.status, 0) << game.err;
  const Standing after = standing(in_game("KADRIX.DAT"));
  EXPECT_EQ(after.bytes, saved_game("Alice"));
  EXPECT_EQ(after.mode & 07777, 0600u);
}

// --- odd things under the files' names -------------------------------------------

struct OddCase {
  const char* what;
  const char* name;     // the file's name
  const char* thing;    // "fifo", or the path a link under that name points to
  const char* game;     // "ranking" (/R), "enter", "resume" (/C), "save" or "panic"
  int status;           // how the run ends
  const char* message;  // on the standard error stream; nullptr for none
  const char* shown;    // a text the screen shows at the end; nullptr when it does not matter
};

void PrintTo(const OddCase& c, std::ostream* out) { *out << c.what; }

class OddFile : public testing::TestWithParam<OddCase> {};

TEST_P(OddFile, IsNotAGameFileAndNeverHoldsTheGame) {
  const OddCase& c = GetParam();
  ScratchDir dir;
  make_game_folder();
  const std::string path = in_game(c.name);
  if (std::string(c.thing) == "fifo") {
    ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
  } else {
    ASSERT_EQ(symlink(c.thing, path.c_str()), 0);
  }
  const Standing before = standing(path);
  std::vector<std::string> arguments;
  const std::string game = c.game;
  if (game == "ranking") {
    arguments = {"--dir", "game", "--end", "end", "--", "/R"};
  } else if (game == "enter") {
    set_up_a_game_that_enters();
    arguments = entering_game();
  } else if (game == "resume") {
    arguments = {"--dir", "game", "--end", "end", "--", "/C"};
  } else if (game == "save") {
    set_up_a_game_that_saves();
    arguments = saving_game("Alice");
  } else {
    test_files::write_all("panic.txt", "0 type x\n100 down SPACE\n");
    arguments = {"--dir", "game", "--script", "panic.txt", "--end", "end", "--", "Bob"};
  }

  // The game must not hang on it: 20 s and it is killed.
  const game_process::Ended ended = game_process::play(arguments, false, 20);
  EXPECT_EQ(ended.status, c.status) << "-1: the game hung and was killed\n" << ended.err;
  EXPECT_EQ(ended.err, c.message != nullptr ? c.message : "");
  if (c.shown != nullptr) {
    const std::string screen = test_files::read_all("end.txt");
    EXPECT_NE(screen.find(c.shown), std::string::npos) << screen;
  }
  EXPECT_TRUE(standing(path) == before) << c.name << " stays as it was";
}

constexpr const char* NONE_FIRST = "                      1:None             0   0  --/--/--";
constexpr const char* RACER_FIRST = "                      1:Racer          500   1  00/01/01";
constexpr const char* NAME_PROMPT = "名前を入力してください";
constexpr const char* BARE_PROMPT = "\nA:\\>\n";

INSTANTIATE_TEST_SUITE_P(
    Files, OddFile,
    testing::Values(OddCase{"a FIFO for the ranking: the default table", "KADRIX.SCR", "fifo",
                            "ranking", 3, nullptr, NONE_FIRST},
                    OddCase{"the ranking linked to /dev/zero", "KADRIX.SCR", "/dev/zero", "ranking",
                            3, nullptr, NONE_FIRST},
                    OddCase{"a FIFO for the ranking is not written over", "KADRIX.SCR", "fifo",
                            "enter", 3, SCR_CANNOT_OPEN, RACER_FIRST},
                    OddCase{"a FIFO for the suspend file: no suspend data", "KADRIX.DAT", "fifo",
                            "resume", 3, NO_SUSPEND_DATA, NAME_PROMPT},
                    OddCase{"the suspend file linked to /dev/zero", "KADRIX.DAT", "/dev/zero",
                            "resume", 3, NO_SUSPEND_DATA, NAME_PROMPT},
                    OddCase{"a FIFO for the suspend file is not saved over", "KADRIX.DAT", "fifo",
                            "save", 4, DAT_CANNOT_OPEN, nullptr},
                    OddCase{"a FIFO for the panic text: the bare prompt", "PANIC.TXT", "fifo",
                            "panic", 3, nullptr, BARE_PROMPT},
                    OddCase{"the panic text linked to /dev/zero", "PANIC.TXT", "/dev/zero", "panic",
                            3, nullptr, BARE_PROMPT}),
    [](const testing::TestParamInfo<OddCase>& param) {
      return "case" + std::to_string(param.index);
    });

// --- a file shared through a link ----------------------------------------------

// The names in a folder.
std::set<std::string> names_in(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

struct LinkedCase {
  const char* what;
  const char* file;    // KADRIX.SCR, entered by Racer's game, or KADRIX.DAT, saved by Alice
  const char* link;    // what the link in the game's folder holds; "@" stands for the test's folder
  const char* hop;     // a second link in "shared", to the file, or nullptr
  bool file_there;     // the file in "shared" exists before the game (mode 664, the player's)
};

void PrintTo(const LinkedCase& c, std::ostream* out) { *out << c.what; }

class LinkedFile : public testing::TestWithParam<LinkedCase> {};

TEST_P(LinkedFile, TheLinkStaysAndTheFileItLeadsToIsReplaced) {
  const LinkedCase& c = GetParam();
  ScratchDir dir;
  make_game_folder();
  ASSERT_TRUE(std::filesystem::create_directory("shared"));
  hand_to_player("shared");
  const bool saves = std::string(c.file) == "KADRIX.DAT";
  if (saves) {
    set_up_a_game_that_saves();
  } else {
    set_up_a_game_that_enters();
    std::filesystem::remove(in_game("KADRIX.DAT"));
    // The saved game lies in the game's folder; the ranking behind the link.
    put_game_file("KADRIX.DAT", "Racer\r\n500\r\n1\r\n1\r\n");
  }
  const std::string target = std::string("shared/") + c.file;
  if (c.file_there) {
    test_files::write_all(target, saves ? saved_game("Old") : ten_games());
    hand_to_player(target);
    ASSERT_EQ(chmod(target.c_str(), 0664), 0);
  }
  if (c.hop != nullptr) {
    ASSERT_EQ(symlink(c.file, ("shared/" + std::string(c.hop)).c_str()), 0);
    hand_to_player("shared/" + std::string(c.hop));
  }
  std::string link = c.link;
  if (link[0] == '@') link = std::filesystem::current_path().string() + link.substr(1);
  ASSERT_EQ(symlink(link.c_str(), in_game(c.file).c_str()), 0);
  hand_to_player(in_game(c.file));

  const game_process::Ended game =
      game_process::play(saves ? saving_game("Alice") : entering_game(), true);
  EXPECT_EQ(game.status, saves ? 0 : 3) << game.err;
  EXPECT_EQ(game.err, "");
  ASSERT_TRUE(std::filesystem::is_symlink(in_game(c.file))) << "the link is kept";
  EXPECT_EQ(std::filesystem::read_symlink(in_game(c.file)).string(), link);
  EXPECT_EQ(test_files::read_all(target),
            saves ? saved_game("Alice") : (c.file_there ? ten_games_with_racer() : racer_alone()));
  struct stat st;
  ASSERT_EQ(lstat(target.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  if (c.file_there) {
    EXPECT_EQ(st.st_mode & 07777, 0664u) << "the replaced file keeps its mode";
  }
  std::set<std::string> shared = {c.file};
  if (c.hop != nullptr) shared.insert(c.hop);
  EXPECT_EQ(names_in("shared"), shared) << "nothing else is left beside the file";
  const std::set<std::string> game_files =
      saves ? std::set<std::string>{"KADRIX.DAT"} : std::set<std::string>{"KADRIX.SCR", "KADRIX.DAT"};
  EXPECT_EQ(game_folder_names(), game_files) << "nothing is left in the game's folder";
}

INSTANTIATE_TEST_SUITE_P(
    Files, LinkedFile,
    testing::Values(
        LinkedCase{"the ranking linked into a folder beside", "KADRIX.SCR", "../shared/KADRIX.SCR",
                   nullptr, true},
        LinkedCase{"the ranking linked by its full path", "KADRIX.SCR", "@/shared/KADRIX.SCR",
                   nullptr, true},
        LinkedCase{"the ranking through a link to a link", "KADRIX.SCR", "../shared/ranking",
                   "ranking", true},
        LinkedCase{"the ranking linked to a file not made yet", "KADRIX.SCR",
                   "../shared/KADRIX.SCR", nullptr, false},
        LinkedCase{"the suspend file linked into a folder beside", "KADRIX.DAT",
                   "../shared/KADRIX.DAT", nullptr, true},
        LinkedCase{"the suspend file through a link to a link", "KADRIX.DAT", "@/shared/saved",
                   "saved", true}),
    [](const testing::TestParamInfo<LinkedCase>& param) {
      return "case" + std::to_string(param.index);
    });

TEST(ForeignLink, ALinkSomeoneElseLeftInThePlayersFolderIsNotWrittenThrough) {
  if (!game_process::tests_run_as_root()) {
    GTEST_SKIP() << "only root can leave a link of another user in the player's folder";
  }
  ScratchDir dir;
  make_game_folder();
  set_up_a_game_that_enters();
  // The player's own file, which the player's game may write: a link of
  // another user's (root's) must not lead the game to it.
  test_files::write_all("mine", "the player's own file\n");
  hand_to_player("mine");
  ASSERT_EQ(symlink("../mine", in_game("KADRIX.SCR").c_str()), 0);
  const Standing before = standing(in_game("KADRIX.SCR"));

  const game_process::Ended game = game_process::play(entering_game(), true);
  EXPECT_EQ(game.status, 3) << game.err;
  EXPECT_EQ(game.err, SCR_CANNOT_OPEN);
  EXPECT_EQ(test_files::read_all("mine"), "the player's own file\n");
  EXPECT_TRUE(standing(in_game("KADRIX.SCR")) == before) << "the link stays as it was";
  EXPECT_EQ(game_folder_names(), (std::set<std::string>{"KADRIX.SCR", "KADRIX.DAT"}));
}

// --- the temporary files of killed games -------------------------------------------

// The number of a process that has ended.
pid_t ended_process() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return child;
}

TEST(KilledGameLeftovers, TheNextGameRemovesTheTemporaryFilesOfEndedProcessesOnly) {
  struct Leftover {
    const char* what;
    std::string name;  // in the game's folder
    const char* kind;  // "file", "link" or "folder"
    bool removed;
  };
  const std::string dead = std::to_string(ended_process());
  const std::string alive = std::to_string(getpid());
  struct Game {
    const char* what;
    const char* file;
    const char* game;  // "enter", "save", or "below": ten better games, the ranking only read
  };
  for (const Game& g : {Game{"a game that enters the ranking", "KADRIX.SCR", "enter"},
                        Game{"a game that is saved", "KADRIX.DAT", "save"},
                        Game{"a game below the ten best", "KADRIX.SCR", "below"}}) {
    SCOPED_TRACE(g.what);
    const char* file = g.file;
    const std::string f = file;
    const std::vector<Leftover> leftovers = {
        {"a killed game's", f + "." + dead + "-0badf00d.tmp", "file", true},
        {"another killed game's", f + "." + dead + "-12345678.tmp", "file", true},
        {"a running game's", f + "." + alive + "-0badf00d.tmp", "file", false},
        {"no number", f + ".-0badf00d.tmp", "file", false},
        {"a short tail", f + "." + dead + "-0badf00.tmp", "file", false},
        {"upper-case hex", f + "." + dead + "-0BADF00D.tmp", "file", false},
        {"more after it", f + "." + dead + "-0badf00d.tmp.old", "file", false},
        {"the old temporary name", f + ".tmp", "file", false},
        {"another file's", "PANIC.TXT." + dead + "-0badf00d.tmp", "file", false},
        {"a link so named", f + "." + dead + "-aaaaaaaa.tmp", "link", false},
        {"a folder so named", f + "." + dead + "-bbbbbbbb.tmp", "folder", false},
    };
    ScratchDir dir;
    make_game_folder();
    test_files::write_all("victim", "someone else's file\n");
    for (const Leftover& l : leftovers) {
      const std::string path = in_game(l.name);
      const std::string kind = l.kind;
      if (kind == "file") {
        test_files::write_all(path, "half a file");
      } else if (kind == "link") {
        ASSERT_EQ(symlink("../victim", path.c_str()), 0);
      } else {
        ASSERT_TRUE(std::filesystem::create_directory(path));
      }
      hand_to_player(path);
    }
    const std::string kind_of_game = g.game;
    const bool saves = kind_of_game == "save";
    std::string ranking_after = racer_alone();
    if (saves) {
      set_up_a_game_that_saves();
    } else {
      set_up_a_game_that_enters();
    }
    if (kind_of_game == "below") {
      std::string better;
      for (int i = 0; i < 10; ++i) better += ranking_line("Ann", 900, 3, "95/01/01");
      put_game_file("KADRIX.SCR", better);
      ranking_after = better;
    }
    const game_process::Ended game =
        game_process::play(saves ? saving_game("Alice") : entering_game(), true);
    EXPECT_EQ(game.status, saves ? 0 : 3) << game.err;
    EXPECT_EQ(test_files::read_all(in_game(file)), saves ? saved_game("Alice") : ranking_after);
    const std::set<std::string> names = game_folder_names();
    for (const Leftover& l : leftovers) {
      EXPECT_EQ(names.count(l.name) == 0, l.removed) << l.what << ": " << l.name;
    }
    EXPECT_EQ(test_files::read_all("victim"), "someone else's file\n");
  }
}

// --- the temporary file -------------------------------------------------------

TEST(TemporaryFile, ALeftoverLinkUnderTheOldTemporaryNameIsNotWrittenThrough) {
  struct LinkCase {
    const char* file;
    bool saves;  // the game saves into the suspend file; else it enters the ranking
  };
  for (const LinkCase& c : {LinkCase{"KADRIX.SCR", false}, LinkCase{"KADRIX.DAT", true}}) {
    SCOPED_TRACE(c.file);
    ScratchDir dir;
    make_game_folder();
    test_files::write_all("victim", "someone else's file\n");
    const std::string temporary = in_game(std::string(c.file) + ".tmp");
    ASSERT_EQ(symlink("../victim", temporary.c_str()), 0);
    if (c.saves) {
      set_up_a_game_that_saves();
      const game_process::Ended game = game_process::play(saving_game("Alice"));
      EXPECT_EQ(game.status, 0) << game.err;
      EXPECT_EQ(standing(in_game(c.file)).bytes, saved_game("Alice"));
    } else {
      set_up_a_game_that_enters();
      const game_process::Ended game = game_process::play(entering_game());
      EXPECT_EQ(game.status, 3) << game.err;
      EXPECT_EQ(standing(in_game(c.file)).bytes, racer_alone());
    }
    EXPECT_EQ(test_files::read_all("victim"), "someone else's file\n");
    EXPECT_TRUE(std::filesystem::is_symlink(temporary)) << "the link is left alone";
  }
}

// --- two games at once ----------------------------------------------------------

// Plays `pairs` pairs of games side by side in the game's folder: `set_up`
// prepares the folder before each pair, `start` starts the game of a player
// (Alice or Bob, with a tag for its output files), and `check` judges the
// pair: what went wrong, or nothing. Every pair is judged; the test fails
// with a count and the first fault.
template <typename SetUp, typename Start, typename Check>
void play_pairs(int pairs, SetUp set_up, Start start, Check check) {
  int wrong = 0;
  std::string first_fault;
  for (int pair = 0; pair < pairs; ++pair) {
    set_up();
    const game_process::Game alice = start("Alice", "alice");
    const game_process::Game bob = start("Bob", "bob");
    const game_process::Ended alice_ended = game_process::finish(alice);
    const game_process::Ended bob_ended = game_process::finish(bob);
    const std::string fault = check(alice_ended, bob_ended);
    if (!fault.empty()) {
      ++wrong;
      if (first_fault.empty()) first_fault = "pair " + std::to_string(pair) + ": " + fault;
    }
  }
  EXPECT_EQ(wrong, 0) << wrong << " of " << pairs
                      << " pairs went wrong; the first: " << first_fault;
}

TEST(TwoGamesAtOnce, BothEnterTheRanking) {
  ScratchDir dir;
  make_game_folder();
  set_up_a_game_that_enters();
  const std::string alice = ranking_line("Alice", 500, 1, "00/01/01");
  const std::string bob = ranking_line("Bob", 500, 1, "00/01/01");
  play_pairs(
      100, [] { std::filesystem::remove(in_game("KADRIX.SCR")); },
      [](const std::string& name, const std::string& tag) {
        return game_process::start(entering_game(name, tag), false, tag);
      },
      [&](const game_process::Ended& a, const game_process::Ended& b) -> std::string {
        if (a.status != 3 || b.status != 3) {
          return "statuses " + std::to_string(a.status) + " and " + std::to_string(b.status);
        }
        if (!a.err.empty() || !b.err.empty()) return "messages: " + a.err + b.err;
        // Both at 500: the one that came second stands below the first.
        const std::string top =
            test_files::read_all(in_game("KADRIX.SCR")).substr(0, alice.size() + bob.size());
        if (top != alice + bob && top != bob + alice) return "the ranking begins:\n" + top;
        if (game_folder_names() != std::set<std::string>{"KADRIX.SCR", "KADRIX.DAT"}) {
          return "the folder holds more than the files";
        }
        return "";
      });
}

TEST(TwoGamesAtOnce, TwoFoldersSharingOneRankingThroughLinksBothEnterIt) {
  ScratchDir dir;
  make_game_folder();
  ASSERT_TRUE(std::filesystem::create_directory("other"));
  ASSERT_TRUE(std::filesystem::create_directory("shared"));
  set_up_a_game_that_enters();
  test_files::write_all("other/KADRIX.DAT", test_files::read_all(in_game("KADRIX.DAT")));
  ASSERT_EQ(symlink("../shared/KADRIX.SCR", in_game("KADRIX.SCR").c_str()), 0);
  ASSERT_EQ(symlink("../shared/KADRIX.SCR", "other/KADRIX.SCR"), 0);
  const std::string alice = ranking_line("Alice", 500, 1, "00/01/01");
  const std::string bob = ranking_line("Bob", 500, 1, "00/01/01");
  play_pairs(
      50, [] { std::filesystem::remove("shared/KADRIX.SCR"); },
      [](const std::string& name, const std::string& tag) {
        const std::string folder = name == "Alice" ? "game" : "other";
        return game_process::start(
            {"--dir", folder, "--script", "enter.txt", "--end", tag, "--", name, "/C"}, false,
            tag);
      },
      [&](const game_process::Ended& a, const game_process::Ended& b) -> std::string {
        if (a.status != 3 || b.status != 3) {
          return "statuses " + std::to_string(a.status) + " and " + std::to_string(b.status);
        }
        if (!a.err.empty() || !b.err.empty()) return "messages: " + a.err + b.err;
        const std::string top =
            test_files::read_all("shared/KADRIX.SCR").substr(0, alice.size() + bob.size());
        if (top != alice + bob && top != bob + alice) return "the shared ranking begins:\n" + top;
        if (!std::filesystem::is_symlink(in_game("KADRIX.SCR")) ||
            !std::filesystem::is_symlink("other/KADRIX.SCR")) {
          return "a link was replaced";
        }
        if (names_in("shared") != std::set<std::string>{"KADRIX.SCR"}) {
          return "the shared folder holds more than the ranking";
        }
        return "";
      });
}

TEST(TwoGamesAtOnce, BothSaveAndTheSuspendFileHoldsOneSaveWhole) {
  ScratchDir dir;
  make_game_folder();
  set_up_a_game_that_saves();
  play_pairs(
      100, [] { std::filesystem::remove(in_game("KADRIX.DAT")); },
      [](const std::string& name, const std::string& tag) {
        return game_process::start(saving_game(name, tag), false, tag);
      },
      [](const game_process::Ended& a, const game_process::Ended& b) -> std::string {
        if (a.status != 0 || b.status != 0) {
          return "statuses " + std::to_string(a.status) + " and " + std::to_string(b.status) +
                 ": " + a.err + b.err;
        }
        const std::string saved = test_files::read_all(in_game("KADRIX.DAT"));
        if (saved != saved_game("Alice") && saved != saved_game("Bob")) {
          return "the suspend file holds: " + saved;
        }
        if (game_folder_names() != std::set<std::string>{"KADRIX.DAT"}) {
          return "the folder holds more than the file";
        }
        return "";
      });
}

}  // namespace
