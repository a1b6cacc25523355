// The game's files are DOS text files in the current directory: lines end in
// CR LF, fields are separated by blanks. These scan one the way the game's
// readers did, word by word through the whole file as platform/file reads it:
// any run of white space between the fields, however long, and a Ctrl-Z ends
// the text.
#pragma once
#include <cstdint>

#include "platform/file.h"

// One word after any run of white space: the bytes up to the next blank, tab,
// line end or NUL. Its first capacity - 1 bytes go into `field`, terminated;
// the rest of the word is skipped. False at the end of the text, and the
// field is left as it was.
bool scan_word(FileReader& in, char* field, int capacity);

// A decimal integer after any run of white space: an optional sign, then
// digits. The value wraps like a 16-bit int: it is taken modulo 65536. False
// when no digit follows (the byte that is not a digit stays unread) or at the
// end of the text, and `value` is left as it was.
bool scan_number(FileReader& in, int16_t* value);

// Tells the player, on the standard error stream, that the file `name`
// cannot be opened for writing.
void report_cannot_write(const char* name);
