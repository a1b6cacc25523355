// The dumps of the headless host: the console as text, the raw surface as
// PGM and the picture as PNG, read back the way an image viewer reads them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/compose.h"
#include "platform/console.h"
#include "platform/gfx.h"
#include "platform/hosts/headless/headless.h"
#include "platform/hosts/headless/png_writer.h"
#include "support/test_files.h"

namespace {

using test_files::read_all;

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start) + "<no line end>");
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// The console text of a run that prints `bytes` at column 1 of row 1 and
// "|" at column 80 of row 3.
std::vector<std::string> console_after(const std::string& bytes) {
  std::string text;
  headless::run({}, [&] {
    con_write(bytes.data(), bytes.size());
    con_goto(80, 3);
    con_print("|");
    text = headless::console_text();
    return 0;
  });
  return lines_of(text);
}

TEST(HeadlessDump, TheConsoleIs25LinesOfUtf8WithoutTrailingBlanks) {
  const std::vector<std::string> lines = console_after("SCORE   10   ");
  ASSERT_EQ(lines.size(), 25u);
  EXPECT_EQ(lines[0], "SCORE   10");
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[2], std::string(79, ' ') + "|");
  for (size_t i = 3; i < 25; ++i) EXPECT_EQ(lines[i], "") << "line " << i + 1;
}

TEST(HeadlessDump, EachCharacterOfTheConsoleIsWrittenOnce) {
  struct Case {
    const char* name;
    std::string sjis;
    std::string utf8;
  };
  const Case cases[] = {
      {"double-width kana", "\x82\xbd\x82\xeb\x82\xa4!", "たろう!"},
      {"kanji beside ASCII",
       "A\x93\xfa\x96\x7b"
       "B",
       "A日本B"},
      {"half-width katakana", "\xb6\xc5", "ｶﾅ"},
      {"the ruled-line piece", "\x86\xa2\x86\xa2", "──"},
      {"bytes without a character",
       "a\x80"
       "b\xa0"
       "c\xfd\xfe\xff"
       "d",
       "a b c   d"},
      {"a code page gap", "x\x85\x40y", "x y"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(console_after(c.sjis)[0], c.utf8);
  }
}

TEST(HeadlessDump, ThePgmHoldsTheRawIndicesWhateverThePalette) {
  const std::string prefix = ::testing::TempDir() + "kadrix_dump_pgm";
  bool ok = false;
  headless::run({}, [&] {
    gfx_open();
    gfx_set_fill(1, 14);
    gfx_fill_rect(1, 2, 3, 2);
    gfx_set_palette(14, 0);  // hidden on screen, still index 14 on the surface
    gfx_set_colour(9);
    gfx_line(639, 0, 639, 399);
    ok = headless::dump(prefix);
    return 0;
  });
  ASSERT_TRUE(ok);
  const std::string pgm = read_all(prefix + ".pgm");
  const std::string header = "P5\n640 400\n15\n";
  ASSERT_EQ(pgm.size(), header.size() + 640u * 400u);
  EXPECT_EQ(pgm.substr(0, header.size()), header);
  const auto at = [&](int x, int y) {
    return static_cast<int>(static_cast<unsigned char>(pgm[header.size() + y * 640u + x]));
  };
  EXPECT_EQ(at(0, 2), 0);
  EXPECT_EQ(at(1, 2), 14);
  EXPECT_EQ(at(3, 2), 14);
  EXPECT_EQ(at(4, 2), 0);
  EXPECT_EQ(at(1, 3), 0);
  EXPECT_EQ(at(639, 0), 9);
  EXPECT_EQ(at(639, 399), 9);
  EXPECT_EQ(lines_of(read_all(prefix + ".txt")).size(), 25u);
}

uint32_t big_endian(const std::string& s, size_t at) {
  return static_cast<uint32_t>(static_cast<unsigned char>(s[at])) << 24 |
         static_cast<uint32_t>(static_cast<unsigned char>(s[at + 1])) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(s[at + 2])) << 8 |
         static_cast<uint32_t>(static_cast<unsigned char>(s[at + 3]));
}

