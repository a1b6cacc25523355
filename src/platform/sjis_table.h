// The two-byte characters of code page 932 (generated into sjis_table.cpp).
//
// SJIS_CODES holds every two-byte code, ascending, and SJIS_UNICODE the
// character each one decodes to. SJIS_BY_UNICODE lists indices into those
// two arrays, ascending by character, one per character: the code a
// character is encoded as.
#pragma once
#include <cstdint>

extern const int SJIS_TABLE_SIZE;
extern const int SJIS_REVERSE_SIZE;
extern const uint16_t SJIS_CODES[];
extern const uint16_t SJIS_UNICODE[];
extern const uint16_t SJIS_BY_UNICODE[];
