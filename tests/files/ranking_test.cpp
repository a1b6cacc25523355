// The ranking screen after a game: which place the game takes, what the
// table, the bars and the prompt show, and what the ranking file holds after.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/game_state.h"
#include "files/files.h"
#include "platform/console.h"
#include "platform/gfx.h"
#include "platform/keyboard.h"
#include "support/game_fixture.h"
#include "support/scratch_dir.h"

namespace {

struct Entry {
  std::string name;
  int score;
  int level;
  std::string date;
};

const Entry NONE{"None", 0, 0, "--/--/--"};
const char* TODAY = "95/03/07";  // the run's date is 7 March 1995

std::string right(int value, size_t width) {
  std::string text = std::to_string(value);
  return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
}

std::string left(const std::string& text, size_t width) {
  return text.size() < width ? text + std::string(width - text.size(), ' ') : text;
}

std::string trimmed(std::string line) {
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

// A line of the ranking file: the name in columns 1 to 10, the score in 12 to
// 16, the level in 18 and 19, the date from 21; a wider value pushes the
// fields after it to the right.
std::string file_line(const Entry& e) {
  return left(e.name, 10) + " " + right(e.score, 5) + " " + right(e.level, 2) + " " + e.date +
         "\r\n";
}

std::string file_of(const std::vector<Entry>& entries) {
  std::string text;
  for (const Entry& e : entries) text += file_line(e);
  return text;
}

// Row `place` (from 1) of the table on the console: the number in columns 22
// and 23, the name from 25, the score in 38 to 42, the level in 45 and 46,
// the date from 49.
std::string table_row(int place, const Entry& e) {
  return trimmed(std::string(21, ' ') + right(place, 2) + ":" + left(e.name, 10) + "   " +
                 right(e.score, 5) + "  " + right(e.level, 2) + "  " + e.date);
}

std::string out_of_rank_row(int score, int level) {
  return std::string(21, ' ') + "Out of Lank     " + right(score, 5) + "  " + right(level, 2) +
         "  " + TODAY;
}

// Ten entries with the scores 100, 90, ... 10, named A to J, level 1 to 10.
std::vector<Entry> tens() {
  std::vector<Entry> entries;
  for (int i = 0; i < 10; ++i) {
    entries.push_back(
        {std::string(1, static_cast<char>('A' + i)), 100 - 10 * i, i + 1, "95/01/01"});
  }
  return entries;
}

std::vector<Entry> with(std::vector<Entry> entries, const std::vector<Entry>& more) {
  entries.insert(entries.end(), more.begin(), more.end());
  return entries;
}

// Entries from..to-1 of the ten of tens().
std::vector<Entry> tens(int from, int to) {
  const std::vector<Entry> all = tens();
  return {all.begin() + from, all.begin() + to};
}

std::vector<Entry> nones(int count) { return std::vector<Entry>(static_cast<size_t>(count), NONE); }

struct Screen {
  int answer = -1;
  std::string console;
  std::vector<int> bar_left;   // colour at column 20 of console rows 10 to 21
  std::vector<int> bar_right;  // colour at column 59 of those rows
  std::vector<int> beside;     // colour just left of column 20 of those rows
  int prompt_colour = -1;      // console colour of the prompt's first cell, row 22 or 23
  int prompt_row = 0;
  int title_pixels = 0;  // pixels of colour 14 round the title
  headless::Result run;
};

// Plays the ranking screen as after a game of `score` at `level` by `name`,
// answering with the typed `key` (a script escape).
Screen show(int score, int level, const std::string& name = "Taro", const std::string& key = "\\s",
            int sound_on = 1) {
  Screen screen;
  headless::Config config;
  config.year = 1995;
  config.month = 3;
  config.day = 7;
  screen.run = run_headless(
      "100 type " + key + "\n",
      [&] {
        enter_game();
        // The last picture of play under the frame, so that the clearing shows.
        set_solid_fill(COLOR_CLAIMED);
        gfx_fill_rect(0, 0, GFX_WIDTH - 1, GFX_HEIGHT - 1);
        gfx_text_justify(GFX_CENTRE_TEXT, GFX_CENTRE_TEXT);
        snprintf(game.player_name, sizeof game.player_name, "%s", name.c_str());
        game.score = static_cast<int16_t>(score);
        game.level = static_cast<int16_t>(level);
        game.sound_on = static_cast<int16_t>(sound_on);
        screen.answer = show_ranking();
        screen.console = headless::console_text();
        for (int row = 10; row <= 21; ++row) {
          const int top = 16 * (row - 1);
          screen.bar_left.push_back(gfx_get_pixel(152, top));
          screen.bar_right.push_back(gfx_get_pixel(471, top + 15));
          screen.beside.push_back(gfx_get_pixel(151, top + 8));
        }
        for (int row : {22, 23}) {
          if (con_cell(29, row).code == 'R') {
            screen.prompt_row = row;
            screen.prompt_colour = con_cell(29, row).colour;
          }
        }
        for (int y = 70; y < 125; ++y) {
          for (int x = 0; x < GFX_WIDTH; ++x) screen.title_pixels += gfx_get_pixel(x, y) == 14;
        }
        EXPECT_EQ(gfx_get_pixel(12, 60), COLOR_EMPTY) << "the inside of the frame is cleared";
        EXPECT_EQ(gfx_get_pixel(629, 389), COLOR_EMPTY);
        EXPECT_EQ(gfx_get_pixel(2, 2), COLOR_CLAIMED) << "the margin is left as play left it";
      },
      config);
  return screen;
}

struct RankingCase {
  const char* what;
  std::optional<std::string> file;  // the ranking file before the game; none when empty
  int score;
  std::vector<Entry> shown;          // the ten rows of the table, best first
  int bar_row;                       // console row on the bar: the new entry's, or 21
  std::optional<std::string> after;  // the rewritten file; none: the file stays as it was
  std::string name = "Taro";         // the player's name
};

void PrintTo(const RankingCase& c, std::ostream* out) { *out << c.what; }

class RankingScreen : public testing::TestWithParam<RankingCase> {};

TEST_P(RankingScreen, ShowsTheTableTheBarAndThePromptAndKeepsTheFile) {
  const RankingCase& c = GetParam();
  ScratchDir dir;
  if (c.file) put_file("KADRIX.SCR", *c.file);
  const Screen screen = show(c.score, 3, c.name);

  EXPECT_EQ(trimmed(console_line(screen.console, 9)),
            std::string(21, ' ') + "No.NAME         SCORE  LV   DATE");
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(console_line(screen.console, 10 + i),
              table_row(i + 1, c.shown[static_cast<size_t>(i)]))
        << "row " << 10 + i;
  }

  const bool entered = c.bar_row != 21;
  for (int row = 10; row <= 21; ++row) {
    const size_t i = static_cast<size_t>(row - 10);
    const int colour = row != c.bar_row ? COLOR_EMPTY : entered ? COLOR_TALLY : 1;
    EXPECT_EQ(screen.bar_left[i], colour) << "bar at row " << row;
    EXPECT_EQ(screen.bar_right[i], colour) << "bar at row " << row;
    EXPECT_EQ(screen.beside[i], COLOR_EMPTY) << "the bar begins at column 20, row " << row;
  }
  if (entered) {
    EXPECT_EQ(console_line(screen.console, 21), "");
    EXPECT_EQ(con_cell(20, 20).code, ' ');
  } else {
    EXPECT_EQ(console_line(screen.console, 21), out_of_rank_row(c.score, 3));
    for (int column = 20; column < 60; column += 2) {
      EXPECT_EQ(con_cell(column, 20).code, 0x86A2) << "ruled line at column " << column;
    }
  }

  // The prompt goes one row lower after a new first place or "Out of Lank".
  const int prompt_row = c.bar_row == 10 || !entered ? 23 : 22;
  EXPECT_EQ(screen.prompt_row, prompt_row);
  EXPECT_EQ(trimmed(console_line(screen.console, prompt_row)),
            std::string(28, ' ') + "REPLAY=SPACE    QUIT=ESC");
  EXPECT_EQ(screen.prompt_colour, 2) << "the prompt is green";
  EXPECT_GT(screen.title_pixels, 0) << "the title in colour 14";
  EXPECT_EQ(screen.answer, 1);

  const std::optional<std::string> expected = c.after ? c.after : c.file;
  EXPECT_EQ(file_bytes("KADRIX.SCR"), expected);
  EXPECT_EQ(folder_names(),
            expected ? std::set<std::string>{"KADRIX.SCR"} : std::set<std::string>{})
      << "nothing else is left behind";
}

Entry taro(int score) { return {"Taro", score, 3, TODAY}; }

// The first ten of a file of twelve after a game of 45: it climbs past 40,
// 30, 20 and 10, and the 10 drops out.
std::vector<Entry> twelve_after() { return with(with(tens(0, 6), {taro(45)}), tens(6, 9)); }

// The ten of tens() after a game of 95: second place.
std::vector<Entry> tens_after_95() { return with(with(tens(0, 1), {taro(95)}), tens(1, 9)); }

// A file out of order: 50, 10, 80, 5, 30, then four of 1 and a 0.
std::vector<Entry> unsorted() {
  return {{"A", 50, 1, "95/01/01"}, {"B", 10, 1, "95/01/01"}, {"C", 80, 1, "95/01/01"},
          {"D", 5, 1, "95/01/01"},  {"E", 30, 1, "95/01/01"}, {"F", 1, 1, "95/01/01"},
          {"G", 1, 1, "95/01/01"},  {"H", 1, 1, "95/01/01"},  {"I", 1, 1, "95/01/01"},
          {"J", 0, 1, "95/01/01"}};
}

// unsorted() after a game of 20: it climbs from the bottom past the 0 and
// the 1s, stops below the 30 and the 0 drops out.
std::vector<Entry> unsorted_after_20() {
  const std::vector<Entry> read = unsorted();
  return with(with({read.begin(), read.begin() + 5}, {taro(20)}),
              {read.begin() + 5, read.begin() + 9});
}

// Ten entries whose names and dates are words of 500 bytes; what shows of
// them, and what is stored again, are their first 10 and 8 bytes: AAAAAAAAAA
// and 99999999.
std::vector<Entry> long_words(bool as_read) {
  std::vector<Entry> entries = tens();
  for (size_t i = 0; i < entries.size(); ++i) {
    entries[i].name = std::string(10, static_cast<char>('A' + i));
    entries[i].date = "99999999";
    if (!as_read) {
      entries[i].name += std::string(490, static_cast<char>('a' + i));
      entries[i].date += std::string(492, '8');
    }
  }
  return entries;
}

std::vector<Entry> long_words_after_95() {
  const std::vector<Entry> read = long_words(true);
  return with(with({read[0]}, {taro(95)}), {read.begin() + 1, read.begin() + 9});
}

INSTANTIATE_TEST_SUITE_P(
    Files, RankingScreen,
    testing::Values(
        RankingCase{"no file and no points: out of rank, no file made", std::nullopt, 0, nones(10),
                    21, std::nullopt},
        RankingCase{"no file and one point: first place", std::nullopt, 1,
                    with({taro(1)}, nones(9)), 10, file_of(with({taro(1)}, nones(9)))},
        RankingCase{"equal to the tenth does not enter", file_of(tens()), 10, tens(), 21,
                    std::nullopt},
        RankingCase{"equal to the first and above the second: second place", file_of(tens()), 100,
                    with({tens()[0], taro(100)}, tens(1, 9)), 11,
                    file_of(with({tens()[0], taro(100)}, tens(1, 9)))},
        RankingCase{"only above the tenth: tenth place", file_of(tens()), 11,
                    with(tens(0, 9), {taro(11)}), 19, file_of(with(tens(0, 9), {taro(11)}))},
        RankingCase{"twelve entries: the first ten are read and kept",
                    file_of(with(tens(), {{"K", 5, 1, "95/01/01"}, {"L", 1, 1, "95/01/01"}})), 45,
                    twelve_after(), 16, file_of(twelve_after())},
        RankingCase{"an unsorted file keeps its order; the game climbs past lower scores only",
                    file_of(unsorted()), 20, unsorted_after_20(), 15, file_of(unsorted_after_20())},
        RankingCase{"an overlong name and date keep their first 10 and 8 bytes",
                    "ABCDEFGHIJKLMNOP 500 7 1995/03/07XYZ\r\n" + file_of(nones(9)), 20,
                    with({{"ABCDEFGHIJ", 500, 7, "1995/03/"}, taro(20)}, nones(8)), 11,
                    file_of(with({{"ABCDEFGHIJ", 500, 7, "1995/03/"}, taro(20)}, nones(8)))},
        RankingCase{"words for numbers, numbers past 16 bits and missing fields",
                    "Big 70000 -70000 95/01/01\nHuge 32768 99999999999 x\nabc def\n", 0,
                    with({{"Big", 4464, -4464, "95/01/01"},
                          {"Huge", -32768, -6145, "x"},
                          {"abc", 0, 0, "--/--/--"},
                          {"def", 0, 0, "--/--/--"}},
                         nones(6)),
                    21, std::nullopt},
        RankingCase{"5000 blanks before the table are read through",
                    std::string(5000, ' ') + file_of(tens()), 95, tens_after_95(), 11,
                    file_of(tens_after_95())},
        RankingCase{"words of 500 bytes are cut and every entry after them is read",
                    file_of(long_words(false)), 95, long_words_after_95(), 11,
                    file_of(long_words_after_95())},
        RankingCase{"a name that looks like a format shows and stores as typed", std::nullopt, 7,
                    with({{"%s%n%x", 7, 3, TODAY}}, nones(9)), 10,
                    file_of(with({{"%s%n%x", 7, 3, TODAY}}, nones(9))), "%s%n%x"}),
    [](const testing::TestParamInfo<RankingCase>& param) {
      std::string name;
      for (const char* p = param.param.what; *p != '\0'; ++p) {
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
      }
      return name;
    });

}  // namespace

