/*
 * Checks the text console: bytes go in through the print and write calls, and the tests read back
 * the cells, the cursor and what reached the terminal. Each cell has a code, a colour and a part
 * that tells the halves of a double-width character apart. The console remembers a lead byte or an
 * unfinished escape sequence between calls, so the fixture resets the machine before and after
 * each test. Tests that need typed keys or recorded tones do their work inside run_headless.
 */
#include "platform/console.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/keyboard.h"
#include "platform/machine.h"
#include "support/game_fixture.h"

namespace {

class Console : public ::testing::Test {
 protected:
  void SetUp() override { machine_reset(); }
  void TearDown() override { machine_reset(); }
};

// The codes of one row as text: single bytes as themselves, a double-width
// character once (at its left half).
std::string row_bytes(int row) {
  std::string out;
  for (int c = 1; c <= CON_COLUMNS; ++c) {
    const ConCell& cell = con_cell(c, row);
    // Both halves of a wide character carry the full code, so without this skip it would appear
    // twice.
    if (cell.part == 2) continue;
    // A double-byte code is stored with its first byte on top: 0x96BC comes out as "\x96\xBC".
    if (cell.code > 0xFF) out += static_cast<char>(cell.code >> 8);
    out += static_cast<char>(cell.code & 0xFF);
  }
  // On a blank row the search returns npos, and npos + 1 is 0, so the whole string is erased and
  // the result is empty.
  out.erase(out.find_last_not_of(' ') + 1);
  return out;
}

// Passes the bytes with their length and no formatting, so a percent sign or half a character goes
// in as it is.
void write(const std::string& bytes) { con_write(bytes.data(), bytes.size()); }

TEST_F(Console, PowerOnIsBlankWhiteWithTheCursorHomeAndShown) {
  for (int r = 1; r <= CON_ROWS; ++r) {
    for (int c = 1; c <= CON_COLUMNS; ++c) {
      ASSERT_EQ(con_cell(c, r).code, 0x20);
      ASSERT_EQ(con_cell(c, r).colour, 7);
    }
  }
  EXPECT_EQ(con_cursor_column(), 1);
  EXPECT_EQ(con_cursor_row(), 1);
  EXPECT_TRUE(con_cursor_visible());
}

TEST_F(Console, PrintStartsAtTheCursorAndLineBreaksGoToColumnOne) {
  con_goto(22, 2);
  // A line feed alone both moves down and returns to column 1: the x lands there and leaves the
  // cursor on column 2.
  con_print("%s %d\n%s", "Out of Lank", 42, "x");
  EXPECT_EQ(row_bytes(2), std::string(21, ' ') + "Out of Lank 42");
  EXPECT_EQ(row_bytes(3), "x");
  EXPECT_EQ(con_cursor_column(), 2);
  EXPECT_EQ(con_cursor_row(), 3);
}

TEST_F(Console, ClearBlanksEveryCellAndHomesTheCursor) {
  con_goto(5, 5);
  con_print("text");
  con_clear();
  EXPECT_EQ(row_bytes(5), "");
  EXPECT_EQ(con_cursor_column(), 1);
  EXPECT_EQ(con_cursor_row(), 1);
}

TEST_F(Console, GotoOutsideTheScreenIsIgnored) {
  con_goto(10, 12);
  // In most pairs only one coordinate is out of range. The call must still change neither, and
  // must not clamp to the edge.
  const int outside[][2] = {{0, 1}, {1, 0}, {81, 1}, {1, 26}, {-3, 5}, {80, 26}};
  for (const auto& xy : outside) {
    con_goto(xy[0], xy[1]);
    EXPECT_EQ(con_cursor_column(), 10) << xy[0] << "," << xy[1];
    EXPECT_EQ(con_cursor_row(), 12) << xy[0] << "," << xy[1];
  }
  con_goto(80, 25);
  EXPECT_EQ(con_cursor_column(), 80);
  EXPECT_EQ(con_cursor_row(), 25);
}

TEST_F(Console, TheFormattedTextIsNeverTakenAsAFormatAgain) {
  // The argument itself looks like a format. A second formatting pass would look for values that
  // were never passed.
  con_print("%s", "100%s %d");
  EXPECT_EQ(row_bytes(1), "100%s %d");
}

TEST_F(Console, LongFormattedTextIsPrintedWhole) {
  const std::string long_text(1500, 'a');
  con_print("%s!", long_text.c_str());
  // 1501 characters: 18 full rows and 61 on the 19th.
  EXPECT_EQ(row_bytes(19), std::string(60, 'a') + "!");
}

struct WidthCase {
  const char* what;
  std::string bytes;
  int columns;  // how far the cursor moves
  // 0 is a character in a single column, 1 the left half of a wide one; the right half is 2.
  uint8_t first_part;
};

TEST_F(Console, CharacterWidthsFollowTheLeadByte) {
  const WidthCase cases[] = {
      {"ASCII", "A", 1, 0},
      {"half-width katakana", "\xB1", 1, 0},
      {"full-width kanji", "\x96\xBC", 2, 1},
      {"full-width space", "\x81\x40", 2, 1},
      {"lead 0xE0 block", "\xE0\x40", 2, 1},
      {"lead 0x85: half-width graphic", "\x85\x40", 1, 0},
      {"lead 0x85 high", "\x85\xFC", 1, 0},
      {"lead 0x86 below 0x9F", "\x86\x9E", 1, 0},
      {"lead 0x86 from 0x9F: the ruled-line piece", "\x86\xA2", 2, 1},
      {"lead 0x86 at 0x9F", "\x86\x9F", 2, 1},
      {"end-of-file byte", "\xFF", 1, 0},
      {"unused 0x80", "\x80", 1, 0},
  };
  for (const WidthCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears what the case before left, because a one-column case expects the cell to its right to
    // be blank.
    con_clear();
    con_goto(10, 3);
    write(c.bytes);
    EXPECT_EQ(con_cursor_column(), 10 + c.columns);
    EXPECT_EQ(con_cell(10, 3).part, c.first_part);
    // The casts matter where char is signed: 0x96 would otherwise become negative and spoil the
    // combined code. Two bytes do not imply two columns: "\x85\x40" has a 16-bit code in one cell.
    const uint16_t code = c.bytes.size() == 2
                              ? static_cast<uint16_t>(static_cast<unsigned char>(c.bytes[0]) << 8 |
                                                      static_cast<unsigned char>(c.bytes[1]))
                              : static_cast<unsigned char>(c.bytes[0]);
    EXPECT_EQ(con_cell(10, 3).code, code);
    if (c.columns == 2) {
      EXPECT_EQ(con_cell(11, 3).part, 2);
      EXPECT_EQ(con_cell(11, 3).code, code);
    } else {
      EXPECT_EQ(con_cell(11, 3).code, 0x20);
    }
  }
}

TEST_F(Console, TwentyRuledLinePiecesCoverColumnsTwentyToFiftyNine) {
  con_goto(20, 20);
  std::string rule;
  for (int i = 0; i < 20; ++i) rule += "\x86\xA2";
  con_print("%s", rule.c_str());
  for (int c = 20; c <= 59; ++c) EXPECT_EQ(con_cell(c, 20).code, 0x86A2) << c;
  EXPECT_EQ(con_cell(60, 20).code, 0x20);
  EXPECT_EQ(con_cursor_column(), 60);
}

TEST_F(Console, ACharacterSplitOverCallsIsPutTogether) {
  write("\x96");
  EXPECT_EQ(con_cell(1, 1).code, 0x20);  // nothing shown for half a character
  // The literal is split because A is a hex digit and would otherwise be read as part of the
  // escape before it.
  write(
      "\xBC"
      "A");
  EXPECT_EQ(con_cell(1, 1).code, 0x96BC);
  EXPECT_EQ(con_cell(3, 1).code, 'A');
}

TEST_F(Console, ALeadByteWithoutASecondByteStandsAlone) {
  // A line feed cannot be a second byte. The waiting 0x96 is therefore put down as a character of
  // its own, and the line feed still takes effect, which brings the B to row 2.
  write(
      "\x96\n"
      "B");
  EXPECT_EQ(con_cell(1, 1).code, 0x96);
  EXPECT_EQ(con_cell(1, 1).part, 0);
  EXPECT_EQ(con_cell(1, 2).code, 'B');
}

TEST_F(Console, OverwritingHalfOfAWideCharacterBlanksTheOtherHalf) {
  // The two characters fill columns 1-2 and 3-4. Writing to column 2 or 4 hits a right half, and
  // the left half in column 1 or 3 must not be left behind alone.
  write("\x96\xBC\x96\xBC");
  con_goto(2, 1);
  write("x");  // the right half of the first one
  EXPECT_EQ(con_cell(1, 1).code, 0x20);
  EXPECT_EQ(con_cell(2, 1).code, 'x');
  EXPECT_EQ(con_cell(3, 1).part, 1);
  con_goto(4, 1);
  write("\x82\xA0");  // straddles the right half of the second and a blank
  EXPECT_EQ(con_cell(3, 1).code, 0x20);
  EXPECT_EQ(con_cell(4, 1).code, 0x82A0);
  EXPECT_EQ(con_cell(4, 1).part, 1);
  EXPECT_EQ(con_cell(5, 1).part, 2);
}

TEST_F(Console, TextWrapsAtColumnEightyAndAWideCharacterMovesWhole) {
  con_goto(79, 1);
  write("ab");
  EXPECT_EQ(con_cell(79, 1).code, 'a');
  EXPECT_EQ(con_cell(80, 1).code, 'b');
  // The cursor moves to the next row as soon as column 80 is filled, not when the next character
  // arrives.
  EXPECT_EQ(con_cursor_column(), 1);
  EXPECT_EQ(con_cursor_row(), 2);
  con_goto(80, 3);
  write("\x96\xBC");
  // A wide character needs two columns and finds only one, so column 80 stays blank and the whole
  // character goes to the next row.
  EXPECT_EQ(con_cell(80, 3).code, 0x20);
  EXPECT_EQ(con_cell(1, 4).code, 0x96BC);
  EXPECT_EQ(con_cell(2, 4).part, 2);
  EXPECT_EQ(con_cursor_column(), 3);
}

TEST_F(Console, BelowTheLastRowTheScreenScrollsUp) {
  con_goto(1, 1);
  write("top");
  con_goto(1, 2);
  write("second");
  con_goto(1, 25);
  // The line feed on row 25 moves every row up by one: "top" is lost, "second" becomes row 1, and
  // the cursor stays on row 25.
  write("bottom\nnew");
  EXPECT_EQ(row_bytes(1), "second");
  EXPECT_EQ(row_bytes(24), "bottom");
  EXPECT_EQ(row_bytes(25), "new");
  EXPECT_EQ(con_cursor_row(), 25);
}

TEST_F(Console, CarriageReturnGoesBackToColumnOne) {
  // Only the cursor moves, so the rest of the old text stays.
  write("abc\rX");
  EXPECT_EQ(row_bytes(1), "Xbc");
}

TEST_F(Console, EscapeSequencesSetCursorColourAndPosition) {
  con_print("\x1b[>5h");
  EXPECT_FALSE(con_cursor_visible());
  con_print("\x1b[>5l");
  EXPECT_TRUE(con_cursor_visible());
  // Code 30 + n selects colour n, here 2, and code 0 goes back to white.
  con_print("\x1b[32mG\x1b[0mW");
  EXPECT_EQ(con_cell(1, 1).colour, 2);
  EXPECT_EQ(con_cell(2, 1).colour, 7);
  // After the W the cursor is on column 3. One step left puts it back on the W, which the
  // exclamation mark replaces.
  con_print("\x1b[1D!");
  EXPECT_EQ(row_bytes(1), "G!");
  con_goto(1, 2);
  con_print("\x1b[1D\x1b[1Dq");  // never past column 1
  EXPECT_EQ(row_bytes(2), "q");
  // The q is still there afterwards, so even the screen-clearing sequence has no effect here.
  con_print("\x1b[2J\x1b[7m\x1b[>1hz");  // sequences the game does not use are swallowed
  EXPECT_EQ(row_bytes(2), "qz");
  EXPECT_TRUE(con_cursor_visible());
  EXPECT_EQ(con_cell(2, 2).colour, 7);
}

TEST_F(Console, EscapeSequencesSplitByteByByteStillAct) {
  // The panic screen and the dialog texts may reach the console a byte at a time.
  const std::string text = "\x1b[32mA\x1b[>5h\x1b[1DB\x1b[0mC";
  // Gives the same result as the text in one piece, so the state of a sequence must survive from
  // one call to the next. The step left puts the B over the A, still in colour 2.
  for (char byte : text) con_write(&byte, 1);
  EXPECT_EQ(row_bytes(1), "BC");
  EXPECT_EQ(con_cell(1, 1).colour, 2);
  EXPECT_EQ(con_cell(2, 1).colour, 7);
  EXPECT_FALSE(con_cursor_visible());
}

TEST_F(Console, TextColourPaintsColourPrintsOnly) {
  // Pairs of the colour asked for and the colour stored: only the low three bits count, so 10
  // becomes 2 and 8 becomes 0. Text from con_print stays white whatever was set.
  const int colours[][2] = {{0, 0}, {2, 2}, {4, 4}, {7, 7}, {10, 2}, {15, 7}, {8, 0}};
  for (const auto& c : colours) {
    con_clear();
    con_text_colour(c[0]);
    con_print_colour("R");
    con_print("p");
    EXPECT_EQ(con_cell(1, 1).colour, c[1]) << c[0];
    EXPECT_EQ(con_cell(2, 1).colour, 7) << c[0];
  }
}

TEST_F(Console, ResetForgetsAHalfCharacterAndAnOpenSequence) {
  write("\x1b[32");
  write("\x96");
  con_set_cursor_visible(false);
  con_reset();
  // If the open sequence had survived the reset, this m would complete it and print nothing.
  write("m");
  EXPECT_EQ(row_bytes(1), "m");
  EXPECT_EQ(con_cell(1, 1).colour, 7);
  EXPECT_TRUE(con_cursor_visible());
}

TEST_F(Console, AFileCopiedByteByByteLeavesTheCursorOnItsEndOfFileByte) {
  // The panic screen copies its file a byte at a time, then one 0xFF, then
  // steps back onto it.
  const std::string file = "\x8c\xbb\x8d\xdd\n\nA:\\>";
  for (char byte : file) con_write(&byte, 1);
  const char end_of_file = '\xFF';
  con_write(&end_of_file, 1);
  con_print("\x1b[1D\x1b[>5l");
  EXPECT_EQ(row_bytes(1), "\x8c\xbb\x8d\xdd");
  // The third line takes columns 1 to 4, so the 0xFF lands on column 5 and moves the cursor to 6.
  // The single step left then brings it back onto that cell.
  EXPECT_EQ(con_cell(5, 3).code, 0xFF);
  EXPECT_EQ(con_cursor_column(), 5);
  EXPECT_EQ(con_cursor_row(), 3);
  EXPECT_TRUE(con_cursor_visible());
}

TEST_F(Console, BelBeepsAndPrintsNothing) {
  const headless::Result result = run_headless("", [] {
    con_print("a\ab");
    // A BEL that only appears through formatting must beep as well, so the formatted result is
    // scanned and not just the format string.
    con_print("%c", 7);
    EXPECT_EQ(row_bytes(1), "ab");
    EXPECT_EQ(con_cursor_column(), 3);
  });
  // Stops the test if the count is wrong, since the next lines index into the list.
  ASSERT_EQ(result.tones.size(), 2u);
  EXPECT_EQ(result.tones[0], "0 beep");
  EXPECT_EQ(result.tones[1], "0 beep");
}

TEST_F(Console, EchoHandsPrintedTextToTheTerminalAsUtf8) {
  testing::internal::CaptureStdout();
  con_print("quiet\n");
  con_set_echo(1);
  con_print("\x81\xa1 %s\n", "KADRIX");
  con_set_echo(0);
  con_print("quiet again\n");
  // Only the text printed while echo was on arrives, converted from the console's Shift-JIS to
  // UTF-8. The screen receives its text either way.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "■ KADRIX\n");
  EXPECT_EQ(row_bytes(2), "\x81\xa1 KADRIX");
}

TEST_F(Console, ErrorsGoToTheConsoleAndTheTerminalsErrorStream) {
  testing::internal::CaptureStderr();
  // The message is Shift-JIS, as the console expects, and comes out as UTF-8 on the error stream
  // without echo being switched on.
  con_print_error("%s \x82\xaa\x8a\x4a\x82\xaf\x82\xdc\x82\xb9\x82\xf1.\n", "KADRIX.SCR");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "KADRIX.SCR が開けません.\n");
  EXPECT_EQ(row_bytes(1), "KADRIX.SCR \x82\xaa\x8a\x4a\x82\xaf\x82\xdc\x82\xb9\x82\xf1.");
  EXPECT_EQ(con_cursor_row(), 2);
}