// Deflate's bit stream read back, least significant bit first; reading past
// the end gives zero bits and sets `overrun`.
struct BitReader {
  const std::string& bytes;
  size_t at = 0;
  int bit = 0;
  bool overrun = false;

  unsigned bits(int count) {
    unsigned value = 0;
    for (int i = 0; i < count; ++i) {
      if (at >= bytes.size()) {
        overrun = true;
        return value;
      }
      value |= ((static_cast<unsigned char>(bytes[at]) >> bit) & 1u) << i;
      if (++bit == 8) {
        bit = 0;
        ++at;
      }
    }
    return value;
  }
};

// A canonical Huffman code given by the code length of each symbol.
struct Huffman {
  std::vector<int> count = std::vector<int>(16, 0);  // codes of each length
  std::vector<int> symbols;                          // by code

  explicit Huffman(const std::vector<int>& lengths) {
    for (const int l : lengths) ++count[static_cast<size_t>(l)];
    count[0] = 0;
    for (int l = 1; l < 16; ++l)
      for (size_t s = 0; s < lengths.size(); ++s)
        if (lengths[s] == l) symbols.push_back(static_cast<int>(s));
  }

  // The next symbol, its code read from the most significant bit; -1 for
  // bits that are no code.
  int decode(BitReader& in) const {
    int code = 0, first = 0, index = 0;
    for (int l = 1; l < 16; ++l) {
      code |= static_cast<int>(in.bits(1));
      const int n = count[static_cast<size_t>(l)];
      if (code - first < n) return symbols[static_cast<size_t>(index + code - first)];
      index += n;
      first = (first + n) << 1;
      code <<= 1;
    }
    return -1;
  }
};

// The deflate stream `zlib` from byte `z` on, inflated into `raw`: stored,
// fixed and dynamic Huffman blocks. Gives the byte after the last block, or
// fails the test.
size_t inflate(const std::string& zlib, size_t z, std::string& raw) {
  static const int length_base[29] = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                      15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                      67, 83, 99, 115, 131, 163, 195, 227, 258};
  static const int length_extra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                       2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
  static const int distance_base[30] = {
      1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
      193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
  static const int distance_extra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                         6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
  BitReader in{zlib, z};
  bool last = false;
  while (!last && !in.overrun) {
    last = in.bits(1);
    const unsigned type = in.bits(2);
    if (type == 0) {
      if (in.bit != 0) {
        in.bit = 0;
        ++in.at;
      }
      const unsigned len = in.bits(16);
      const unsigned nlen = in.bits(16);
      EXPECT_EQ(len ^ nlen, 0xFFFFu);
      if (in.at + len > zlib.size()) break;
      raw += zlib.substr(in.at, len);
      in.at += len;
      continue;
    }
    std::vector<int> lengths(288, 0), distances(30, 5);
    if (type == 1) {
      for (int s = 0; s < 288; ++s)
        lengths[static_cast<size_t>(s)] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
    } else if (type == 2) {
      const int literals = static_cast<int>(in.bits(5)) + 257;
      const int dists = static_cast<int>(in.bits(5)) + 1;
      const int code_lengths = static_cast<int>(in.bits(4)) + 4;
      static const int order[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                    11, 4,  12, 3, 13, 2, 14, 1, 15};
      std::vector<int> cl(19, 0);
      for (int i = 0; i < code_lengths; ++i)
        cl[static_cast<size_t>(order[i])] = static_cast<int>(in.bits(3));
      const Huffman cl_code(cl);
      std::vector<int> all;
      while (static_cast<int>(all.size()) < literals + dists && !in.overrun) {
        const int s = cl_code.decode(in);
        if (s < 0 || (s == 16 && all.empty())) {
          ADD_FAILURE() << "bad code lengths";
          return zlib.size();
        }
        if (s < 16) {
          all.push_back(s);
        } else {
          const int repeat = s == 16   ? 3 + static_cast<int>(in.bits(2))
                             : s == 17 ? 3 + static_cast<int>(in.bits(3))
                                       : 11 + static_cast<int>(in.bits(7));
          const int value = s == 16 ? all.back() : 0;
          all.insert(all.end(), static_cast<size_t>(repeat), value);
        }
      }
      EXPECT_EQ(static_cast<int>(all.size()), literals + dists) << "code lengths overrun";
      all.resize(static_cast<size_t>(literals + dists));
      lengths.assign(all.begin(), all.begin() + literals);
      distances.assign(all.begin() + literals, all.end());
    } else {
      ADD_FAILURE() << "block type 3";
      return zlib.size();
    }
    const Huffman literal_code(lengths), distance_code(distances);
    for (;;) {
      const int s = literal_code.decode(in);
      if (s < 0 || s > 285 || in.overrun) {
        ADD_FAILURE() << "bad literal/length code";
        return zlib.size();
      }
      if (s < 256) {
        raw += static_cast<char>(s);
        continue;
      }
      if (s == 256) break;
      const int length = length_base[s - 257] + static_cast<int>(in.bits(length_extra[s - 257]));
      const int d = distance_code.decode(in);
      if (d < 0 || d > 29) {
        ADD_FAILURE() << "bad distance code";
        return zlib.size();
      }
      const size_t distance = static_cast<size_t>(distance_base[d]) + in.bits(distance_extra[d]);
      if (distance > raw.size() || distance > 32768) {
        ADD_FAILURE() << "distance " << distance << " reaches before the data";
        return zlib.size();
      }
      for (int i = 0; i < length; ++i) raw += raw[raw.size() - distance];
    }
  }
  EXPECT_TRUE(last) << "no last block";
  EXPECT_FALSE(in.overrun) << "the stream ends inside a block";
  return in.at + (in.bit != 0 ? 1 : 0);
}

