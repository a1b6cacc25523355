// The program entry: the command line, the name prompt, the graphics
// start-up and the hand-over to the ranking or to the session.
#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "base/game_state.h"
#include "base/texts.h"
#include "files/files.h"
#include "platform/console.h"
#include "platform/gfx.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/sjis.h"
#include "round/checks.h"
#include "shell/shell.h"

namespace {

// Reads a number as the C library's atoi does: blanks skipped, a sign, the
// digits up to the first other character, 0 without digits. The value wraps
// like the 16-bit int it was read into.
int16_t read_number(const char* text) {
  while (std::isspace(static_cast<unsigned char>(*text))) ++text;
  bool negative = false;
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  uint16_t value = 0;
  while (*text >= '0' && *text <= '9') {
    value = static_cast<uint16_t>(value * 10u + static_cast<unsigned>(*text - '0'));
    ++text;
  }
  if (negative) value = static_cast<uint16_t>(0u - value);
  return static_cast<int16_t>(value);
}

// A name from the command line: the host hands it over in UTF-8, the game
// keeps Shift-JIS. Bytes that are not UTF-8 are kept as they came. At most
// 33 bytes are taken; the cut to ten comes after the prompt.
void take_name_argument(const char* argument) {
  const std::string_view given(argument);
  const std::string name = is_valid_utf8(given) ? utf8_to_sjis(given) : std::string(given);
  const size_t length = name.size() < PLAYER_NAME_SIZE - 1 ? name.size() : PLAYER_NAME_SIZE - 1;
  std::memcpy(game.player_name, name.data(), length);
  game.player_name[length] = '\0';
}

// Carries out one option; its letter is the character after the slash.
void take_option(const char* argument) {
  const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(argument[1])));
  switch (letter) {
    case 'C':
      read_suspend_file();
      break;
    case 'L':
      game.level = read_number(argument + 2);
      update_difficulty();
      break;
    case 'M':
      game.lcd_mode = 1;
      break;
    case 'Q':
      game.sound_on = 0;
      break;
    case 'R':
      // The blank makes the name differ from the default: no name is asked.
      game.ranking_only = 1;
      game.player_name[0] = ' ';
      break;
    case 'S': {
      // The sum wraps like the game's 16-bit numbers; a frame waits at least 1 ms.
      const int16_t wait = static_cast<int16_t>(game.frame_wait + read_number(argument + 2));
      game.frame_wait = wait < 1 ? int16_t{1} : wait;
      break;
    }
    default:
      print_usage();
  }
}

}  // namespace

// Runs the program: settings, name, graphics, then ranking or session.
int kadrix_main(int argc, char** argv) {
  // The state starts afresh on every start of the program, also when one
  // process starts the game many times.
  game_state_reset();
  // The checks' memory of the rounds played belongs to the run as well.
  if constexpr (CHECKS_BUILT) checks_reset();
  seed_random(static_cast<uint16_t>(clock_seconds() & 0xFFFF));
  con_clear();
  std::strcpy(game.player_name, DEFAULT_PLAYER_NAME);
  parse_arguments(argc, argv);
  if (std::strcmp(game.player_name, DEFAULT_PLAYER_NAME) == 0) ask_player_name();
  // Ten bytes, not characters: a double-byte character may lose its second half.
  if (std::strlen(game.player_name) > 10) game.player_name[10] = '\0';
  game.trail_wait = static_cast<int16_t>(game.frame_wait / 5);
  start_graphics();
  bios_work_byte() |= 0x20;
  set_up_text_and_measures();
  if (game.ranking_only == 1) {
    gfx_text_justify(GFX_CENTRE_TEXT, GFX_CENTRE_TEXT);
    show_ranking();
    gfx_close();
    con_clear();
    machine_exit(0);
  }
  run_session();
  return 0;
}

// The default font scaled 3 by 2, left and top, and the screen measured.
void set_up_text_and_measures() {
  gfx_text_scale(3, 1, 2, 1);
  game.screen_w = static_cast<int16_t>(gfx_max_x() + 1);
  game.center_x = static_cast<int16_t>(game.screen_w / 2);
  game.screen_h = static_cast<int16_t>(gfx_max_y() + 1);
  game.center_y = static_cast<int16_t>(game.screen_h / 2);
}

// Takes the arguments from the last to the first, so that of two arguments
// setting the same thing the one nearer the front wins.
void parse_arguments(int argc, char** argv) {
  for (int i = argc - 1; i >= 1; --i) {
    const char* argument = argv[i];
    if (argument[0] == '/' || argument[0] == '-') {
      take_option(argument);
    } else {
      take_name_argument(argument);
    }
  }
}

// Shows how to start the game and ends the program. The text also goes to
// the terminal, where the player who typed the command line reads it. The
// status is 0, like every end of the game but a graphics failure.
void print_usage() {
  con_set_echo(1);
  con_goto(22, 2);
  con_print(usage_heading_pattern().c_str(), banner_text().c_str());
  con_print("%s", usage_option_lines().c_str());
  con_print(usage_wait_pattern().c_str(), static_cast<int>(DEFAULT_FRAME_WAIT));
  con_print("%s", usage_resume_line().c_str());
  con_set_echo(0);
  machine_exit(0);
}

// Asks for the player's name below the banner; an empty answer keeps the
// default name.
void ask_player_name() {
  con_goto(22, 2);
  con_print(name_prompt_pattern().c_str(), banner_text().c_str());
  con_read_line(game.player_name, PLAYER_NAME_SIZE);
  if (game.player_name[0] == '\0') std::strcpy(game.player_name, DEFAULT_PLAYER_NAME);
  con_clear();
}

// Opens the graphics surface; a failure stops the program.
void start_graphics() {
  const int16_t code = gfx_open();
  if (code != 0) halt_on_graphics_error(code);
}

// Tells the player why there is no picture, waits for a key and ends with
// status 1. The two lines also reach the terminal.
void halt_on_graphics_error(int code) {
  con_set_echo(1);
  con_print(GRAPHICS_ERROR_PATTERN, gfx_error_text(code));
  con_print("%s", HALT_PROMPT);
  key_get();
  con_set_echo(0);
  machine_exit(1);
}
