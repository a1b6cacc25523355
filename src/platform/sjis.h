// Shift-JIS (code page 932) and UTF-8.
//
// The game's texts are written in UTF-8 in the source and reach the console
// and the files as Shift-JIS; text from the host arrives as UTF-8.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// UTF-8 to Shift-JIS; bytes that are not valid UTF-8 are passed on as they
// are, characters without a Shift-JIS code become '?'.
std::string utf8_to_sjis(std::string_view utf8);
// Shift-JIS to UTF-8; undecodable bytes become U+FFFD.
std::string sjis_to_utf8(std::string_view sjis);
// Appends the UTF-8 form of the code point `value`.
void utf8_append(std::string& out, uint32_t value);
// True when `text` is valid UTF-8.
bool is_valid_utf8(std::string_view text);
// True when `byte` begins a two-byte Shift-JIS character.
inline bool sjis_is_lead(unsigned char byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}
