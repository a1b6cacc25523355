#include "platform/file.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/host.h"
#include "platform/machine.h"
#include "platform/recording/journal.h"

namespace {

// Opens `name` in `folder`, trying again when a signal breaks in.
int open_retrying(int folder, const char* name, int flags, mode_t mode = 0) {
  int fd;
  do fd = openat(folder, name, flags, mode);
  while (fd < 0 && errno == EINTR);
  return fd;
}

bool refill(FileReader* in) {
  in->next = 0;
  in->end = 0;
  if (in->ended) return false;
  if (in->fd >= 0) {
    ssize_t count;
    do count = read(in->fd, in->buffer, sizeof in->buffer);
    while (count < 0 && errno == EINTR);
    if (count < 0) in->failed = true;
    if (count > 0) in->end = static_cast<int>(count);
  } else {
    const size_t count = in->memory_left < sizeof in->buffer ? in->memory_left : sizeof in->buffer;
    std::memcpy(in->buffer, in->memory, count);
    in->memory += count;
    in->memory_left -= count;
    in->end = static_cast<int>(count);
  }
  in->ended = in->end == 0;
  journal_file_bytes(in, reinterpret_cast<const char*>(in->buffer), static_cast<size_t>(in->end));
  return !in->ended;
}

// What stands under `name` in `folder` when the game may replace it: true
// with `old` filled in for a regular file the player may write, true with
// `exists` false when there is nothing, false for anything else.
bool may_replace(int folder, const char* name, bool* exists, struct stat* old) {
  *exists = false;
  if (fstatat(folder, name, old, 0) != 0) return errno == ENOENT;
  // Only a regular file is opened: opening a device may do things.
  if (!S_ISREG(old->st_mode)) return false;
  // Opened for writing, and not changed: the only sure test that the player
  // may write it.
  const int fd = open_retrying(folder, name, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool regular = fstat(fd, old) == 0 && S_ISREG(old->st_mode);
  close(fd);
  *exists = regular;
  return regular;
}

// A name for the new file beside `name`, different at every call: the
// process and a number drawn from the clock and a count.
void temporary_name(char* buffer, size_t size, const char* name) {
  static unsigned count = 0;
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const unsigned number = static_cast<unsigned>(now.tv_nsec) ^ (++count * 2654435761u);
  std::snprintf(buffer, size, "%s.%ld-%08x.tmp", name, static_cast<long>(getpid()), number);
}

// True when the link `path` may be followed to write where it leads: it is
// the player's own, or the owner of its folder made it. A link someone else
// left in a folder others may write too (a shared /tmp) is never followed,
// as the system itself refuses there: it could lead the player's game to
// write over any file of the player's.
bool may_follow(const char* path, const struct stat& link) {
  if (link.st_uid == geteuid()) return true;
  char folder[PATH_MAX];
  const char* slash = std::strrchr(path, '/');
  if (slash == nullptr) {
    std::snprintf(folder, sizeof folder, ".");
  } else {
    std::snprintf(folder, sizeof folder, "%.*s", slash == path ? 1 : static_cast<int>(slash - path),
                  path);
  }
  struct stat st;
  return stat(folder, &st) == 0 && st.st_uid == link.st_uid;
}

// Where the file `name` of the current folder really lies: a link, or a
// chain of links, is followed to the file it names (which may not exist
// yet), so that a ranking shared through a link stays shared. Opens that
// file's folder into `folder` and leaves the file's name in it in `leaf`;
// false when the links cannot be followed or the folder cannot be opened.
bool locate(const char* name, int* folder, char* leaf, size_t leaf_size) {
  char path[PATH_MAX];
  if (std::snprintf(path, sizeof path, "%s", name) >= static_cast<int>(sizeof path)) return false;
  // As many links as the system itself follows before it gives up.
  for (int hop = 0;; ++hop) {
    struct stat st;
    if (fstatat(AT_FDCWD, path, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(st.st_mode)) break;
    if (hop == 40 || !may_follow(path, st)) return false;
    char target[PATH_MAX];
    const ssize_t length = readlinkat(AT_FDCWD, path, target, sizeof target - 1);
    if (length <= 0) return false;
    target[length] = '\0';
    // A relative target is read from the link's own folder.
    char* slash = std::strrchr(path, '/');
    const size_t kept =
        target[0] == '/' || slash == nullptr ? 0 : static_cast<size_t>(slash - path) + 1;
    if (kept + static_cast<size_t>(length) + 1 > sizeof path) return false;
    std::memcpy(path + kept, target, static_cast<size_t>(length) + 1);
  }
  const char* slash = std::strrchr(path, '/');
  const char* base = slash == nullptr ? path : slash + 1;
  if (std::snprintf(leaf, leaf_size, "%s", base) >= static_cast<int>(leaf_size)) return false;
  if (slash == nullptr) {
    std::snprintf(path, sizeof path, ".");
  } else if (slash == path) {
    path[1] = '\0';
  } else {
    path[slash - path] = '\0';
  }
  *folder = open_retrying(AT_FDCWD, path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
#ifdef O_PATH
  // A folder the player may write but not list still takes the new file.
  if (*folder < 0 && errno == EACCES) {
    *folder = open_retrying(AT_FDCWD, path, O_PATH | O_DIRECTORY | O_CLOEXEC);
  }
#endif
  return *folder >= 0;
}

// The process that made the temporary file `entry` for `name` (see
// temporary_name), or 0 when `entry` is no such name.
long temporary_owner(const char* entry, const char* name) {
  const size_t length = std::strlen(name);
  if (std::strncmp(entry, name, length) != 0 || entry[length] != '.') return 0;
  const char* p = entry + length + 1;
  long pid = 0;
  int digits = 0;
  for (; *p >= '0' && *p <= '9' && digits < 10; ++p, ++digits) pid = pid * 10 + (*p - '0');
  if (digits == 0 || pid <= 0 || *p++ != '-') return 0;
  for (int i = 0; i < 8; ++i, ++p) {
    if (!((*p >= '0' && *p <= '9') || (*p >= 'a' && *p <= 'f'))) return 0;
  }
  return std::strcmp(p, ".tmp") == 0 ? pid : 0;
}

// Removes from `folder` the temporary files of `name` that games killed
// before they could rename them left behind: those of processes that no
// longer exist, and only those. A file of a game still running, or of a
// process this player may not see, stays.
void remove_stale_temporaries(int folder, const char* name) {
  const int listing = dup(folder);
  if (listing < 0) return;
  DIR* entries = fdopendir(listing);
  if (entries == nullptr) {
    close(listing);
    return;
  }
  while (const dirent* entry = readdir(entries)) {
    const long pid = temporary_owner(entry->d_name, name);
    if (pid == 0 || pid == static_cast<long>(getpid())) continue;
    if (kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    // Only a regular file is taken away: anything else under such a name is
    // not the game's.
    struct stat st;
    if (fstatat(folder, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) {
      continue;
    }
    unlinkat(folder, entry->d_name, 0);
  }
  closedir(entries);
}

// A reader with nothing in it yet; the buffer is filled as it is read.
void start_reading(FileReader* in, int fd, const char* memory, size_t length) {
  in->fd = fd;
  in->memory = memory;
  in->memory_left = length;
  in->next = 0;
  in->end = 0;
  in->ended = false;
  in->failed = false;
}

}  // namespace

namespace {

int open_for_reading(FileReader* in, const char* name) {
  start_reading(in, -1, nullptr, 0);
  // Only a regular file is opened, and without waiting: a FIFO opened for
  // reading would wait for a writer, and a device could be read for ever.
  struct stat st;
  if (stat(name, &st) != 0) return errno == ENOENT ? FILE_MISSING : FILE_UNREADABLE;
  if (!S_ISREG(st.st_mode)) return FILE_UNREADABLE;
  const int fd = open_retrying(AT_FDCWD, name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? FILE_MISSING : FILE_UNREADABLE;
  // Something else may have taken the name in between.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return FILE_UNREADABLE;
  }
  start_reading(in, fd, nullptr, 0);
  return FILE_OPENED;
}

}  // namespace

int file_open_read(FileReader* in, const char* name) {
  // A replay gives the file as the recorded game found it.
  int status = FILE_MISSING;
  bool failed = false;
  const char* bytes = nullptr;
  size_t length = 0;
  if (machine_source_read_file(name, &status, &failed, &bytes, &length)) {
    start_reading(in, -1, bytes, length);
    in->failed = failed;
  } else {
    status = open_for_reading(in, name);
  }
  journal_file_opened(in, name, status);
  return status;
}

void file_read_memory(FileReader* in, const char* bytes, size_t length) {
  start_reading(in, -1, bytes, length);
}

int file_read_byte(FileReader* in) {
  if (in->next >= in->end && !refill(in)) return FILE_END;
  return in->buffer[in->next++];
}

int file_peek_byte(FileReader* in) {
  if (in->next >= in->end && !refill(in)) return FILE_END;
  return in->buffer[in->next];
}

bool file_read_failed(const FileReader* in) { return in->failed; }

void file_close(FileReader* in) {
  journal_file_closed(in, in->failed);
  if (in->fd >= 0) close(in->fd);
  in->fd = -1;
}

namespace {

// The lock the game holds, for file_reset.
int held_lock = -1;

}  // namespace

int file_lock(const char* name) {
  int folder = -1;
  char leaf[NAME_MAX + 1];
  if (!locate(name, &folder, leaf, sizeof leaf)) return -1;
  while (flock(folder, LOCK_EX) != 0) {
    if (errno != EINTR) {
      close(folder);
      return -1;
    }
  }
  held_lock = folder;
  // Whoever takes the lock next clears what killed games left, whether or
  // not it then writes the file.
  remove_stale_temporaries(folder, leaf);
  return folder;
}

void file_unlock(int lock) {
  if (lock == held_lock) held_lock = -1;
  if (lock >= 0) close(lock);
}

void file_reset() { file_unlock(held_lock); }

namespace {

int replace_in_folder(const char* name, const char* bytes, size_t length) {
  // The folder is held open to make the new file in it, rename it there and
  // flush it. A link under the name is kept: the file it leads to is
  // replaced, in that file's own folder.
  int at = -1;
  char leaf[NAME_MAX + 1];
  if (!locate(name, &at, leaf, sizeof leaf)) return 0;
  bool exists = false;
  struct stat old {};
  int fd = -1;
  char temporary[NAME_MAX + 40];  // the name, the process and the number
  if (may_replace(at, leaf, &exists, &old)) {
    remove_stale_temporaries(at, leaf);
    // Created afresh under a name of its own: two games never share it, and
    // a link already standing under the name is never followed.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
      temporary_name(temporary, sizeof temporary, leaf);
      fd = open_retrying(at, temporary, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                         exists ? 0600 : 0666);
      if (fd < 0 && errno != EEXIST) break;
    }
  }
  if (fd < 0) {
    close(at);
    return 0;
  }

  bool done = file_write_all(fd, bytes, length);
  if (done && exists) {
    // The old file's owner and mode: a game run by root leaves the player's
    // file the player's.
    if (fchown(fd, old.st_uid, old.st_gid) != 0) {
      // Only root may give a file away: the new file is this player's.
    }
    done = fchmod(fd, old.st_mode & 07777) == 0;
  }
  // On the disk before the name points to it (where the file system can
  // flush at all).
  done = done && (fsync(fd) == 0 || errno == EINVAL);
  done = close(fd) == 0 && done;
  done = done && renameat(at, temporary, at, leaf) == 0;
  if (!done) {
    unlinkat(at, temporary, 0);
    close(at);
    return 0;
  }
  // The rename itself on the disk (where the folder could be opened for it).
  fsync(at);
  close(at);
  host_file_written(name);
  return 1;
}

}  // namespace

int file_replace(const char* name, const char* bytes, size_t length) {
  // A replay writes where the recorded game did, and tells the game what
  // the recorded game was told.
  int result = 0;
  if (machine_source_replace_file(name, &result)) {
    if (result == 1) replace_in_folder(name, bytes, length);
  } else {
    result = replace_in_folder(name, bytes, length);
  }
  journal_file_replaced(name, result);
  return result;
}

bool file_write_all(int fd, const char* bytes, size_t length) {
  while (length > 0) {
    const ssize_t count = write(fd, bytes, length);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return false;
    bytes += count;
    length -= static_cast<size_t>(count);
  }
  return true;
}