// Undoes the PNG filter of each row (none, Sub, Up, Average, Paeth), 3 bytes
// a pixel. Fails the test on a filter type outside those.
void unfilter(std::string& raw, size_t stride, int height) {
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<unsigned char*>(raw.data()) + static_cast<size_t>(y) * stride;
    const unsigned char* above = y > 0 ? row - stride : nullptr;
    const int type = row[0];
    EXPECT_LE(type, 4) << "filter of row " << y;
    for (size_t i = 1; i < stride; ++i) {
      const int a = i > 3 ? row[i - 3] : 0;
      const int b = above ? above[i] : 0;
      const int c = above && i > 3 ? above[i - 3] : 0;
      int before = 0;
      if (type == 1) before = a;
      if (type == 2) before = b;
      if (type == 3) before = (a + b) / 2;
      if (type == 4) {
        const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
        before = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      row[i] = static_cast<unsigned char>(row[i] + before);
    }
  }
}

// A PNG read back as a viewer would: signature, chunks and their CRCs, the
// header, the zlib stream inflated and its rows unfiltered. Gives the pixels
// as 0xRRGGBB, or fails the test.
std::vector<uint32_t> read_png(const std::string& png, int& width, int& height) {
  std::vector<uint32_t> pixels;
  EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  size_t at = 8;
  std::string zlib;
  bool ended = false;
  std::string header;
  while (at + 12 <= png.size() && !ended) {
    const uint32_t length = big_endian(png, at);
    const std::string type = png.substr(at + 4, 4);
    if (at + 12 + length > png.size()) break;
    const std::string data = png.substr(at + 8, length);
    EXPECT_EQ(big_endian(png, at + 8 + length), headless::crc32(png.substr(at + 4, 4 + length)))
        << type;
    if (type == "IHDR") header = data;
    if (type == "IDAT") zlib += data;
    if (type == "IEND") ended = true;
    at += 12 + length;
  }
  EXPECT_TRUE(ended);
  EXPECT_EQ(at, png.size());
  if (header.size() != 13) {
    ADD_FAILURE() << "no IHDR";
    return pixels;
  }
  width = static_cast<int>(big_endian(header, 0));
  height = static_cast<int>(big_endian(header, 4));
  EXPECT_EQ(header.substr(8), std::string("\x08\x02\x00\x00\x00", 5));  // 8-bit RGB, no interlace

  EXPECT_GE(zlib.size(), 6u);
  EXPECT_EQ(((static_cast<unsigned char>(zlib[0]) << 8) | static_cast<unsigned char>(zlib[1])) % 31,
            0);
  EXPECT_EQ(zlib[0] & 0x0F, 8);  // deflate
  EXPECT_EQ(zlib[1] & 0x20, 0);  // no preset dictionary
  std::string raw;
  const size_t z = inflate(zlib, 2, raw);
  EXPECT_EQ(z + 4, zlib.size());
  if (z + 4 <= zlib.size()) {
    EXPECT_EQ(big_endian(zlib, z), headless::adler32(raw));
  }

  const size_t stride = 1 + 3 * static_cast<size_t>(width);
  if (raw.size() != stride * static_cast<size_t>(height)) {
    ADD_FAILURE() << "image data of " << raw.size() << " bytes";
    return pixels;
  }
  unfilter(raw, stride, height);
  for (int y = 0; y < height; ++y) {
    const size_t row = static_cast<size_t>(y) * stride;
    for (int x = 0; x < width; ++x) {
      const size_t p = row + 1 + 3 * static_cast<size_t>(x);
      pixels.push_back(static_cast<uint32_t>(static_cast<unsigned char>(raw[p])) << 16 |
                       static_cast<uint32_t>(static_cast<unsigned char>(raw[p + 1])) << 8 |
                       static_cast<uint32_t>(static_cast<unsigned char>(raw[p + 2])));
    }
  }
  return pixels;
}

