// The game's files are DOS text files in the current directory: lines end in
// CR LF, fields are separated by blanks. These helpers read one the way the
// DOS C library did (a Ctrl-Z ends the text), scan its words and numbers the
// way the game's readers did, and replace a file whole, so that a failed write
// never leaves half a file behind.
#pragma once
#include <cstdint>

// The most bytes of a file the readers look at; the game's own files hold a
// few hundred. Bytes after this are not read.
constexpr int TEXT_FILE_LIMIT = 4096;

// Reads at most `capacity` bytes of the file `name` into `buffer`, up to the
// first Ctrl-Z (0x1A). The number of bytes, or -1 when the file cannot be
// opened or read.
int read_text_file(const char* name, char* buffer, int capacity);

// A position in text that has been read; scan_word and scan_number move it on.
struct TextScanner {
  const char* text;
  int length;
  int pos;
};

// One word after any run of white space: the bytes up to the next blank, tab,
// line end or NUL. Its first capacity - 1 bytes go into `field`, terminated;
// the rest of the word is skipped. False at the end of the text, and the
// field is left as it was.
bool scan_word(TextScanner& in, char* field, int capacity);

// A decimal integer after any run of white space: an optional sign, then
// digits. The value wraps like a 16-bit int: it is taken modulo 65536. False
// when no digit follows (the byte that is not a digit stays unread) or at the
// end of the text, and `value` is left as it was.
bool scan_number(TextScanner& in, int16_t* value);

// Tells the player, on the standard error stream, that the file `name`
// cannot be opened for writing.
void report_cannot_write(const char* name);

// Replaces the file `name` by `length` bytes: they are written to a file
// beside it, `name` + ".tmp", which is then renamed over it. 1 when done; 0
// when any step failed, and then the temporary is gone and the old file is
// as it was.
int16_t replace_file(const char* name, const char* bytes, int length);
