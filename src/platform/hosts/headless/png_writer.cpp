// The PNG encoder of the headless host (see png_writer.h).
#include "platform/hosts/headless/png_writer.h"

#include <algorithm>
#include <array>

namespace headless {
namespace {

constexpr std::array<uint32_t, 256> make_crc_table() {
  std::array<uint32_t, 256> table{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}

constexpr std::array<uint32_t, 256> CRC_TABLE = make_crc_table();

void put_u32(std::string& out, uint32_t value) {
  out += static_cast<char>(value >> 24);
  out += static_cast<char>(value >> 16);
  out += static_cast<char>(value >> 8);
  out += static_cast<char>(value);
}

// A chunk: length, type, data, and the CRC over type and data.
void put_chunk(std::string& out, std::string_view type, std::string_view data) {
  put_u32(out, static_cast<uint32_t>(data.size()));
  const size_t start = out.size();
  out += type;
  out += data;
  put_u32(out, crc32(std::string_view(out).substr(start)));
}

// zlib stream of `raw` in stored (uncompressed) deflate blocks.
std::string zlib_stored(std::string_view raw) {
  constexpr size_t BLOCK = 65535;
  std::string out;
  out.reserve(raw.size() + raw.size() / BLOCK * 5 + 16);
  out += '\x78';  // deflate, 32 K window
  out += '\x01';  // no preset dictionary, lowest level; 0x7801 is a multiple of 31
  size_t at = 0;
  do {
    const size_t length = std::min(BLOCK, raw.size() - at);
    const bool last = at + length == raw.size();
    out += static_cast<char>(last ? 1 : 0);
    out += static_cast<char>(length & 0xFF);
    out += static_cast<char>(length >> 8);
    out += static_cast<char>(~length & 0xFF);
    out += static_cast<char>((~length >> 8) & 0xFF);
    out.append(raw.substr(at, length));
    at += length;
  } while (at < raw.size());
  put_u32(out, adler32(raw));
  return out;
}

}  // namespace

uint32_t crc32(std::string_view bytes, uint32_t crc) {
  crc = ~crc;
  for (const char b : bytes) crc = CRC_TABLE[(crc ^ static_cast<uint8_t>(b)) & 0xFFu] ^ (crc >> 8);
  return ~crc;
}

uint32_t adler32(std::string_view bytes) {
  constexpr uint32_t MOD = 65521;
  uint32_t a = 1;
  uint32_t b = 0;
  // 5552 bytes is the longest run whose sums cannot overflow 32 bits.
  size_t at = 0;
  while (at < bytes.size()) {
    const size_t end = std::min(bytes.size(), at + 5552);
    for (; at < end; ++at) {
      a += static_cast<uint8_t>(bytes[at]);
      b += a;
    }
    a %= MOD;
    b %= MOD;
  }
  return (b << 16) | a;
}

std::string encode_png(const uint32_t* pixels, int width, int height) {
  const size_t w = static_cast<size_t>(width);
  const size_t h = static_cast<size_t>(height);
  std::string raw;
  raw.reserve(h * (1 + 3 * w));
  for (size_t y = 0; y < h; ++y) {
    raw += '\0';  // filter: none
    for (size_t x = 0; x < w; ++x) {
      const uint32_t p = pixels[y * w + x];
      raw += static_cast<char>((p >> 16) & 0xFF);
      raw += static_cast<char>((p >> 8) & 0xFF);
      raw += static_cast<char>(p & 0xFF);
    }
  }

  std::string header;
  put_u32(header, static_cast<uint32_t>(width));
  put_u32(header, static_cast<uint32_t>(height));
  header += '\x08';  // bit depth
  header += '\x02';  // colour type: RGB
  header += '\0';    // compression
  header += '\0';    // filter method
  header += '\0';    // no interlace

  std::string png("\x89PNG\r\n\x1a\n", 8);
  put_chunk(png, "IHDR", header);
  put_chunk(png, "IDAT", zlib_stored(raw));
  put_chunk(png, "IEND", {});
  return png;
}

}  // namespace headless
