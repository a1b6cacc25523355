// The dumps of the headless host: the console as text, the raw surface as
// PGM and the picture as PNG, read back the way an image viewer reads them
// (with libpng).
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/compose.h"
#include "platform/console.h"
#include "platform/gfx.h"
#include "platform/hosts/headless/headless.h"
#include "platform/picture.h"
#include "support/screen_dump.h"
#include "support/test_files.h"

namespace {

using test_files::read_all;

// Every line must end in a line feed: "a\nb\n" gives {"a", "b"}, while "a\nb" gives {"a", "b<no
// line end>"}, so a missing last line feed fails the comparison instead of passing unseen. Empty
// text gives no lines at all.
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
    // The column comes first, then the row. The bar in the last column gives row 3 a known end,
    // whatever `bytes` did to row 1.
    con_goto(80, 3);
    con_print("|");
    text = headless::console_text();
    return 0;
  });
  return lines_of(text);
}

TEST(HeadlessDump, TheConsoleIs25LinesOfUtf8WithoutTrailingBlanks) {
  // Three blanks stand inside the text and three after it; the inner ones must stay and the outer
  // ones must go.
  const std::vector<std::string> lines = console_after("SCORE   10   ");
  ASSERT_EQ(lines.size(), 25u);
  EXPECT_EQ(lines[0], "SCORE   10");
  EXPECT_EQ(lines[1], "");
  // Index 2 is row 3, and column 80 has 79 blanks before it, which count as text because the bar
  // follows them.
  EXPECT_EQ(lines[2], std::string(79, ' ') + "|");
  for (size_t i = 3; i < 25; ++i) EXPECT_EQ(lines[i], "") << "line " << i + 1;
}

TEST(HeadlessDump, EachCharacterOfTheConsoleIsWrittenOnce) {
  struct Case {
    const char* name;
    std::string sjis;
    std::string utf8;
  };
  // Input is Shift-JIS, expected output UTF-8. A two-byte character fills two columns but must
  // come out once, not once per column. Bytes that stand for no character each become a blank, so
  // \xfd\xfe\xff gives three, while the pair \x85\x40 gives a single one. The literals are split
  // after some escapes because a hex escape swallows each hex digit that follows: "\x7bB" would be
  // read as one number.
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
    // The four numbers are two corners, both included: columns 1 to 3 of row 2. Read as a width
    // and a height they would also fill (1, 3), which is checked below to be 0.
    gfx_fill_rect(1, 2, 3, 2);
    gfx_set_palette(14, 0);  // hidden on screen, still index 14 on the surface
    gfx_set_colour(9);
    // The line runs down the last column, so its lower end is the very last byte of the file.
    gfx_line(639, 0, 639, 399);
    ok = headless::dump(prefix);
    return 0;
  });
  ASSERT_TRUE(ok);
  const std::string pgm = read_all(prefix + ".pgm");
  // The header is 3 + 8 + 3 = 14 bytes. With a maximum value of 15, PGM stores one byte per pixel,
  // hence the size of 14 + 256,000.
  const std::string header = "P5\n640 400\n15\n";
  ASSERT_EQ(pgm.size(), header.size() + 640u * 400u);
  EXPECT_EQ(pgm.substr(0, header.size()), header);
  // Pixels lie row after row behind the header: at(1, 2) reads byte 14 + 2 * 640 + 1 = 1295. The
  // step through unsigned char keeps a byte above 127 from turning negative.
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

// Every file of `dir` whose name starts with `stem`.
std::vector<std::string> files_named(const std::string& dir, const std::string& stem) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    // A match at position 0 means the name begins with `stem`; an empty stem therefore takes every
    // name.
    if (name.rfind(stem, 0) == 0) names.push_back(name);
  }
  // A directory is listed in no fixed order, so the names are sorted before a test compares them
  // with a list.
  std::sort(names.begin(), names.end());
  return names;
}

// A w x h picture of noise (xorshift), which no filter or match makes smaller.
std::vector<uint32_t> noise(int w, int h) {
  std::vector<uint32_t> picture(static_cast<size_t>(w) * static_cast<size_t>(h));
  // The seed must not be 0, since xorshift would then give 0 for ever. Being fixed, it gives the
  // same picture on each run.
  uint32_t state = 2463534242u;
  for (uint32_t& pixel : picture) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    pixel = state & 0xFFFFFF;
  }
  return picture;
}