TEST(HeadlessDump, ChecksumsMatchTheirKnownValues) {
  // The check values every CRC-32 and Adler-32 implementation is held to.
  EXPECT_EQ(headless::crc32("123456789"), 0xCBF43926u);
  EXPECT_EQ(headless::crc32(""), 0u);
  EXPECT_EQ(headless::crc32("6789", headless::crc32("12345")), 0xCBF43926u);
  EXPECT_EQ(headless::adler32("Wikipedia"), 0x11E60398u);
  EXPECT_EQ(headless::adler32(""), 1u);
  // Long enough that the sums must be reduced on the way; the value zlib gives.
  EXPECT_EQ(headless::adler32(std::string(100000, '\xff')), 0x149A302Cu);
}

std::string from_hex(const std::string& hex) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return bytes;
}

TEST(HeadlessDump, TheTestsOwnReaderInflatesWhatAnotherCompressorMade) {
  // Streams made by the zlib library, so that the reader these tests trust is
  // held to a compressor other than ours: a fixed-code block, a dynamic-code
  // block and stored blocks.
  struct Case {
    const char* kind;
    const char* hex;
    size_t size;
    std::string start;
  };
  const Case cases[] = {
      {"fixed", "78da4b4c84812410484e4e4e49244a0800767215c4", 57, "aaaaaaaaaabbbbbcccda"},
      {"fixed, long matches", "78da33303431313418fa040056a92711", 200, "01441"},
      {"dynamic",
       "78da454f010e0021087aab20ffffc201b65d2b4d34206076bca06132d15cac381e0ac348990061a40274936f7e"
       "ddd9ccb00fbb71e473d8865cb8d2ac393b2b134281dad42f832b116a20d38f3122ecbdda3ab7c9dc78ad375f1e"
       "93c7696f43b5559c8c9c1ca3743104fec273a29a35de571f7e5e72e4",
       300, "bbadaaaabeacaaaacbac"},
      {"stored", "7801010700f8ff4b41445249582007e101e4", 7, "KADRIX "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    const std::string zlib = from_hex(c.hex);
    std::string raw;
    const size_t end = inflate(zlib, 2, raw);
    EXPECT_EQ(raw.size(), c.size);
    EXPECT_EQ(raw.substr(0, c.start.size()), c.start);
    ASSERT_EQ(end + 4, zlib.size());
    EXPECT_EQ(big_endian(zlib, end), headless::adler32(raw));
  }
}

TEST(HeadlessDump, EveryKindOfPictureComesBackPixelForPixel) {
  // Pictures that call for each row filter and for literals, short matches,
  // runs longer than a match and repeats from far back in the window.
  struct Case {
    const char* kind;
    int width, height;
    uint32_t (*pixel)(int x, int y);
  };
  const Case cases[] = {
      {"one pixel", 1, 1, [](int, int) { return 0xABCDEFu; }},
      {"one colour", 640, 400, [](int, int) { return 0x0000AAu; }},
      {"stripes down", 640, 400, [](int x, int) { return (x / 3) % 2 ? 0xFFFFFFu : 0x555555u; }},
      {"a gradient across", 640, 40,
       [](int x, int y) { return static_cast<uint32_t>((x * 3 + y) & 0xFF) * 0x010101u; }},
      {"bands every 17 rows", 640, 400,
       [](int x, int y) { return (y / 17) % 3 == 0 ? 0xFF0000u
                                 : (x + y) % 5     ? 0x00FF00u
                                                   : 0u; }},
      {"a pattern that repeats after 24 rows", 640, 400,
       [](int x, int y) {
         return static_cast<uint32_t>(((x ^ (y % 24)) * 2654435761u) >> 8) & 0xFFFFFF;
       }},
      {"noise", 97, 31,
       [](int x, int y) {
         return static_cast<uint32_t>((y * 97 + x) * 2246822519u) >> 8 & 0xFFFFFF;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    std::vector<uint32_t> picture;
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) picture.push_back(c.pixel(x, y));
    const std::string png = headless::encode_png(picture.data(), c.width, c.height);
    int width = 0, height = 0;
    const std::vector<uint32_t> back = read_png(png, width, height);
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
    EXPECT_TRUE(back == picture);
    EXPECT_TRUE(png == headless::encode_png(picture.data(), c.width, c.height))
        << "the same picture gives the same bytes";
  }
}

TEST(HeadlessDump, APngGivesBackEveryPixelItWasGiven) {
  // Wider than one stored block a row, and tall enough for several blocks.
  const int w = 300, h = 250;
  std::vector<uint32_t> picture(static_cast<size_t>(w) * h);
  for (size_t i = 0; i < picture.size(); ++i)
    picture[i] = static_cast<uint32_t>(i * 2654435761u) & 0xFFFFFF;
  int width = 0, height = 0;
  const std::vector<uint32_t> back =
      read_png(headless::encode_png(picture.data(), w, h), width, height);
  EXPECT_EQ(width, w);
  EXPECT_EQ(height, h);
  EXPECT_TRUE(back == picture);
}

TEST(HeadlessDump, ThePngIsWhatThePlayerSees) {
  const std::string prefix = ::testing::TempDir() + "kadrix_dump_png";
  std::vector<uint32_t> frame(640 * 400);
  bool ok = false;
  headless::run({}, [&] {
    gfx_open();
    gfx_set_fill(1, 4);
    gfx_fill_rect(100, 100, 200, 150);
    con_goto(2, 2);
    con_print("KADRIX");
    ok = headless::dump(prefix);
    compose_frame(frame.data());
    return 0;
  });
  ASSERT_TRUE(ok);
  int width = 0, height = 0;
  const std::vector<uint32_t> back = read_png(read_all(prefix + ".png"), width, height);
  EXPECT_EQ(width, 640);
  EXPECT_EQ(height, 400);
  EXPECT_TRUE(back == frame);
  // Compressed, not stored: 768,000 bytes of pixels, mostly one colour.
  EXPECT_LT(read_all(prefix + ".png").size(), 8000u);
}

TEST(HeadlessDump, ADumpIntoAMissingFolderFails) {
  bool ok = true;
  headless::run({}, [&] {
    ok = headless::dump(::testing::TempDir() + "no_such_folder/picture");
    return 0;
  });
  EXPECT_FALSE(ok);
}

}  // namespace
