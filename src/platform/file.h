// The game's files on the machine: read whole, replaced safely.
//
// The game keeps its files in the current folder and reaches them only
// through these. Reading takes a regular file and nothing else: a FIFO, a
// device or a folder under a file's name is a file that cannot be read, and
// never holds the game up. A file is read byte by byte through a small buffer
// of the reader's own, however long it is, so nothing is allocated.
//
// Replacing writes the new bytes to a file of their own beside the old one
// (created afresh, never through a link; where the name is a link, beside the
// file it leads to, which is replaced and the link kept; a link is followed
// only when it is the player's or its folder's owner's), flushes them to the disk, renames
// them over the old name and flushes the folder: at every moment the name
// holds the old file whole or the new one whole. A file the player may not
// write, and anything under the name that is not a regular file, is left
// exactly as it was. The replaced file keeps the old one's mode, and the host
// is told (host_file_written). The temporary files a killed game left beside
// the file are removed by the next game that locks or replaces it, once
// their process is gone.
//
// A game that reads a file and writes it back (the ranking) does both under
// the lock of the file's folder, so that two games ending at once both land:
//
//   const int lock = file_lock("KADRIX.SCR");
//   FileReader in;
//   if (file_open_read(&in, "KADRIX.SCR") == FILE_OPENED) {
//     for (int c; (c = file_read_byte(&in)) != FILE_END;) ...
//     file_close(&in);
//   }
//   ... file_replace("KADRIX.SCR", bytes, length) ...
//   file_unlock(lock);
#pragma once
#include <cstddef>

constexpr int FILE_READ_CHUNK = 1024;
constexpr int FILE_END = -1;

// What file_open_read found.
constexpr int FILE_OPENED = 1;
constexpr int FILE_MISSING = 0;      // nothing under the name
constexpr int FILE_UNREADABLE = -1;  // something that cannot be read: no permission, not a file

// A file, or bytes in memory, read one byte at a time.
struct FileReader {
  int fd = -1;
  const char* memory = nullptr;  // bytes read from memory, for the readers' tests
  size_t memory_left = 0;
  int next = 0;         // the next byte of `buffer` to hand out
  int end = 0;          // bytes in `buffer`
  bool ended = false;   // the last refill found no more
  bool failed = false;  // a read error ended it early
  unsigned char buffer[FILE_READ_CHUNK];
};

// Opens the regular file `name` for reading: FILE_OPENED, FILE_MISSING or
// FILE_UNREADABLE. Only an opened file needs file_close.
// Writes every byte to the open file `fd`, again where a write was cut short
// or interrupted; false when a write failed.
bool file_write_all(int fd, const char* bytes, size_t length);

int file_open_read(FileReader* in, const char* name);
// Reads `length` bytes in memory as if they were a file.
void file_read_memory(FileReader* in, const char* bytes, size_t length);
// The next byte (0 to 255), or FILE_END at the end of the file and after a
// read error.
int file_read_byte(FileReader* in);
// The next byte without taking it, or FILE_END.
int file_peek_byte(FileReader* in);
// True when a read error cut the file short.
bool file_read_failed(const FileReader* in);
void file_close(FileReader* in);

// Holds every other game off the file `name` of the current folder, and off
// every file beside it, until file_unlock; waits while another game holds
// them. The lock is that of the folder the file lies in (where `name` is a
// link, the folder of the file it leads to, so that games in two folders
// sharing one ranking through links take turns), so it leaves nothing behind
// and needs no file. A handle, or -1 when the folder cannot be locked (the
// game goes on without).
int file_lock(const char* name);
void file_unlock(int lock);
// Lets go of the lock a run stopped from outside still held (a replay that
// parted from its recording while the game read the ranking); part of the
// machine's reset.
void file_reset();

// Replaces the file `name` by `length` bytes; a new file is made when there
// is none. 1 when done; 0 when the file could not be replaced, and then it
// is exactly as it was and no other file is left behind.
int file_replace(const char* name, const char* bytes, size_t length);
