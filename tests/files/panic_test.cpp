// The panic screen that SPACE brings up during play: the panic text (or a
// bare DOS prompt) on a blank screen until any key brings the game back.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "base/game_state.h"
#include "files/files.h"
#include "platform/console.h"
#include "platform/gfx.h"
#include "platform/keyboard.h"
#include "platform/sjis.h"
#include "shell/kadrix_run.h"
#include "support/game_fixture.h"
#include "support/scratch_dir.h"

namespace {

bool palette_is(bool blank) {
  for (int i = 1; i <= 15; ++i) {
    if (gfx_palette_colour(i) != (blank ? 0 : i)) return false;
  }
  return true;
}

struct Panic {
  bool returned = false;
  int64_t returned_at = -1;  // the virtual clock when the screen gave the game back
  headless::Result run;
  std::string console;  // as the screen left it, or as it stood when no key came
};

// Shows the panic screen over a field of play, SPACE held and typed at 0,
// then `script`.
Panic show_panic(const std::string& script) {
  Panic panic;
  panic.run = run_headless("0 down SPACE\n" + script, [&] {
    enter_game();
    set_solid_fill(COLOR_CLAIMED);
    gfx_fill_rect(100, 100, 200, 200);
    panic_screen();
    panic.returned = true;
    panic.returned_at = headless::now_ms();
  });
  panic.console = headless::console_text();
  return panic;
}

struct WaitingCase {
  const char* what;
  std::optional<std::string> file;  // PANIC.TXT; none for no file
  std::string shown;                // the console's text while it waits
  int column, row;                  // where the cursor stands
};

TEST(PanicScreen, ShowsTheTextAndWaitsWithTheCursorRightBehindIt) {
  const WaitingCase cases[] = {
      {"no panic text: a bare prompt", std::nullopt, "\nA:\\>\n", 5, 2},
      {"a DOS screen ending in a prompt without a line break",
       "Microsoft(R) MS-DOS  Version 5.00\r\n\r\nA:\\>",
       "Microsoft(R) MS-DOS  Version 5.00\n\nA:\\>\n", 5, 3},
      {"an empty file gives only the end byte", "", "\n", 1, 1},
      {"a Ctrl-Z ends the text",
       "C:\\>\x1a"
       "DIR\r\n",
       "C:\\>\n", 5, 1},
      {"Shift-JIS text and percent signs pass unchanged", utf8_to_sjis("%s%n%x ＡＢ日本\nC:\\>"),
       "%s%n%x ＡＢ日本\nC:\\>\n", 5, 2},
  };
  for (const WaitingCase& c : cases) {
    ScratchDir dir;
    if (c.file) put_file("PANIC.TXT", *c.file);
    const Panic panic = show_panic("");
    EXPECT_FALSE(panic.returned) << c.what << ": the screen waits for a key";
    EXPECT_EQ(panic.run.status, headless::STATUS_NO_KEY_LEFT) << c.what;
    std::string shown = panic.console;
    while (shown.size() > 1 && shown.ends_with("\n\n")) shown.pop_back();
    EXPECT_EQ(shown, c.shown) << c.what;
    EXPECT_EQ(con_cursor_column(), c.column) << c.what;
    EXPECT_EQ(con_cursor_row(), c.row) << c.what;
    EXPECT_TRUE(con_cursor_visible()) << c.what;
    if (c.file) {
      EXPECT_EQ(con_cell(c.column, c.row).code, 0xFF)
          << c.what << ": the end byte under the cursor";
    }
    EXPECT_TRUE(palette_is(true)) << c.what;
    EXPECT_EQ(gfx_get_pixel(150, 150), COLOR_CLAIMED) << "the field is hidden, not erased";
  }
}

TEST(PanicScreen, AnyKeyBringsTheGameBackAndIsUsedUp) {
  ScratchDir dir;
  put_file("PANIC.TXT", "A:\\>");
  const Panic panic = show_panic("100 type x\n200 type y\n");
  ASSERT_TRUE(panic.returned);
  // The SPACE that opened the screen was dropped: it waited for the x.
  EXPECT_EQ(panic.returned_at, 100);
  EXPECT_EQ(panic.console, std::string(25, '\n'));
  EXPECT_TRUE(palette_is(false));
  EXPECT_FALSE(con_cursor_visible());
  EXPECT_EQ(key_hit(), 0) << "the x is used up and the y not yet typed";
}

TEST(PanicScreen, StopHeldLeavesTheTextUpAndWaitsForNoKey) {
  ScratchDir dir;
  const Panic panic = show_panic("0 down STOP\n");
  ASSERT_TRUE(panic.returned);
  EXPECT_EQ(panic.returned_at, 0);
  EXPECT_EQ(console_line(panic.console, 2), "A:\\>");
  EXPECT_TRUE(palette_is(true));
  EXPECT_EQ(con_cursor_column(), 6) << "no step back";
  EXPECT_FALSE(con_cursor_visible());
  EXPECT_EQ(key_hit(), 1) << "no flush: the SPACE still waits";
}

TEST(PanicScreen, ADirectoryNamedLikeThePanicTextShowsThePrompt) {
  ScratchDir dir;
  std::filesystem::create_directory("PANIC.TXT");
  const Panic panic = show_panic("");
  EXPECT_EQ(console_line(panic.console, 2), "A:\\>");
  EXPECT_EQ(con_cursor_column(), 5);
}

TEST(PanicScreen, ALongPanicTextIsReadOnlyAsFarAsAScreenCanShow) {
  // A screen holds 25 rows of 80 cells, two bytes a cell at most, and a line
  // end a row: the copy stops after 4050 bytes. The lines 0000 to 0674 fill
  // them; after them come a megabyte of lines that are never shown.
  ScratchDir dir;
  std::string text;
  for (int line = 0; line < 200000; ++line) {
    char number[8];
    std::snprintf(number, sizeof number, "%04d\r\n", line < 675 ? line : 9999);
    text += number;
  }
  put_file("PANIC.TXT", text);
  const Panic panic = show_panic("");
  EXPECT_EQ(console_line(panic.console, 1), "0651");
  EXPECT_EQ(console_line(panic.console, 24), "0674");
  EXPECT_EQ(con_cell(1, 25).code, 0xFF) << "the end byte right after the last line shown";
  EXPECT_EQ(con_cursor_column(), 1);
  EXPECT_EQ(con_cursor_row(), 25);
}

// --- in a game ---------------------------------------------------------

TEST(PanicScreenInPlay, SpaceHeldThroughTheKeyBringsTheScreenBackAtTheNextFrame) {
  ScratchDir dir;
  headless::Config config;
  config.until_ms = 2000;
  // The y ends the first panic screen; SPACE is still down at the next frame.
  const headless::Result result =
      start_kadrix({"Bob"}, "0 type x\n100 down SPACE\n300 type y\n", config);
  EXPECT_EQ(result.status, headless::STATUS_NO_KEY_LEFT) << "the screen waits for a key again";
  // The y at 300 lets play go on for one frame of 50 ms, whose SPACE opens
  // the screen again.
  EXPECT_EQ(result.end_ms, 350);
  EXPECT_TRUE(palette_is(true));
  EXPECT_EQ(console_line(headless::console_text(), 2), "A:\\>");
  EXPECT_TRUE(con_cursor_visible());
}

}  // namespace
