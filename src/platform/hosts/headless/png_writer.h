// A small PNG encoder for the headless host's pictures: 8-bit RGB, each row
// filtered (none, Sub or Up, whichever leaves the smallest differences), the
// image data compressed with our own deflate (LZ77 over a 32 KB window, the
// fixed Huffman codes). Needs no library and gives the same bytes for the same
// picture on every machine.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace headless {

// CRC-32 (the polynomial of PNG and zip) of `bytes`, continuing from `crc`.
uint32_t crc32(std::string_view bytes, uint32_t crc = 0);
// Adler-32 (the zlib checksum) of `bytes`.
uint32_t adler32(std::string_view bytes);
// The zlib stream of `raw`: one deflate block with the fixed Huffman codes.
std::string zlib_compress(std::string_view raw);
// The PNG file of a width x height picture given as 0x00RRGGBB pixels, row by row.
std::string encode_png(const uint32_t* pixels, int width, int height);

}  // namespace headless
