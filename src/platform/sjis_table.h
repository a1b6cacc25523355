// The two-byte characters of code page 932 (generated into sjis_table.cpp).
//
// SJIS_CODES holds every two-byte code, ascending, and SJIS_UNICODE the
// character each one decodes to. SJIS_BY_UNICODE lists indices into those
// two arrays, ascending by character, one per character: the code a
// character is encoded as. SJIS_ALSO_UNICODE (ascending) and SJIS_ALSO_CODES
// add the characters that are encoded but that no code decodes to.
//
// SJIS_CODES and SJIS_BY_UNICODE are kept short in the program and filled
// by sjis_unpack_tables() (sjis.cpp) before their first use: the codes from
// their runs of consecutive codes (SJIS_CODE_RUNS: first code, count), the
// index from every code but those that are not the code of their character
// (SJIS_NOT_ENCODED, ascending), ordered by character.
#pragma once
#include <cstdint>

extern const int SJIS_TABLE_SIZE;
extern const int SJIS_REVERSE_SIZE;
extern const int SJIS_ALSO_SIZE;
extern const int SJIS_RUN_COUNT;
extern const int SJIS_NOT_ENCODED_SIZE;
extern uint16_t SJIS_CODES[];
extern const uint16_t SJIS_UNICODE[];
extern uint16_t SJIS_BY_UNICODE[];
extern const uint16_t SJIS_CODE_RUNS[];
extern const uint16_t SJIS_NOT_ENCODED[];
extern const uint16_t SJIS_ALSO_UNICODE[];
extern const uint16_t SJIS_ALSO_CODES[];

// Fills SJIS_CODES and SJIS_BY_UNICODE; later calls do nothing.
void sjis_unpack_tables();
