// Test support for the files: kadrix-headless started as its own program in
// the current folder, the way a player starts the game, several at once if
// need be, each with a time limit. The player may be an unprivileged one:
// when the tests run as root (who may write any file) the game runs as nobody
// through setpriv, so that the permission cases are never skipped.
#pragma once
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/test_files.h"

extern char** environ;

namespace game_process {

// True when the games of the permission cases must drop root first.
inline bool tests_run_as_root() { return geteuid() == 0; }

// Gives a file or folder of the current folder to the player who plays the
// unprivileged games (nothing to do when the tests do not run as root).
inline void hand_to_player(const std::string& path) {
  if (!tests_run_as_root()) return;
  const passwd* user = getpwnam("nobody");
  const group* team = getgrnam("nogroup");
  ASSERT_NE(user, nullptr) << "no user nobody";
  ASSERT_NE(team, nullptr) << "no group nogroup";
  ASSERT_EQ(lchown(path.c_str(), user->pw_uid, team->gr_gid), 0) << "cannot hand over " << path;
}

// The program an unprivileged player can start: the build's kadrix-headless,
// or, when the tests run as root, a copy of it in a folder anyone may enter
// (the build folder may lie under root's home). Removed when the tests end.
class PlayerProgram {
 public:
  static const std::string& path() {
    static PlayerProgram program;
    return program.path_;
  }
  ~PlayerProgram() {
    if (!folder_.empty()) std::filesystem::remove_all(folder_);
  }

 private:
  PlayerProgram() : path_(KADRIX_HEADLESS_PATH) {
    if (!tests_run_as_root()) return;
    std::string pattern =
        (std::filesystem::temp_directory_path() / "kadrix-player-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return;
    folder_ = pattern;
    chmod(folder_.c_str(), 0755);
    path_ = folder_ + "/kadrix-headless";
    std::filesystem::copy_file(KADRIX_HEADLESS_PATH, path_);
    chmod(path_.c_str(), 0755);
  }
  std::string path_;
  std::string folder_;
};

// One game started in the current folder.
struct Game {
  pid_t pid = -1;
  std::string tag;  // its standard output and error go to TAG.out and TAG.err
};

// Starts kadrix-headless with `arguments` in the current folder; with
// `unprivileged`, as nobody when the tests run as root.
inline Game start(const std::vector<std::string>& arguments, bool unprivileged,
                  const std::string& tag = "game") {
  std::vector<std::string> words;
  if (unprivileged && tests_run_as_root()) {
    words = {"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--"};
  }
  words.push_back(unprivileged ? PlayerProgram::path() : std::string(KADRIX_HEADLESS_PATH));
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const std::string out = tag + ".out";
  const std::string err = tag + ".err";
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  Game game;
  game.tag = tag;
  if (posix_spawn(&game.pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) game.pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return game;
}

// How a game ended.
struct Ended {
  int status = -1;  // its exit status; -1 when it had to be killed or did not exit
  std::string out;  // what it wrote to standard output
  std::string err;  // and to standard error
};

// Waits for `game` to end, at most `seconds`; a game still running then is
// killed (status -1).
inline Ended finish(const Game& game, double seconds = 20) {
  Ended ended;
  if (game.pid < 0) return ended;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  int status = 0;
  pid_t done = 0;
  while ((done = waitpid(game.pid, &status, WNOHANG)) == 0 &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (done == 0) {
    kill(game.pid, SIGKILL);
    waitpid(game.pid, &status, 0);
  } else if (done == game.pid && WIFEXITED(status)) {
    ended.status = WEXITSTATUS(status);
  }
  ended.out = test_files::read_all(game.tag + ".out");
  ended.err = test_files::read_all(game.tag + ".err");
  return ended;
}

// Starts a game and waits for it.
inline Ended play(const std::vector<std::string>& arguments, bool unprivileged = false,
                  double seconds = 20) {
  return finish(start(arguments, unprivileged), seconds);
}

}  // namespace game_process
