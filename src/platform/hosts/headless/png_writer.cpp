// The PNG encoder of the headless host (see png_writer.h).
#include "platform/hosts/headless/png_writer.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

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

// Deflate's length codes 257..285: the shortest length of each and its extra bits.
constexpr uint16_t LENGTH_BASE[29] = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                      15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                      67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t LENGTH_EXTRA[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                      2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
// The distance codes 0..29 likewise.
constexpr uint16_t DISTANCE_BASE[30] = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr uint8_t DISTANCE_EXTRA[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                        6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

constexpr int MIN_MATCH = 3;
constexpr int MAX_MATCH = 258;
constexpr int WINDOW = 32768;
constexpr int HASH_BITS = 15;
// How many earlier places with the same three bytes are tried before the
// longest found so far is taken: enough for the screens' long runs and
// repeated rows, few enough to stay fast on text.
constexpr int MAX_CHAIN = 48;
// A match at least this long is taken without looking one byte further.
constexpr int LAZY_ENOUGH = 32;

// Deflate's bit stream: bits go in from the least significant end of each byte.
class BitWriter {
 public:
  explicit BitWriter(std::string& out) : out_(out) {}

  // Appends the low `count` bits of `value`, first bit first.
  void put(uint32_t value, int count) {
    bits_ |= static_cast<uint64_t>(value) << filled_;
    filled_ += count;
    while (filled_ >= 8) {
      out_ += static_cast<char>(bits_ & 0xFF);
      bits_ >>= 8;
      filled_ -= 8;
    }
  }

  // Appends a Huffman code, which deflate sends from its most significant bit.
  void put_code(uint32_t code, int length) {
    uint32_t reversed = 0;
    for (int i = 0; i < length; ++i) reversed |= ((code >> i) & 1u) << (length - 1 - i);
    put(reversed, length);
  }

  // Pads the last byte with zero bits.
  void flush() {
    if (filled_ > 0) put(0, 8 - filled_);
  }

 private:
  std::string& out_;
  uint64_t bits_ = 0;
  int filled_ = 0;
};

// A literal byte or the end-of-block symbol (256) in the fixed Huffman code.
void put_fixed_literal(BitWriter& bits, int symbol) {
  if (symbol < 144) {
    bits.put_code(0x30 + static_cast<uint32_t>(symbol), 8);
  } else if (symbol < 256) {
    bits.put_code(0x190 + static_cast<uint32_t>(symbol - 144), 9);
  } else if (symbol < 280) {
    bits.put_code(static_cast<uint32_t>(symbol - 256), 7);
  } else {
    bits.put_code(0xC0 + static_cast<uint32_t>(symbol - 280), 8);
  }
}

// A match of `length` bytes `distance` back, in the fixed Huffman code.
void put_fixed_match(BitWriter& bits, int length, int distance) {
  int l = 28;
  while (LENGTH_BASE[l] > length) --l;
  put_fixed_literal(bits, 257 + l);
  bits.put(static_cast<uint32_t>(length - LENGTH_BASE[l]), LENGTH_EXTRA[l]);
  int d = 29;
  while (DISTANCE_BASE[d] > distance) --d;
  bits.put_code(static_cast<uint32_t>(d), 5);
  bits.put(static_cast<uint32_t>(distance - DISTANCE_BASE[d]), DISTANCE_EXTRA[d]);
}

// The earlier places of the input by their first three bytes, newest first,
// as far back as the window reaches.
class MatchFinder {
 public:
  explicit MatchFinder(std::string_view data)
      : data_(reinterpret_cast<const uint8_t*>(data.data())),
        size_(static_cast<int>(data.size())),
        head_(1u << HASH_BITS, -1),
        previous_(WINDOW, -1) {}

  // Enters place `at` (when three bytes start there).
  void insert(int at) {
    if (at + MIN_MATCH > size_) return;
    const uint32_t h = hash(at);
    previous_[static_cast<size_t>(at & (WINDOW - 1))] = head_[h];
    head_[h] = at;
  }

  // The longest earlier match for place `at` (its length, 0 when shorter
  // than three bytes), with its distance in `distance`.
  int longest(int at, int& distance) const {
    if (at + MIN_MATCH > size_) return 0;
    const int limit = std::min(MAX_MATCH, size_ - at);
    int best = 0;
    int candidate = head_[hash(at)];
    for (int chain = 0; chain < MAX_CHAIN && candidate >= 0 && at - candidate <= WINDOW; ++chain) {
      // The byte one past the best length is compared first: most
      // candidates fail there.
      if (data_[candidate + best] == data_[at + best] || best == 0) {
        int length = 0;
        while (length < limit && data_[candidate + length] == data_[at + length]) ++length;
        if (length > best) {
          best = length;
          distance = at - candidate;
          if (best == limit) break;
        }
      }
      const int older = previous_[static_cast<size_t>(candidate & (WINDOW - 1))];
      if (older >= candidate) break;  // the slot was reused by a newer place
      candidate = older;
    }
    return best >= MIN_MATCH ? best : 0;
  }

 private:
  uint32_t hash(int at) const {
    const uint32_t v = static_cast<uint32_t>(data_[at]) << 16 |
                       static_cast<uint32_t>(data_[at + 1]) << 8 | data_[at + 2];
    return (v * 2654435761u) >> (32 - HASH_BITS);
  }

  const uint8_t* data_;
  int size_;
  std::vector<int> head_;
  std::vector<int> previous_;
};

// The usual measure of a filtered byte: its size read as a signed number.
inline uint32_t byte_cost(uint8_t filtered) {
  return static_cast<uint32_t>(std::abs(static_cast<int>(static_cast<int8_t>(filtered))));
}

// The row's cost after each PNG filter (0 none, 1 Sub, 2 Up), 3 bytes a
// pixel; `above` is the unfiltered row above, all zeros for the first row.
std::array<uint32_t, 3> filter_costs(const uint8_t* row, const uint8_t* above, size_t length) {
  uint32_t none = 0, sub = 0, up = 0;
  for (size_t i = 0; i < length; ++i) {
    none += byte_cost(row[i]);
    up += byte_cost(static_cast<uint8_t>(row[i] - above[i]));
  }
  for (size_t i = 0; i < std::min<size_t>(3, length); ++i) sub += byte_cost(row[i]);
  for (size_t i = 3; i < length; ++i) sub += byte_cost(static_cast<uint8_t>(row[i] - row[i - 3]));
  return {none, sub, up};
}

// Writes the row after PNG filter `type` into `out`.
void filter_row(int type, const uint8_t* row, const uint8_t* above, size_t length, uint8_t* out) {
  if (type == 0) {
    std::copy(row, row + length, out);
  } else if (type == 1) {
    for (size_t i = 0; i < std::min<size_t>(3, length); ++i) out[i] = row[i];
    for (size_t i = 3; i < length; ++i) out[i] = static_cast<uint8_t>(row[i] - row[i - 3]);
  } else {
    for (size_t i = 0; i < length; ++i) out[i] = static_cast<uint8_t>(row[i] - above[i]);
  }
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

std::string zlib_compress(std::string_view raw) {
  std::string out;
  out.reserve(raw.size() / 16 + 64);
  out += '\x78';  // deflate, 32 K window
  out += '\x5E';  // no preset dictionary, a fast compressor; 0x785E is a multiple of 31
  BitWriter bits(out);
  bits.put(1, 1);  // the last block
  bits.put(1, 2);  // fixed Huffman codes

  const auto* data = reinterpret_cast<const uint8_t*>(raw.data());
  const int size = static_cast<int>(raw.size());
  MatchFinder finder(raw);
  int at = 0;
  int distance = 0;
  int length = finder.longest(at, distance);
  while (at < size) {
    if (length == 0) {
      put_fixed_literal(bits, data[at]);
      finder.insert(at);
      ++at;
      length = finder.longest(at, distance);
      continue;
    }
    // Lazy matching: a longer match one byte on wins over this one.
    finder.insert(at);
    if (length < LAZY_ENOUGH) {
      int next_distance = 0;
      const int next = finder.longest(at + 1, next_distance);
      if (next > length) {
        put_fixed_literal(bits, data[at]);
        ++at;
        length = next;
        distance = next_distance;
        continue;
      }
    }
    put_fixed_match(bits, length, distance);
    for (int i = 1; i < length; ++i) finder.insert(at + i);
    at += length;
    length = finder.longest(at, distance);
  }
  put_fixed_literal(bits, 256);
  bits.flush();
  put_u32(out, adler32(raw));
  return out;
}

std::string encode_png(const uint32_t* pixels, int width, int height) {
  const size_t w = static_cast<size_t>(width);
  const size_t h = static_cast<size_t>(height);
  const size_t stride = 3 * w;
  std::vector<uint8_t> rgb(stride * h);
  for (size_t i = 0; i < w * h; ++i) {
    rgb[3 * i] = static_cast<uint8_t>(pixels[i] >> 16);
    rgb[3 * i + 1] = static_cast<uint8_t>(pixels[i] >> 8);
    rgb[3 * i + 2] = static_cast<uint8_t>(pixels[i]);
  }

  // Each row with the filter that leaves it the smallest differences; on a
  // tie Up, then Sub, so that rows like the one above become runs of zeros.
  std::string raw(h * (1 + stride), '\0');
  const std::vector<uint8_t> nothing_above(stride, 0);
  for (size_t y = 0; y < h; ++y) {
    const uint8_t* row = rgb.data() + y * stride;
    const uint8_t* above = y > 0 ? row - stride : nothing_above.data();
    const std::array<uint32_t, 3> cost = filter_costs(row, above, stride);
    int type = 2;
    if (cost[1] < cost[type]) type = 1;
    if (cost[0] < cost[type]) type = 0;
    auto* out = reinterpret_cast<uint8_t*>(raw.data() + y * (1 + stride));
    out[0] = static_cast<uint8_t>(type);
    filter_row(type, row, above, stride, out + 1);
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
  put_chunk(png, "IDAT", zlib_compress(raw));
  put_chunk(png, "IEND", {});
  return png;
}

}  // namespace headless