struct LineCase {
  const char* what;
  const char* typed;  // script text of a "type" event
  // Includes the closing zero, so a capacity of 4 keeps three bytes and a capacity of 1 keeps
  // none.
  int capacity;
  std::string stored;
  std::string shown;  // row 6 afterwards
};

TEST_F(Console, ReadLineStoresEchoesAndEditsTheTypedLine) {
  // The tight cases use capacity 4. "ab" leaves room for one more byte, so a double-byte character
  // is dropped whole rather than cut. In "abcd" the d never got in, so two backspaces remove c and
  // b, and "xy" then gives "axy".
  const LineCase cases[] = {
      {"a plain name", "Taro\\r", 34, "Taro", "Taro"},
      {"a line feed also ends it", "Taro\\nrest", 34, "Taro", "Taro"},
      {"an empty line", "\\r", 34, "", ""},
      {"full-width characters", "名前\\r", 34, "\x96\xBC\x91\x4F", "\x96\xBC\x91\x4F"},
      {"backspace takes the last letter", "Tarx\\x08o\\r", 34, "Taro", "Taro"},
      {"backspace takes a whole double-byte character", "a名\\x08b\\r", 34, "ab", "ab"},
      {"backspace on an empty line does nothing", "\\x08\\x08ok\\r", 34, "ok", "ok"},
      {"control bytes are ignored", "a\\eb\\x09c\\x01\\r", 34, "abc", "abc"},
      {"bytes beyond the capacity are dropped unechoed", "abcdefg\\r", 4, "abc", "abc"},
      {"a character whose second byte would not fit is dropped whole", "ab名\\r", 4, "ab", "ab"},
      {"room freed by backspace is used again", "abcd\\x08\\x08xy\\r", 4, "axy", "axy"},
      {"a lead byte cut off by RETURN still ends the line", "ab\\x96\\r", 34, "ab", "ab"},
      {"capacity one stores nothing", "abc\\r", 1, "", ""},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::string stored;
    run_headless(std::string("0 type ") + c.typed + "\n", [&] {
      con_goto(1, 6);
      char buffer[40];
      // The filler exposes a missing closing zero: the stored text would then run on into Zs.
      // strnlen below keeps that read inside the buffer.
      std::memset(buffer, 'Z', sizeof buffer);
      con_read_line(buffer, c.capacity);
      stored.assign(buffer, strnlen(buffer, sizeof buffer));
      EXPECT_EQ(row_bytes(6), c.shown);
      // RETURN ends the line on the screen too, even when nothing was typed, so the next output
      // starts on a fresh row.
      EXPECT_EQ(con_cursor_column(), 1);
      EXPECT_EQ(con_cursor_row(), 7);
    });
    EXPECT_EQ(stored, c.stored);
  }
}

TEST_F(Console, ReadLineKeepsThirtyThreeBytesOfALongName) {
  std::string stored;
  run_headless("0 type " + std::string(40, 'n') + "\\r\n", [&] {
    // Room for 33 bytes and the closing zero. The last 7 of the 40 typed letters are neither
    // stored nor shown.
    char name[34];
    con_read_line(name, sizeof name);
    stored = name;
    EXPECT_EQ(row_bytes(1), std::string(33, 'n'));
  });
  EXPECT_EQ(stored, std::string(33, 'n'));
}

TEST_F(Console, ReadLineBackspaceAcrossARowEndReturnsToTheRowAbove) {
  // a and b fill columns 79 and 80, and c wraps to row 4. Three backspaces take them back across
  // the row end, the fourth finds an empty line and does nothing, and the z lands where the a was.
  run_headless("0 type abc\\x08\\x08\\x08\\x08z\\r\n", [&] {
    con_goto(79, 3);
    char buffer[10];
    con_read_line(buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "z");
    EXPECT_EQ(con_cell(79, 3).code, 'z');
    EXPECT_EQ(con_cell(80, 3).code, 0x20);
    EXPECT_EQ(con_cell(1, 4).code, 0x20);
  });
}

}  // namespace
