#include "platform/file.h"

#include <fcntl.h>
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

bool write_all(int fd, const char* bytes, size_t length) {
  while (length > 0) {
    const ssize_t count = write(fd, bytes, length);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return false;
    bytes += count;
    length -= static_cast<size_t>(count);
  }
  return true;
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

int file_lock() {
  const int folder = open_retrying(AT_FDCWD, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return -1;
  while (flock(folder, LOCK_EX) != 0) {
    if (errno != EINTR) {
      close(folder);
      return -1;
    }
  }
  held_lock = folder;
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
  // flush it; where it cannot be opened, the names work without.
  const int folder = open_retrying(AT_FDCWD, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const int at = folder >= 0 ? folder : AT_FDCWD;
  bool exists = false;
  struct stat old {};
  int fd = -1;
  char temporary[256];
  if (may_replace(at, name, &exists, &old)) {
    // Created afresh under a name of its own: two games never share it, and
    // a link already standing under the name is never followed.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
      temporary_name(temporary, sizeof temporary, name);
      fd = open_retrying(at, temporary, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                         exists ? 0600 : 0666);
      if (fd < 0 && errno != EEXIST) break;
    }
  }
  if (fd < 0) {
    if (folder >= 0) close(folder);
    return 0;
  }

  bool done = write_all(fd, bytes, length);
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
  done = done && renameat(at, temporary, at, name) == 0;
  if (!done) {
    unlinkat(at, temporary, 0);
    if (folder >= 0) close(folder);
    return 0;
  }
  // The rename itself on the disk.
  if (folder >= 0) {
    fsync(folder);
    close(folder);
  }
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
