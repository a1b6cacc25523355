// The two-byte characters of code page 932 (generated into sjis_table.cpp).
//
// SJIS_CODES holds every two-byte code, ascending, and SJIS_UNICODE the
// character each one decodes to. SJIS_BY_UNICODE lists indices into those
// two arrays, ascending by character, one per character: the code a
// character is encoded as. SJIS_ALSO_UNICODE (ascending) and SJIS_ALSO_CODES
// add the characters that are encoded but that no code decodes to.
#pragma once
#include <cstdint>

extern const int SJIS_TABLE_SIZE;
extern const int SJIS_REVERSE_SIZE;
extern const int SJIS_ALSO_SIZE;
extern const uint16_t SJIS_CODES[];
extern const uint16_t SJIS_UNICODE[];
extern const uint16_t SJIS_BY_UNICODE[];
extern const uint16_t SJIS_ALSO_UNICODE[];
extern const uint16_t SJIS_ALSO_CODES[];
