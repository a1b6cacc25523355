// How the game replaces a file: the new file's data reaches the disk before
// its name takes the old one's place, and the folder after, so that a power
// cut leaves the old file or the new one, never an empty one. A new file gets
// the mode any new file of the player gets; a game run by root leaves the
// player's file the player's.
//
// This test program watches the flushes and renames the game asks of the
// system: the functions below take the place of the C library's for every
// caller in the program, and pass each call on.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/game_state.h"
#include "files/files.h"
#include "platform/gfx.h"
#include "support/game_fixture.h"
#include "support/scratch_dir.h"

namespace {

struct SystemCall {
  enum class Kind { Flush, Rename } kind;
  ino_t inode;       // of the file flushed, or of the file renamed
  bool folder;       // a folder was flushed
  std::string name;  // the name a file was renamed to
};

bool watching = false;
std::vector<SystemCall> calls;

void note_flush(int fd) {
  struct stat st;
  if (watching && fstat(fd, &st) == 0) {
    calls.push_back({SystemCall::Kind::Flush, st.st_ino, S_ISDIR(st.st_mode), ""});
  }
}

int pass_on_rename(int from_folder, const char* from, int to_folder, const char* to) {
  struct stat st;
  if (watching && fstatat(from_folder, from, &st, AT_SYMLINK_NOFOLLOW) == 0) {
    const char* slash = std::strrchr(to, '/');
    calls.push_back({SystemCall::Kind::Rename, st.st_ino, false, slash ? slash + 1 : to});
  }
#ifdef SYS_renameat
  return static_cast<int>(syscall(SYS_renameat, from_folder, from, to_folder, to));
#else
  return static_cast<int>(syscall(SYS_renameat2, from_folder, from, to_folder, to, 0));
#endif
}

}  // namespace

extern "C" int fsync(int fd) {
  note_flush(fd);
  return static_cast<int>(syscall(SYS_fsync, fd));
}

extern "C" int fdatasync(int fd) {
  note_flush(fd);
  return static_cast<int>(syscall(SYS_fdatasync, fd));
}

extern "C" int rename(const char* from, const char* to) noexcept {
  return pass_on_rename(AT_FDCWD, from, AT_FDCWD, to);
}

extern "C" int renameat(int from_folder, const char* from, int to_folder, const char* to) noexcept {
  return pass_on_rename(from_folder, from, to_folder, to);
}

namespace {

// Runs `write` on the machine with the flushes and renames watched; what
// they were.
template <typename Write>
std::vector<SystemCall> watched(Write write) {
  calls.clear();
  run_headless("0 type \\s\n", [&] {
    enter_game();
    gfx_text_justify(GFX_CENTRE_TEXT, GFX_CENTRE_TEXT);
    watching = true;
    write();
    watching = false;
  });
  return calls;
}

// Taro's game of `score` through the ranking screen.
void rank_taro(int score) {
  std::snprintf(game.player_name, sizeof game.player_name, "Taro");
  game.score = static_cast<int16_t>(score);
  show_ranking();
}

void save_taro() {
  std::snprintf(game.player_name, sizeof game.player_name, "Taro");
  write_suspend_file();
}

ino_t inode_of(const char* name) {
  struct stat st;
  return stat(name, &st) == 0 ? st.st_ino : 0;
}

TEST(ReplacingAFile, TheDataIsFlushedBeforeTheRenameAndTheFolderAfter) {
  struct FileCase {
    const char* name;
    void (*write)();
  };
  for (const FileCase& c :
       {FileCase{"KADRIX.SCR", [] { rank_taro(5); }}, FileCase{"KADRIX.DAT", save_taro}}) {
    SCOPED_TRACE(c.name);
    for (const bool there_before : {false, true}) {
      ScratchDir dir;
      if (there_before) put_file(c.name, "Old 1 1 1\r\n");
      const std::vector<SystemCall> seen = watched(c.write);
      const ino_t file = inode_of(c.name);
      const ino_t folder = inode_of(".");
      size_t rename_at = seen.size();
      for (size_t i = 0; i < seen.size(); ++i) {
        if (seen[i].kind == SystemCall::Kind::Rename && seen[i].name == c.name) rename_at = i;
      }
      ASSERT_LT(rename_at, seen.size()) << "the new file is renamed into place";
      EXPECT_EQ(seen[rename_at].inode, file);
      bool data_flushed = false;
      for (size_t i = 0; i < rename_at; ++i) {
        data_flushed |= seen[i].kind == SystemCall::Kind::Flush && seen[i].inode == file;
      }
      bool folder_flushed = false;
      for (size_t i = rename_at + 1; i < seen.size(); ++i) {
        folder_flushed |=
            seen[i].kind == SystemCall::Kind::Flush && seen[i].folder && seen[i].inode == folder;
      }
      EXPECT_TRUE(data_flushed) << "the data before the rename";
      EXPECT_TRUE(folder_flushed) << "the folder after it";
    }
  }
}

TEST(ReplacingAFile, ANewFileGetsTheModeOfAnyNewFileOfThePlayer) {
  for (const mode_t mask : {022, 027, 077}) {
    ScratchDir dir;
    const mode_t previous = umask(mask);
    watched([] {
      rank_taro(5);
      save_taro();
    });
    umask(previous);
    for (const char* name : {"KADRIX.SCR", "KADRIX.DAT"}) {
      struct stat st;
      ASSERT_EQ(stat(name, &st), 0) << name;
      EXPECT_EQ(st.st_mode & 07777, 0666 & ~mask) << name << " under umask 0" << std::oct << mask;
    }
  }
}

TEST(ReplacingAFile, AGameRunByRootLeavesThePlayersFileThePlayers) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give a file to another player";
  const passwd* user = getpwnam("nobody");
  const group* team = getgrnam("nogroup");
  ASSERT_TRUE(user != nullptr && team != nullptr);
  ScratchDir dir;
  for (const char* name : {"KADRIX.SCR", "KADRIX.DAT"}) {
    put_file(name, "Old 1 1 1\r\n");
    ASSERT_EQ(chown(name, user->pw_uid, team->gr_gid), 0);
    ASSERT_EQ(chmod(name, 0640), 0);
  }
  watched([] {
    rank_taro(5);
    save_taro();
  });
  for (const char* name : {"KADRIX.SCR", "KADRIX.DAT"}) {
    struct stat st;
    ASSERT_EQ(stat(name, &st), 0);
    EXPECT_NE(file_bytes(name), "Old 1 1 1\r\n") << name << " is replaced";
    EXPECT_EQ(st.st_uid, user->pw_uid) << name;
    EXPECT_EQ(st.st_gid, team->gr_gid) << name;
    EXPECT_EQ(st.st_mode & 07777, 0640u) << name;
  }
}

}  // namespace
