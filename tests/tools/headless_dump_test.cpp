// The dumps of the headless host: the console as text, the raw surface as
// PGM and the picture as PNG, read back the way an image viewer reads them.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/compose.h"
#include "platform/console.h"
#include "platform/gfx.h"
#include "platform/hosts/headless/headless.h"
#include "platform/hosts/headless/png_writer.h"

namespace {

std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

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

// A PNG read back as a viewer would: signature, chunks and their CRCs, the
// header, and the zlib stream, inflated here for its stored blocks (the only
// kind our writer makes). Gives the pixels as 0xRRGGBB, or fails the test.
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
  std::string raw;
  size_t z = 2;
  bool last = false;
  while (!last && z + 5 <= zlib.size()) {
    const auto b = static_cast<unsigned char>(zlib[z]);
    last = b & 1;
    if ((b >> 1) != 0) {
      ADD_FAILURE() << "not a stored block";
      return pixels;
    }
    const unsigned len =
        static_cast<unsigned char>(zlib[z + 1]) | static_cast<unsigned char>(zlib[z + 2]) << 8;
    const unsigned nlen =
        static_cast<unsigned char>(zlib[z + 3]) | static_cast<unsigned char>(zlib[z + 4]) << 8;
    EXPECT_EQ(len ^ nlen, 0xFFFFu);
    raw += zlib.substr(z + 5, len);
    z += 5 + len;
  }
  EXPECT_TRUE(last);
  EXPECT_EQ(z + 4, zlib.size());
  if (z + 4 <= zlib.size()) {
    EXPECT_EQ(big_endian(zlib, z), headless::adler32(raw));
  }

  const size_t stride = 1 + 3 * static_cast<size_t>(width);
  if (raw.size() != stride * static_cast<size_t>(height)) {
    ADD_FAILURE() << "image data of " << raw.size() << " bytes";
    return pixels;
  }
  for (int y = 0; y < height; ++y) {
    const size_t row = static_cast<size_t>(y) * stride;
    EXPECT_EQ(raw[row], 0) << "filter of row " << y;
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