TEST(HeadlessDump, EveryKindOfPictureComesBackPixelForPixel) {
  // Sizes from one pixel to the screen's, flat areas, stripes, gradients,
  // repeats and noise, whatever the compressor makes of them.
  struct Case {
    const char* kind;
    int width, height;
    // A plain function pointer is enough, as the lambdas below capture nothing.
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
         // The unsigned factor makes the product wrap instead of overflowing. Row 24 equals row 0,
         // and with one filter byte and 1,920 bytes of pixels to a row, the copy lies 24 * 1921 =
         // 46,104 bytes on, beyond the 32,768 that deflate can look back.
         return static_cast<uint32_t>(((x ^ (y % 24)) * 2654435761u) >> 8) & 0xFFFFFF;
       }},
      {"noise", 97, 31,
       [](int x, int y) {
         // The shift binds tighter than the mask, so this keeps the upper 24 bits of the product.
         return static_cast<uint32_t>((y * 97 + x) * 2246822519u) >> 8 & 0xFFFFFF;
       }},
      {"one tall column", 1, 300,
       [](int, int y) { return static_cast<uint32_t>(y) * 0x010203u & 0xFFFFFFu; }},
  };
  const std::string path = ::testing::TempDir() + "kadrix_png_kinds.png";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    std::vector<uint32_t> picture;
    // Rows are the outer loop because the picture is handed over row by row, from the top.
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) picture.push_back(c.pixel(x, y));
    ASSERT_TRUE(png_write_rgb(path, picture.data(), c.width, c.height));
    const std::string png = read_all(path);
    const screen_dump::Png back = screen_dump::read_png(png);
    EXPECT_EQ(back.error, "");
    EXPECT_EQ(back.width, c.width);
    EXPECT_EQ(back.height, c.height);
    EXPECT_TRUE(back.pixels == picture);
    // This second write goes over the file of the first, so it also has to replace a file that is
    // already there.
    ASSERT_TRUE(png_write_rgb(path, picture.data(), c.width, c.height));
    EXPECT_TRUE(png == read_all(path)) << "the same picture gives the same bytes";
  }
}

TEST(HeadlessDump, APngGivesBackEveryPixelItWasGiven) {
  // Noise leaves the compressor nothing to find: every byte goes through.
  const int w = 300, h = 250;
  // 75,000 pixels make 225,000 bytes before compression.
  const std::vector<uint32_t> picture = noise(w, h);
  const std::string path = ::testing::TempDir() + "kadrix_png_noise.png";
  ASSERT_TRUE(png_write_rgb(path, picture.data(), w, h));
  const screen_dump::Png back = screen_dump::read_png(read_all(path));
  EXPECT_EQ(back.error, "");
  EXPECT_EQ(back.width, w);
  EXPECT_EQ(back.height, h);
  EXPECT_TRUE(back.pixels == picture);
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
    // Composed after the dump with nothing drawn in between, so both show the same moment: the
    // filled rectangle and the console text together.
    compose_frame(frame.data());
    return 0;
  });
  ASSERT_TRUE(ok);
  const std::string png = read_all(prefix + ".png");
  const screen_dump::Png back = screen_dump::read_png(png);
  EXPECT_EQ(back.error, "");
  EXPECT_EQ(back.width, 640);
  EXPECT_EQ(back.height, 400);
  EXPECT_EQ(back.bit_depth, 8);
  EXPECT_EQ(back.colour_type, PNG_COLOR_TYPE_RGB);
  EXPECT_TRUE(back.pixels == frame);
  // Compressed, not stored: 768,000 bytes of pixels, mostly one colour.
  EXPECT_LT(png.size(), 8000u);
  // Nothing in the file changes from one moment to the next (no time chunk).
  EXPECT_EQ(png.find("tIME"), std::string::npos);
}