namespace {

TEST(RankingAnswer, EscQuitsAndEveryOtherKeyPlaysAgain) {
  struct KeyCase {
    const char* key;
    int answer;
  };
  for (const KeyCase& c :
       {KeyCase{"\\e", 0}, KeyCase{"\\s", 1}, KeyCase{"\\r", 1}, KeyCase{"q", 1}}) {
    ScratchDir dir;
    EXPECT_EQ(show(0, 1, "Taro", c.key).answer, c.answer) << "key " << c.key;
  }
}

TEST(RankingAnswer, BeepsOnlyWithSound) {
  for (const int sound_on : {1, 0}) {
    ScratchDir dir;
    const Screen screen = show(0, 1, "Taro", "\\s", sound_on);
    int beeps = 0;
    for (const std::string& tone : screen.run.tones) beeps += tone.ends_with(" beep");
    EXPECT_EQ(beeps, sound_on) << "sound_on " << sound_on;
  }
}

// What the console shows of the message for a ranking file that cannot be
// written, as UTF-8.
constexpr const char* CANNOT_WRITE = "KADRIX.SCR が開けません.";

TEST(RankingFile, AFailedWriteKeepsTheOldFileAndSaysSo) {
  // The disk takes no more than 100 bytes of a file: the new table does not
  // fit.
  ScratchDir dir;
  const std::string old = file_of(tens());
  put_file("KADRIX.SCR", old);
  testing::internal::CaptureStderr();
  Screen screen;
  {
    const FileSizeLimit full_disk(100);
    screen = show(55, 2);
  }
  const std::string terminal = testing::internal::GetCapturedStderr();
  EXPECT_NE(screen.console.find(CANNOT_WRITE), std::string::npos) << screen.console;
  // The player who started the game from a terminal reads it there too.
  EXPECT_NE(terminal.find(std::string(CANNOT_WRITE) + "\n"), std::string::npos) << terminal;
  EXPECT_EQ(file_bytes("KADRIX.SCR"), old);
  EXPECT_EQ(folder_names(), std::set<std::string>{"KADRIX.SCR"}) << "no half-written file left";
  // The screen goes on with the new table.
  EXPECT_EQ(console_line(screen.console, 15), table_row(6, {"Taro", 55, 2, TODAY}));
  EXPECT_EQ(screen.bar_left[5], COLOR_TALLY);
}

TEST(RankingFile, ARankingThatCannotBeReplacedLeavesNoTemporaryBehind) {
  // A directory stands where the file would be: it reads as no file, and the
  // new table cannot be renamed over it.
  ScratchDir dir;
  std::filesystem::create_directory("KADRIX.SCR");
  const Screen screen = show(5, 1);
  EXPECT_NE(screen.console.find(CANNOT_WRITE), std::string::npos);
  EXPECT_EQ(console_line(screen.console, 10), table_row(1, {"Taro", 5, 1, TODAY}));
  EXPECT_TRUE(std::filesystem::is_directory("KADRIX.SCR"));
  EXPECT_EQ(folder_names(), std::set<std::string>{"KADRIX.SCR"}) << "nothing else left behind";
}

TEST(RankingFile, DosAndUnixLineEndsAndATrailingCtrlZReadAlike) {
  const std::string dos = file_of(tens());
  std::string unix_text;
  for (const char c : dos) {
    if (c != '\r') unix_text += c;
  }
  const std::vector<Entry> all = with(with(tens(0, 1), {taro(95)}), tens(1, 9));
  // A Ctrl-Z after the first two lines ends the text there.
  const std::vector<Entry> two = with(with(tens(0, 1), {taro(95)}), with(tens(1, 2), nones(7)));
  struct DosCase {
    std::string text;
    std::vector<Entry> after;
  };
  for (const DosCase& c : {DosCase{dos, all}, DosCase{unix_text, all}, DosCase{dos + "\x1a", all},
                           DosCase{dos.substr(0, 60) + "\x1a" + dos, two}}) {
    ScratchDir dir;
    put_file("KADRIX.SCR", c.text);
    const Screen screen = show(95, 3);
    EXPECT_EQ(file_bytes("KADRIX.SCR"), file_of(c.after));
    EXPECT_EQ(console_line(screen.console, 11), table_row(2, taro(95)));
  }
}

TEST(RankingFile, MegabytesOfBinaryJunkWithoutLineEndsShowTenRowsAndStayUntouched) {
  ScratchDir dir;
  std::string junk;
  uint32_t state = 12345;
  for (int i = 0; i < 3 * 1024 * 1024; ++i) {
    state = state * 1103515245u + 12345u;
    char byte = static_cast<char>(state >> 24);
    if (byte == '\n' || byte == '\r') byte = 'x';
    junk += byte;
  }
  put_file("KADRIX.SCR", junk);
  const Screen screen = show(-32768, 1);
  for (int row = 10; row <= 19; ++row) {
    EXPECT_EQ(con_cell(24, row).code, ':') << "row " << row;
  }
  EXPECT_EQ(screen.prompt_row, 23);
  EXPECT_EQ(file_bytes("KADRIX.SCR"), junk);
}

}  // namespace
