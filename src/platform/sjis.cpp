// Shift-JIS (code page 932) and UTF-8.
//
// The two-byte characters come from the generated table; the single bytes
// are ASCII (0x00..0x7F) and the half-width katakana (0xA1..0xDF, U+FF61..).
// The PC-98 ruled-line piece 0x86 0xA2, which code page 932 leaves out, is
// read as U+2500 so that the ranking screen's rule reaches a terminal.
#include "platform/sjis.h"

#include <algorithm>
#include <cstdint>

#include "platform/sjis_table.h"

namespace {

constexpr uint32_t REPLACEMENT = 0xFFFD;
constexpr uint16_t RULED_LINE_PIECE = 0x86A2;

// Decodes one UTF-8 character at text[i]; its length, or 0 when invalid.
size_t decode_utf8(std::string_view text, size_t i, uint32_t* out) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char first = byte(i);
  if (first < 0x80) {
    *out = first;
    return 1;
  }
  size_t length;
  uint32_t value;
  uint32_t minimum;
  if (first >= 0xC2 && first <= 0xDF) {
    length = 2, value = first & 0x1F, minimum = 0x80;
  } else if (first >= 0xE0 && first <= 0xEF) {
    length = 3, value = first & 0x0F, minimum = 0x800;
  } else if (first >= 0xF0 && first <= 0xF4) {
    length = 4, value = first & 0x07, minimum = 0x10000;
  } else {
    return 0;
  }
  if (i + length > text.size()) return 0;
  for (size_t k = 1; k < length; ++k) {
    const unsigned char next = byte(i + k);
    if ((next & 0xC0) != 0x80) return 0;
    value = (value << 6) | (next & 0x3F);
  }
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  *out = value;
  return length;
}

// The two-byte code of a character, or 0 when it has none.
uint16_t encode_double(uint32_t value) {
  if (value > 0xFFFF) return 0;
  sjis_unpack_tables();
  const uint16_t* begin = SJIS_BY_UNICODE;
  const uint16_t* end = SJIS_BY_UNICODE + SJIS_REVERSE_SIZE;
  const uint16_t* found = std::lower_bound(
      begin, end, value, [](uint16_t index, uint32_t v) { return SJIS_UNICODE[index] < v; });
  if (found != end && SJIS_UNICODE[*found] == value) return SJIS_CODES[*found];
  // A JIS form typed by an input method, such as the wave dash.
  const uint16_t* also_end = SJIS_ALSO_UNICODE + SJIS_ALSO_SIZE;
  const uint16_t* also = std::lower_bound(SJIS_ALSO_UNICODE, also_end, value);
  if (also == also_end || *also != value) return 0;
  return SJIS_ALSO_CODES[also - SJIS_ALSO_UNICODE];
}

// The character of a two-byte code, or 0 when it has none.
uint32_t decode_double(uint16_t code) {
  if (code == RULED_LINE_PIECE) return 0x2500;
  sjis_unpack_tables();
  const uint16_t* begin = SJIS_CODES;
  const uint16_t* end = begin + SJIS_TABLE_SIZE;
  const uint16_t* found = std::lower_bound(begin, end, code);
  if (found == end || *found != code) return 0;
  return SJIS_UNICODE[found - SJIS_CODES];
}

// True when `byte` can be the second byte of a two-byte character.
bool is_trail(unsigned char byte) { return byte >= 0x40 && byte <= 0xFC && byte != 0x7F; }

}  // namespace

void sjis_unpack_tables() {
  static bool unpacked = false;
  if (unpacked) return;
  unpacked = true;
  int at = 0;
  for (int run = 0; run < SJIS_RUN_COUNT; ++run) {
    const int first = SJIS_CODE_RUNS[2 * run];
    const int count = SJIS_CODE_RUNS[2 * run + 1];
    for (int k = 0; k < count && at < SJIS_TABLE_SIZE; ++k)
      SJIS_CODES[at++] = static_cast<uint16_t>(first + k);
  }
  int kept = 0;
  int skip = 0;
  for (int i = 0; i < SJIS_TABLE_SIZE && kept < SJIS_REVERSE_SIZE; ++i) {
    if (skip < SJIS_NOT_ENCODED_SIZE && SJIS_NOT_ENCODED[skip] == i) {
      ++skip;
      continue;
    }
    SJIS_BY_UNICODE[kept++] = static_cast<uint16_t>(i);
  }
  // Every character has one code here, so the order is the characters'.
  std::sort(SJIS_BY_UNICODE, SJIS_BY_UNICODE + kept,
            [](uint16_t a, uint16_t b) { return SJIS_UNICODE[a] < SJIS_UNICODE[b]; });
}

std::string utf8_to_sjis(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    uint32_t value = 0;
    const size_t length = decode_utf8(utf8, i, &value);
    if (length == 0) {
      // Not UTF-8: the byte is taken as it is (a Shift-JIS argument, say).
      out += utf8[i];
      ++i;
      continue;
    }
    i += length;
    if (value < 0x80) {
      out += static_cast<char>(value);
    } else if (value >= 0xFF61 && value <= 0xFF9F) {
      out += static_cast<char>(value - 0xFF61 + 0xA1);
    } else if (const uint16_t code = encode_double(value)) {
      out += static_cast<char>(code >> 8);
      out += static_cast<char>(code & 0xFF);
    } else {
      out += '?';
    }
  }
  return out;
}

void utf8_append(std::string& out, uint32_t value) {
  if (value < 0x80) {
    out += static_cast<char>(value);
  } else if (value < 0x800) {
    out += static_cast<char>(0xC0 | (value >> 6));
    out += static_cast<char>(0x80 | (value & 0x3F));
  } else if (value < 0x10000) {
    out += static_cast<char>(0xE0 | (value >> 12));
    out += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (value & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (value >> 18));
    out += static_cast<char>(0x80 | ((value >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (value & 0x3F));
  }
}

std::string sjis_to_utf8(std::string_view sjis) {
  std::string out;
  out.reserve(sjis.size() * 3 / 2);
  size_t i = 0;
  while (i < sjis.size()) {
    const auto byte = static_cast<unsigned char>(sjis[i]);
    if (byte < 0x80) {
      out += static_cast<char>(byte);
      ++i;
    } else if (byte >= 0xA1 && byte <= 0xDF) {
      utf8_append(out, 0xFF61 + (byte - 0xA1));
      ++i;
    } else if (sjis_is_lead(byte) && i + 1 < sjis.size() &&
               is_trail(static_cast<unsigned char>(sjis[i + 1]))) {
      const uint16_t code =
          static_cast<uint16_t>(byte << 8 | static_cast<unsigned char>(sjis[i + 1]));
      const uint32_t value = decode_double(code);
      utf8_append(out, value != 0 ? value : REPLACEMENT);
      i += 2;
    } else {
      // A lone lead byte, or one of the bytes code page 932 leaves unused.
      utf8_append(out, REPLACEMENT);
      ++i;
    }
  }
  return out;
}

bool is_valid_utf8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    uint32_t value = 0;
    const size_t length = decode_utf8(text, i, &value);
    if (length == 0) return false;
    i += length;
  }
  return true;
}