TEST(HeadlessDump, ADumpIntoAMissingFolderFails) {
  // Starts as true, so that false at the end can come only from the dump.
  bool ok = true;
  headless::run({}, [&] {
    ok = headless::dump(::testing::TempDir() + "no_such_folder/picture");
    return 0;
  });
  EXPECT_FALSE(ok);
}

TEST(HeadlessDump, AWriteThatFailsLeavesTheOldFileAndNoOther) {
  // A folder where each picture's name is taken by a folder: the new file
  // is written whole, then cannot take the name, and must not stay behind.
  const std::string dir = ::testing::TempDir() + "kadrix_dump_blocked";
  ASSERT_TRUE(test_files::fresh_dir(dir));
  for (const char* ext : {".png", ".pgm", ".txt"})
    ASSERT_TRUE(std::filesystem::create_directory(dir + "/shot" + ext));
  bool ok = true;
  headless::run({}, [&] {
    ok = headless::dump(dir + "/shot");
    return 0;
  });
  EXPECT_FALSE(ok);
  // A leftover under a longer name, such as "shot.png" with a suffix, would start with the stem
  // too and lengthen this list.
  EXPECT_EQ(files_named(dir, "shot"),
            (std::vector<std::string>{"shot.pgm", "shot.png", "shot.txt"}));
  for (const char* ext : {".png", ".pgm", ".txt"})
    EXPECT_TRUE(std::filesystem::is_directory(dir + "/shot" + ext)) << ext;
}

TEST(HeadlessDump, APictureCutShortByAFullDiskLeavesTheOldOne) {
  // A file size limit stands in for a full disk: libpng's own write fails
  // in the middle of the picture, with most of it still to come.
  const std::string dir = ::testing::TempDir() + "kadrix_dump_full";
  ASSERT_TRUE(test_files::fresh_dir(dir));
  const std::string old_png = "an older picture";
  test_files::write_all(dir + "/shot.png", old_png);
  const int w = 300, h = 250;
  const std::vector<uint32_t> picture = noise(w, h);

  struct rlimit was {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &was), 0);
  struct rlimit small = was;
  // Only the soft limit goes down. The hard one stays, because a process without privileges could
  // not raise it again afterwards. 16,384 bytes are far fewer than the noise needs.
  small.rlim_cur = 16 * 1024;
  // Writing past the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets the
  // write return an error that the code under test can handle.
  void (*old_signal)(int) = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool ok = png_write_rgb(dir + "/shot.png", picture.data(), w, h);
  // The limit holds for the whole process, so it is lifted before anything is reported, and before
  // the signal gets its old action back.
  setrlimit(RLIMIT_FSIZE, &was);
  std::signal(SIGXFSZ, old_signal);

  EXPECT_FALSE(ok);
  EXPECT_TRUE(read_all(dir + "/shot.png") == old_png);
  EXPECT_EQ(files_named(dir, ""), std::vector<std::string>{"shot.png"});
}

TEST(HeadlessDump, ADumpReplacesWhatThePrefixHeldBefore) {
  const std::string dir = ::testing::TempDir() + "kadrix_dump_again";
  ASSERT_TRUE(test_files::fresh_dir(dir));
  // 300,000 bytes are more than the new surface file's 256,014, so a file written over without
  // being cut would keep a tail of x.
  for (const char* ext : {".png", ".pgm", ".txt"})
    test_files::write_all(dir + "/shot" + ext, std::string(300000, 'x'));
  bool ok = false;
  std::string text;
  headless::run({}, [&] {
    con_print("AGAIN");
    ok = headless::dump(dir + "/shot");
    // Taken right after the dump, with nothing printed in between, to be compared with the text
    // file.
    text = headless::console_text();
    return 0;
  });
  ASSERT_TRUE(ok);
  EXPECT_EQ(files_named(dir, "shot"),
            (std::vector<std::string>{"shot.pgm", "shot.png", "shot.txt"}));
  EXPECT_EQ(screen_dump::read_png(read_all(dir + "/shot.png")).error, "");
  EXPECT_EQ(read_all(dir + "/shot.pgm").size(), 14u + 640u * 400u);
  EXPECT_EQ(read_all(dir + "/shot.txt"), text);
}

}  // namespace
