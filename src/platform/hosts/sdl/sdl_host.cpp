// The desktop host: the program's start and end around the game, the
// display's bookkeeping, and the terminal.
//
// Started from the desktop menu (whose entry passes --menu, which the game
// never sees, nor --english, which shows its texts in English for the run,
// and --watch= with a recording opened from a file manager) the game works in
// the player's folder for it, where its settings live too: ~/.local/share/kadrix/
// on Linux ($XDG_DATA_HOME), so the ranking, the suspend file and PANIC.TXT are
// found in one known place.
// Started from a terminal it works in the current directory, as it always
// has.
//
// The window opens before the game starts, since the name prompt and the
// usage text come before the graphics. Where no window can be opened the
// game still runs on the terminal: what the console prints goes to standard
// output, typed lines come from standard input, and the graphics start-up
// reports the missing hardware.
#include "platform/hosts/sdl/sdl_host.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/host.h"
#include "platform/hosts/sdl/sdl_parts.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/recording/journal.h"
#include "platform/sjis.h"

namespace {

// gfx_error_text: "Graphics hardware not detected".
constexpr int NO_GRAPHICS_HARDWARE = -2;
constexpr const char* MENU_OPTION = "--menu";
// kadrix --day [URL]: the world ranking's game of the day (sdl_online.cpp).
constexpr const char* DAY_OPTION = "--day";
constexpr const char* ENGLISH_OPTION = "--english";
// `--watch FILE` (or `--watch=FILE`) plays a recording in the window
// instead of a game.
constexpr const char* WATCH_OPTION = "--watch";
constexpr size_t WATCH_LENGTH = 7;
constexpr int STATUS_BAD_RECORDING = 2;

// Where the games are recorded, beside the ranking and the suspend file.
constexpr const char* RECORDINGS_FOLDER = "KADRIX.REC";

bool graphics_failed = false;
bool stdin_ended = false;

// SDL falls back to drivers that draw nowhere when no real display answers
// (no X server, none reachable). A game in such a "window" would run
// unseen; those drivers count only when the player names one in
// SDL_VIDEODRIVER.
bool video_driver_shows_window() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr) return false;
  const std::string name = driver;
  if (name != "offscreen" && name != "dummy" && name != "evdev") return true;
  const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  return asked != nullptr && std::string(asked).find(name) != std::string::npos;
}

// Starts the video subsystem and the window: false where no window can be
// shown, with SDL's error saying why.
bool open_window() {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  if (!video_driver_shows_window()) {
    const char* current = SDL_GetCurrentVideoDriver();
    const std::string driver = current != nullptr ? current : "none";
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_SetError("no display to show a window on (only the \"%s\" video driver)", driver.c_str());
    return false;
  }
  return video_open();
}

// One byte from standard input, or -1 at its end.
int read_terminal_byte() {
  if (stdin_ended) return -1;
  const int byte = std::getc(stdin);
  if (byte == EOF) stdin_ended = true;
  return byte == EOF ? -1 : byte;
}

// Moves into the player's folder for the game, for a game started from the
// menu; where that cannot be, the player learns why and the game works
// where it stands.
void work_in_player_folder() {
  const std::string& folder = player_folder();
  if (folder.empty()) {
    std::fprintf(stderr, "KADRIX: no folder for the game's files; they stay in the current one\n");
  } else if (chdir(folder.c_str()) != 0) {
    std::fprintf(stderr, "KADRIX: cannot work in %s: %s; the files stay in the current folder\n",
                 folder.c_str(), std::strerror(errno));
  }
}

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
// In the sanitizer build: the system libraries SDL loads (X11, D-Bus, the
// audio back ends) keep allocations to the end of the program and are
// unloaded by SDL_Quit, so a leak report at exit names no code of the game.
// The game's own code is leak-checked by the unit tests.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }
#endif

