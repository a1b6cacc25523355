// The game's texts in English on request: every console screen that shows
// Japanese shows English instead, in the same rows, from the same columns and
// within the cells the Japanese takes, and says nothing in Japanese; the
// machine's default is the Japanese the game was written in.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/game_state.h"
#include "platform/console.h"
#include "platform/machine.h"
#include "shell/kadrix_run.h"

namespace {

// One screen of the game with Japanese on it, and how to reach it.
struct TextScreen {
  const char* what;
  std::vector<std::string> args;
  std::string script;
  std::vector<std::pair<std::string, std::string>> files;  // made in the game's folder first
  bool on_terminal;  // its first row is a message to the standard error stream too
};

void PrintTo(const TextScreen& s, std::ostream* os) { *os << s.what; }

const TextScreen screens[] = {
    {"NamePrompt", {}, "", {}, false},
    {"Usage", {"/X"}, "", {}, false},
    {"SuspendDialog", {"TARO"}, "0 type x\n1000 down ESC\n", {}, false},
    {"NoSuspendData", {"/C"}, "", {}, true},
    // A folder where the ranking would be: the ranking cannot be written. The
    // saved game has one life, lost in the frame at once.
    {"CannotOpen",
     {"/C"},
     "0 type x\n0 down UP\n",
     {{"KADRIX.DAT", "TARO\r\n5\r\n1\r\n1\r\n"}, {"KADRIX.SCR/kept", "x"}},
     true},
};

// What the console shows: each row's cells, and its first and last cell in
// use (0 and -1 for a blank row).
struct Shown {
  std::vector<std::string> rows;  // UTF-8
  int first[CON_ROWS + 1] = {};
  int last[CON_ROWS + 1] = {};
  std::string terminal;  // what went to the standard error stream
};

Shown show(const TextScreen& s, Language language) {
  for (const auto& [path, bytes] : s.files) {
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (!folder.empty()) std::filesystem::create_directories(folder);
    std::ofstream(path, std::ios::binary) << bytes;
  }
  headless::Config config;
  config.language = language;
  testing::internal::CaptureStderr();
  start_kadrix(s.args, s.script, config);
  Shown shown;
  shown.terminal = testing::internal::GetCapturedStderr();
  shown.rows = console_rows();
  for (int row = 1; row <= CON_ROWS; ++row) {
    shown.first[row] = 0;
    shown.last[row] = -1;
    for (int column = 1; column <= CON_COLUMNS; ++column) {
      if (con_cell(column, row).code == 0x20) continue;
      if (shown.first[row] == 0) shown.first[row] = column;
      shown.last[row] = column;
    }
  }
  std::filesystem::remove_all("KADRIX.SCR");
  std::filesystem::remove_all("KADRIX.DAT");
  return shown;
}

// Characters only Japanese is written in: kana, kanji, the CJK punctuation
// and the ideographic blank, half-width kana.
bool has_japanese(const std::string& utf8) {
  for (size_t at = 0; at < utf8.size();) {
    const auto byte = static_cast<unsigned char>(utf8[at]);
    const int length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
    char32_t code = length == 1 ? byte : byte & (0x3F >> (length - 1));
    for (int k = 1; k < length && at + k < utf8.size(); ++k) {
      code = code << 6 | (static_cast<unsigned char>(utf8[at + k]) & 0x3F);
    }
    if ((code >= 0x3000 && code <= 0x30FF) || (code >= 0x4E00 && code <= 0x9FFF) ||
        (code >= 0xFF61 && code <= 0xFF9F)) {
      return true;
    }
    at += static_cast<size_t>(length);
  }
  return false;
}

class EnglishTexts : public InFreshDirectory, public ::testing::WithParamInterface<TextScreen> {};

TEST_P(EnglishTexts, StandWhereTheJapaneseDoAndTakeNoMoreCells) {
  const TextScreen& s = GetParam();
  const Shown japanese = show(s, Language::Japanese);
  const Shown english = show(s, Language::English);
  bool japanese_seen = false;
  bool changed = false;
  for (int row = 1; row <= CON_ROWS; ++row) {
    SCOPED_TRACE("row " + std::to_string(row) + ": \"" + japanese.rows[row - 1] + "\" / \"" +
                 english.rows[row - 1] + "\"");
    japanese_seen = japanese_seen || has_japanese(japanese.rows[row - 1]);
    changed = changed || japanese.rows[row - 1] != english.rows[row - 1];
    EXPECT_FALSE(has_japanese(english.rows[row - 1]));
    // The same rows in use, each starting in the same column...
    EXPECT_EQ(english.first[row], japanese.first[row]);
    // ...and ending no further right.
    EXPECT_LE(english.last[row], japanese.last[row]);
  }
  EXPECT_TRUE(japanese_seen) << "a screen with Japanese on it";
  EXPECT_TRUE(changed);
}

INSTANTIATE_TEST_SUITE_P(Screens, EnglishTexts, ::testing::ValuesIn(screens),
                         [](const auto& screen) { return std::string(screen.param.what); });

TEST_F(InFreshDirectory, TheEnglishMessagesReachTheTerminalAsTheConsoleShowsThem) {
  // The player at a terminal reads the file messages there too.
  for (const TextScreen& s : screens) {
    if (!s.on_terminal) continue;
    SCOPED_TRACE(s.what);
    const Shown japanese = show(s, Language::Japanese);
    const Shown english = show(s, Language::English);
    EXPECT_NE(english.terminal.find(english.rows[0] + "\n"), std::string::npos) << english.terminal;
    EXPECT_FALSE(has_japanese(english.terminal)) << english.terminal;
    EXPECT_TRUE(has_japanese(japanese.terminal)) << japanese.terminal;
  }
}

TEST_F(InFreshDirectory, TheEnglishRulerStillEndsAtTheTenthColumn) {
  // The name prompt's ruler shows where the ten bytes of a name end.
  for (const Language language : {Language::Japanese, Language::English}) {
    headless::Config config;
    config.language = language;
    start_kadrix({}, "", config);
    const std::string ruler = console_rows()[4];
    EXPECT_EQ(ruler.substr(0, 10), "0123456789") << ruler;
    EXPECT_EQ(ruler.substr(10, 3), "←") << ruler;
  }
}

TEST_F(InFreshDirectory, AnEnglishNameIsTakenAsAJapaneseOneIs) {
  // The prompt's words change, not what it does with the typed line.
  for (const Language language : {Language::Japanese, Language::English}) {
    headless::Config config;
    config.language = language;
    start_kadrix({}, "0 type Abcdefghijklmn\\r\n", config);
    EXPECT_EQ(std::string(game.player_name), "Abcdefghij");
  }
}

TEST_F(InFreshDirectory, TheMachineStartsInJapaneseAndAResetBringsItBack) {
  EXPECT_EQ(headless::Config{}.language, Language::Japanese);
  machine_set_language(Language::English);
  machine_reset();
  EXPECT_EQ(machine_language(), Language::Japanese);
}

}  // namespace