int sdl_host_run(int argc, char** argv, int (*game_main)(int, char**)) {
  // Ctrl+C on the terminal stops the program as it always does, also while
  // it reads from the terminal.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  graphics_failed = false;
  stdin_ended = false;
  timing_log_open();
  // The game's own arguments, without the host's options.
  std::vector<char*> game_args;
  bool from_menu = false;
  bool english = false;
  const char* watch_path = nullptr;
  bool day = false;
  std::string day_url;
  for (int i = 0; i < argc; ++i) {
    if (i > 0 && std::strcmp(argv[i], MENU_OPTION) == 0) {
      from_menu = true;
    } else if (i > 0 && std::strcmp(argv[i], ENGLISH_OPTION) == 0) {
      english = true;
    } else if (i > 0 && std::strcmp(argv[i], DAY_OPTION) == 0) {
      // --day URL, or --day alone for the server of kadrix.ini.
      day = true;
      if (i + 1 < argc && std::strncmp(argv[i + 1], "http", 4) == 0) day_url = argv[++i];
    } else if (i > 0 && i + 1 < argc && std::strcmp(argv[i], WATCH_OPTION) == 0 &&
               watch_path == nullptr) {
      watch_path = argv[++i];
    } else if (i > 0 && std::strncmp(argv[i], WATCH_OPTION, WATCH_LENGTH) == 0 &&
               argv[i][WATCH_LENGTH] == '=' && watch_path == nullptr) {
      // The menu entry's `--watch=%f`: empty where no file was opened.
      if (argv[i][WATCH_LENGTH + 1] != '\0') watch_path = argv[i] + WATCH_LENGTH + 1;
    } else {
      game_args.push_back(argv[i]);
    }
  }
  game_args.push_back(nullptr);
  // A recording to watch is read first: one that cannot be read opens no window.
  if (watch_path != nullptr && !watch_load(watch_path)) {
    timing_log_close();
    return STATUS_BAD_RECORDING;
  }
  SDL_Init(0);
  settings_load();
  if (from_menu) work_in_player_folder();
  if (day && watch_path == nullptr && !online_start_day(day_url.empty() ? desktop_settings().online_server : day_url)) {
    SDL_Quit();
    timing_log_close();
    return 1;
  }
  english = english || desktop_settings().english;
  machine_set_language(english ? Language::English : Language::Japanese);
  const bool have_video = open_window();
  const std::string why_no_window = have_video ? "" : SDL_GetError();
  if (watch_path != nullptr && !have_video) {
    std::fprintf(stderr, "KADRIX: a recording is watched in a window, and there is none: %s\n",
                 why_no_window.c_str());
    SDL_Quit();
    timing_log_close();
    return STATUS_BAD_RECORDING;
  }
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0 || !audio_open()) {
    // The game goes on without a sound: the player is told why, once.
    host_terminal(2, std::string("KADRIX: cannot open the audio device (") + SDL_GetError() +
                         "); the game plays on silent\n");
  }
  audio_set_volume(desktop_settings().volume, desktop_settings().muted);
  if (have_video) {
    input_open();
  } else {
    // The terminal is the only screen there is; the player learns why.
    std::fprintf(stderr, "KADRIX: no window: %s\n", why_no_window.c_str());
    con_set_echo(1);
  }
  int status = 0;
  if (watch_path != nullptr) {
    status = watch_run(game_main);
  } else {
    // Every game is recorded beside the game's files, to be played again.
    journal_record_games(RECORDINGS_FOLDER, static_cast<int>(game_args.size()) - 1,
                         game_args.data());
    try {
      status = game_main(static_cast<int>(game_args.size()) - 1, game_args.data());
    } catch (const SdlExit& exit) {
      status = exit.status;
    }
  }
  // The game ended itself through the machine, or the window was closed.
  journal_end("closed");
  if (!watching()) online_send_kept();
  screenshot_close();
  gamepad_close();
  audio_close();
  video_close();
  SDL_Quit();
  timing_log_close();
  std::fflush(stdout);
  return status;
}

void host_exit(int status) { throw SdlExit{status}; }

int host_open_display() {
  if (video_is_open()) return 0;
  graphics_failed = true;
  return NO_GRAPHICS_HARDWARE;
}

void host_terminal(int stream, std::string_view utf8) {
  std::FILE* out = stream == 2 ? stderr : stdout;
  std::fwrite(utf8.data(), 1, utf8.size(), out);
  std::fflush(out);
}

// The files are on the disk already: only a ranked game may be sent on.
// A recording watched writes only into its scratch folder: nothing of it is
// the player's to send.
void host_file_written(const char* name) {
  if (!watching()) online_file_written(name);
}

void terminal_wait_key() {
  if (graphics_failed) {
    // "Press any key to halt:" waits only for a player at a terminal.
    const int byte = isatty(STDIN_FILENO) ? read_terminal_byte() : -1;
    const char typed =
        byte < 0 || byte == '\n' ? static_cast<char>(CHAR_RETURN) : static_cast<char>(byte);
    key_text_room(std::string_view(&typed, 1));
    return;
  }
  std::string line;
  int byte = read_terminal_byte();
  while (byte >= 0 && byte != '\n') {
    if (byte != '\r') line.push_back(static_cast<char>(byte));
    byte = read_terminal_byte();
  }
  line = is_valid_utf8(line) ? utf8_to_sjis(line) : line;
  line.push_back(static_cast<char>(CHAR_RETURN));
  key_text_room(line);
}
