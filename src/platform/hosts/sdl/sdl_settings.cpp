// The desktop's own settings: kadrix.ini in the player's folder for the game
// (SDL's preference path, ~/.local/share/kadrix/ on Linux). The host reads
// it once at the start and writes it whenever the player changes a setting
// with a window key; the game's own options still come only from its
// command line.
//
// The file is a few "key = value" lines under [game], [window], [sound],
// [keys], [gamepad] and [online]; "#" starts a comment. A line that cannot be
// used is named on the terminal and its setting keeps the default, the rest
// of the file still counts; a missing file gives the defaults without a word.
// The file is written whole,
// through a temporary file that is renamed over it, so an interrupted write
// never leaves half a file.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/file.h"
#include "platform/host.h"
#include "platform/hosts/sdl/sdl_parts.h"
#include "platform/key_names.h"
#include "platform/keyboard.h"

namespace {

constexpr int MOST_SCALE = 32;
constexpr const char* PAD_BUTTON_NAMES =
    "a b x y back start guide leftshoulder rightshoulder leftstick rightstick dpup dpdown "
    "dpleft dpright";
constexpr size_t MOST_LINE_BYTES = 1024;

// Every key the game senses (GAME_KEYS). Out of the box each has the
// physical keys of the keyboard's layout (sdl_input.cpp): Escape, Space,
// Return and Keypad Enter, the arrows, the keypad's 8 4 6 2, both Shifts,
// Pause and F12.

// The keys the window keeps for itself, whatever the file says.
constexpr std::array<SDL_Scancode, 6> WINDOW_KEYS{{SDL_SCANCODE_F7, SDL_SCANCODE_F8,
                                                   SDL_SCANCODE_F9, SDL_SCANCODE_F10,
                                                   SDL_SCANCODE_F11, SDL_SCANCODE_PRINTSCREEN}};

// The gamepad's buttons of the game keys, out of the box.
struct PadButton {
  SDL_GameControllerButton button;
  int code;
};
constexpr std::array<PadButton, 9> PAD_BUTTONS{{
    {SDL_CONTROLLER_BUTTON_DPAD_UP, KEY_UP},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, KEY_DOWN},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, KEY_LEFT},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, KEY_RIGHT},
    {SDL_CONTROLLER_BUTTON_A, KEY_RETURN},
    {SDL_CONTROLLER_BUTTON_B, KEY_ESC},
    {SDL_CONTROLLER_BUTTON_X, KEY_SHIFT},
    {SDL_CONTROLLER_BUTTON_Y, KEY_SPACE},
    {SDL_CONTROLLER_BUTTON_BACK, KEY_STOP},
}};

DesktopSettings current;
// What the file makes of every physical key: a PC-98 key code, -1 for a
// key taken from its game key, or KEY_AS_LAID_OUT.
std::array<int16_t, SDL_NUM_SCANCODES> binding{};
bool bindings_active = false;
// The game keys the file names: only they are written back.
std::array<bool, GAME_KEYS.size()> named_in_file{};
// The PC-98 key of every gamepad button, or -1; and the game keys the
// file names in [gamepad].
std::array<int16_t, SDL_CONTROLLER_BUTTON_MAX> pad_binding{};
std::array<bool, GAME_KEYS.size()> pad_named_in_file{};
std::string folder;
std::string file_path;
bool write_failed_said = false;

// One binding line of the file: the physical key for a game key.
struct BindingLine {
  int game_key;
  SDL_Scancode scancode;
  int line;
};

// One line of [gamepad]: a button for a game key.
struct PadLine {
  int game_key;
  SDL_GameControllerButton button;
  int line;
};

std::string_view trim(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

bool same_letters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// Text of the file as the terminal may show it: control bytes and bytes
// outside ASCII (the file holds no other) become "?".
std::string shown(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c < 0x20 || c >= 0x7F) c = '?';
  }
  return out;
}

// What is wrong with the file's lines, kept until the whole file has been
// read and its bindings built (a binding's fault shows only then), and then
// said in the order of the lines.
std::vector<std::pair<int, std::string>> complaints;

// Notes what is wrong with a line of the file, for one line on the terminal.
void complain(int line, const std::string& what) {
  complaints.emplace_back(
      line, "KADRIX: " + file_path + " line " + std::to_string(line) + ": " + what + "\n");
}

// Says the faults noted so far, line by line.
void say_complaints() {
  std::stable_sort(complaints.begin(), complaints.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& complaint : complaints) host_terminal(2, complaint.second);
  complaints.clear();
}

bool read_yes_no(std::string_view value, bool* out) {
  for (const char* yes : {"yes", "on", "true", "1"}) {
    if (same_letters(value, yes)) {
      *out = true;
      return true;
    }
  }
  for (const char* no : {"no", "off", "false", "0"}) {
    if (same_letters(value, no)) {
      *out = false;
      return true;
    }
  }
  return false;
}

bool read_number(std::string_view value, int lowest, int highest, int* out) {
  if (value.empty() || value.size() > 3) return false;
  int number = 0;
  for (const char c : value) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + (c - '0');
  }
  if (number < lowest || number > highest) return false;
  *out = number;
  return true;
}

const char* stick_name(PadStick stick) {
  return stick == PadStick::Left ? "left" : stick == PadStick::Right ? "right" : "off";
}

// Takes one "key = value" of [game], [window], [sound] or [gamepad]; false when the key is
// unknown or the value does not suit it, with the reason in `why`.
bool take_setting(std::string_view section, std::string_view key, std::string_view value,
                  std::string* why) {
  DesktopSettings& s = current;
  auto is = [&](const char* in_section, const char* name) {
    return section == in_section && same_letters(key, name);
  };
  if (is("game", "language")) {
    *why = "the language is ja (the game's Japanese) or en (English)";
    if (!same_letters(value, "ja") && !same_letters(value, "en")) return false;
    s.english = same_letters(value, "en");
    return true;
  }
  if (is("window", "scale")) {
    *why = "the scale is a whole number from 1 to " + std::to_string(MOST_SCALE);
    return read_number(value, 1, MOST_SCALE, &s.window_scale);
  }
  if (is("window", "fullscreen")) {
    *why = "fullscreen is yes or no";
    return read_yes_no(value, &s.full_screen);
  }
  if (is("window", "aspect")) {
    *why = "the aspect is 16:10 (square pixels) or 4:3";
    if (value != "16:10" && value != "4:3") return false;
    s.four_by_three = value == "4:3";
    return true;
  }
  if (is("window", "scaling")) {
    *why = "the scaling is sharp or whole";
    if (!same_letters(value, "sharp") && !same_letters(value, "whole")) return false;
    s.whole_multiples = same_letters(value, "whole");
    return true;
  }
  if (is("sound", "volume")) {
    *why = "the volume is a whole number from 0 to " + std::to_string(VOLUME_STEPS);
    return read_number(value, 0, VOLUME_STEPS, &s.volume);
  }
  if (is("sound", "mute")) {
    *why = "mute is yes or no";
    return read_yes_no(value, &s.muted);
  }
  if (is("gamepad", "stick")) {
    *why = "the stick is left, right or off";
    for (const PadStick stick : {PadStick::Left, PadStick::Right, PadStick::Off}) {
      if (same_letters(value, stick_name(stick))) {
        s.stick = stick;
        return true;
      }
    }
    return false;
  }
  if (is("online", "server")) {
    *why = "the server is an address beginning with http:// or https://, or nothing";
    if (!value.empty() && value.substr(0, 7) != "http://" && value.substr(0, 8) != "https://") {
      return false;
    }
    s.online_server = std::string(value);
    return true;
  }
  *why = "no setting \"" + shown(key) + "\" in [" + std::string(section) + "]";
  return false;
}

int game_key_named(std::string_view name) {
  for (size_t i = 0; i < GAME_KEYS.size(); ++i) {
    if (same_letters(name, GAME_KEYS[i].name)) return static_cast<int>(i);
  }
  return -1;
}

bool is_window_key(SDL_Scancode scancode) {
  for (const SDL_Scancode window_key : WINDOW_KEYS) {
    if (scancode == window_key) return true;
  }
  return false;
}

// The game key (index into GAME_KEYS) of a PC-98 key code, or -1.
int game_key_of_code(int code) {
  for (size_t k = 0; k < GAME_KEYS.size(); ++k) {
    if (GAME_KEYS[k].code == code) return static_cast<int>(k);
  }
  return -1;
}

// The game key a physical key serves now, or -1.
int game_key_of(SDL_Scancode scancode) { return game_key_of_code(input_key_code(scancode)); }

// The bindings from the file's lines: a game key named in the file has the
// keys the file gives it and loses those of the layout; the others keep
// theirs. A physical key serves one game key only: a line that gives it to
// a second one is named and left out. A game key left with no key at all
// gets its layout's keys back.
void build_bindings(const std::vector<BindingLine>& lines) {
  bindings_active = false;
  binding.fill(KEY_AS_LAID_OUT);
  named_in_file.fill(false);
  if (lines.empty()) return;
  // The layout's keys of every game key, before the file has its say.
  std::array<int8_t, SDL_NUM_SCANCODES> laid_out{};
  for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc) {
    laid_out[sc] = static_cast<int8_t>(game_key_of(static_cast<SDL_Scancode>(sc)));
  }
  for (const BindingLine& b : lines) named_in_file[b.game_key] = true;
  for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc) {
    if (laid_out[sc] >= 0 && named_in_file[laid_out[sc]]) binding[sc] = -1;
  }
  bindings_active = true;
  std::array<int, GAME_KEYS.size()> count{};
  for (const BindingLine& b : lines) {
    const int holder = game_key_of(b.scancode);
    if (holder == b.game_key) continue;
    if (holder >= 0) {
      complain(b.line, std::string("\"") + SDL_GetScancodeName(b.scancode) + "\" is already " +
                           GAME_KEYS[holder].name + "'s; this line is left out");
      continue;
    }
    binding[b.scancode] = static_cast<int16_t>(GAME_KEYS[b.game_key].code);
    ++count[b.game_key];
  }
  for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc) {
    const int k = laid_out[sc];
    if (k >= 0 && named_in_file[k] && count[k] == 0 && binding[sc] == -1) {
      binding[sc] = KEY_AS_LAID_OUT;
    }
  }
}

// The gamepad's bindings from the [gamepad] lines, as build_bindings makes
// the keyboard's: a game key named there has only the buttons given to it,
// a button serves one game key, and a game key left with no button at all
// keeps its buttons of the box.
void build_pad_bindings(const std::vector<PadLine>& lines) {
  pad_binding.fill(-1);
  pad_named_in_file.fill(false);
  for (const PadButton& b : PAD_BUTTONS) pad_binding[b.button] = static_cast<int16_t>(b.code);
  const auto out_of_box = pad_binding;
  for (const PadLine& b : lines) pad_named_in_file[b.game_key] = true;
  for (int16_t& code : pad_binding) {
    if (code >= 0 && pad_named_in_file[game_key_of_code(code)]) code = -1;
  }
  std::array<int, GAME_KEYS.size()> count{};
  for (const PadLine& b : lines) {
    const int holder = game_key_of_code(pad_binding[b.button]);
    if (holder == b.game_key) continue;
    if (holder >= 0) {
      complain(b.line, std::string("\"") + SDL_GameControllerGetStringForButton(b.button) +
                           "\" is already " + GAME_KEYS[holder].name + "'s; this line is left out");
      continue;
    }
    pad_binding[b.button] = static_cast<int16_t>(GAME_KEYS[b.game_key].code);
    ++count[b.game_key];
  }
  for (size_t button = 0; button < pad_binding.size(); ++button) {
    const int k = game_key_of_code(out_of_box[button]);
    if (k >= 0 && count[k] == 0 && pad_binding[button] == -1)
      pad_binding[button] = out_of_box[button];
  }
}

// Reads the lines of the file into the settings and the binding lines.
void read_lines(std::FILE* in, std::vector<BindingLine>* bindings,
                std::vector<PadLine>* pad_lines) {
  std::string section;
  std::string text;
  int line = 0;
  int c = 0;
  do {
    c = std::fgetc(in);
    if (c != '\n' && c != EOF) {
      // No setting is longer; the rest of an endless line is not kept.
      if (text.size() < MOST_LINE_BYTES) text.push_back(static_cast<char>(c));
      continue;
    }
    if (c == EOF && text.empty()) break;
    ++line;
    std::string_view l = trim(text);
    if (const size_t hash = l.find('#'); hash != std::string_view::npos) {
      l = trim(l.substr(0, hash));
    }
    if (l.empty()) {
      text.clear();
      continue;
    }
    if (l.front() == '[') {
      std::string name(trim(l.substr(1, l.size() - (l.back() == ']' ? 2 : 1))));
      for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      if (l.back() != ']' || (name != "game" && name != "window" && name != "sound" &&
                              name != "keys" && name != "gamepad" && name != "online")) {
        complain(line, "no section \"" + shown(l) +
                           "\" (there are [game], [window], [sound], [keys], [gamepad] and "
                           "[online]); its "
                           "lines are left out");
        section = "?";
      } else {
        section = name;
      }
      text.clear();
      continue;
    }
    const size_t equals = l.find('=');
    const std::string_view key = equals == std::string_view::npos ? l : trim(l.substr(0, equals));
    const std::string_view value =
        equals == std::string_view::npos ? std::string_view{} : trim(l.substr(equals + 1));
    if (equals == std::string_view::npos || key.empty()) {
      complain(line, "\"" + shown(l) + "\" is not \"key = value\"; it is left out");
    } else if (section == "?") {
      // Already named with its section.
    } else if (section == "gamepad" && !same_letters(key, "stick")) {
      const int game_key = game_key_named(key);
      const SDL_GameControllerButton button =
          SDL_GameControllerGetButtonFromString(std::string(value).c_str());
      if (game_key < 0) {
        complain(line, "no game key \"" + shown(key) + "\" (there are " + game_key_names() +
                           "); it is left out");
      } else if (button == SDL_CONTROLLER_BUTTON_INVALID) {
        complain(line, "no gamepad button named \"" + shown(value) + "\" (" + PAD_BUTTON_NAMES +
                           "); " + GAME_KEYS[game_key].name + " keeps its other buttons");
      } else {
        pad_lines->push_back(PadLine{game_key, button, line});
      }
    } else if (section == "keys") {
      const int game_key = game_key_named(key);
      const SDL_Scancode scancode = SDL_GetScancodeFromName(std::string(value).c_str());
      if (game_key < 0) {
        complain(line, "no game key \"" + shown(key) + "\" (there are " + game_key_names() +
                           "); it is left out");
      } else if (scancode == SDL_SCANCODE_UNKNOWN) {
        complain(line, "no key named \"" + shown(value) + "\"; " + GAME_KEYS[game_key].name +
                           " keeps its other keys");
      } else if (is_window_key(scancode)) {
        complain(line, "\"" + shown(value) + "\" belongs to the window; " +
                           GAME_KEYS[game_key].name + " keeps its other keys");
      } else {
        bindings->push_back(BindingLine{game_key, scancode, line});
      }
    } else if (section.empty()) {
      complain(line, "a setting before any section; it is left out");
    } else {
      std::string why;
      if (!take_setting(section, key, value, &why)) {
        complain(line, "\"" + shown(l) + "\": " + why + "; the default stays");
      }
    }
    text.clear();
  } while (c != EOF);
}

std::string settings_text() {
  const DesktopSettings& s = current;
  std::string text =
      std::string(
          "# KADRIX's desktop settings, written by the game whenever one changes.\n"
          "# Change them with the window keys, or here while the game is not running.\n"
          "\n"
          "[game]\n"
          "# ja: the game's texts in Japanese, as it was written; en: in English\n"
          "# (for one run: kadrix --english)\n"
          "language = ") +
      (s.english ? "en" : "ja") +
      "\n"
      "\n"
      "[window]\n"
      "# the window's size, a whole multiple of 640 x 400 (Ctrl and + or -)\n"
      "scale = " +
      std::to_string(s.window_scale) +
      "\n"
      "# yes: start in full screen (F11 or Alt+Enter)\n"
      "fullscreen = " +
      (s.full_screen ? "yes" : "no") +
      "\n"
      "# 16:10 with square pixels, or 4:3 as on a CRT-era screen (F10)\n"
      "aspect = " +
      (s.four_by_three ? "4:3" : "16:10") +
      "\n"
      "# sharp: fill the window or screen, whole multiples and a smooth rest;\n"
      "# whole: whole multiples only, with black bars\n"
      "scaling = " +
      (s.whole_multiples ? "whole" : "sharp") +
      "\n"
      "\n"
      "[sound]\n"
      "# 0 to " +
      std::to_string(VOLUME_STEPS) +
      " (F7 and F8)\n"
      "volume = " +
      std::to_string(s.volume) +
      "\n"
      "# yes: silent (M in play, Ctrl+M anywhere)\n"
      "mute = " +
      (s.muted ? "yes" : "no") +
      "\n"
      "\n"
      "[keys]\n"
      "# GAME KEY = the name of a physical key (as SDL names it: A, Left Ctrl,\n"
      "# Keypad 5), one line each. A game key named here has only the keys given\n"
      "# here; the others keep theirs. The game keys: ESC SPACE RETURN UP DOWN\n"
      "# LEFT RIGHT KP8 KP4 KP6 KP2 STOP SHIFT.\n";
  for (size_t k = 0; k < GAME_KEYS.size(); ++k) {
    if (!named_in_file[k]) continue;
    for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc) {
      if (binding[sc] != GAME_KEYS[k].code) continue;
      text += std::string(GAME_KEYS[k].name) + " = " +
              SDL_GetScancodeName(static_cast<SDL_Scancode>(sc)) + "\n";
    }
  }
  text += std::string(
              "\n"
              "[gamepad]\n"
              "# the stick that moves like the cursor keys: left, right or off\n"
              "stick = ") +
          stick_name(s.stick) +
          "\n"
          "# GAME KEY = a button (a b x y back start guide leftshoulder rightshoulder\n"
          "# leftstick rightstick dpup dpdown dpleft dpright), one line each. Out of\n"
          "# the box the D-pad is UP DOWN LEFT RIGHT, a RETURN, b ESC, x SHIFT,\n"
          "# y SPACE and back STOP; a game key named here has only the buttons\n"
          "# given here.\n";
  for (size_t k = 0; k < GAME_KEYS.size(); ++k) {
    if (!pad_named_in_file[k]) continue;
    for (size_t button = 0; button < pad_binding.size(); ++button) {
      if (pad_binding[button] != GAME_KEYS[k].code) continue;
      text += std::string(GAME_KEYS[k].name) + " = " +
              SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(button)) +
              "\n";
    }
  }
  text +=
      "\n"
      "[online]\n"
      "# the world ranking's server (http://... or https://...): the games that\n"
      "# enter the ranking are sent to it when the game ends, and kadrix --day\n"
      "# plays its daily game;\n"
      "# empty: nothing is ever sent\n"
      "server = " +
      s.online_server + "\n";
  return text;
}

}  // namespace

DesktopSettings& desktop_settings() { return current; }

const std::string& player_folder() { return folder; }

void settings_load() {
  current = DesktopSettings{};
  write_failed_said = false;
  folder.clear();
  file_path.clear();
  build_bindings({});
  build_pad_bindings({});
  char* pref = SDL_GetPrefPath("", "kadrix");
  if (pref == nullptr) {
    host_terminal(2, std::string("KADRIX: no folder for the settings (") + SDL_GetError() +
                         "); the defaults are used\n");
    return;
  }
  folder = pref;
  SDL_free(pref);
  file_path = folder + "kadrix.ini";
  std::FILE* in = std::fopen(file_path.c_str(), "r");
  if (in == nullptr) {
    if (errno != ENOENT) {
      host_terminal(2, "KADRIX: cannot read " + file_path + ": " + std::strerror(errno) +
                           "; the defaults are used\n");
    }
    return;
  }
  std::vector<BindingLine> bindings;
  std::vector<PadLine> pad_lines;
  read_lines(in, &bindings, &pad_lines);
  const bool failed = std::ferror(in) != 0;
  const int error = errno;
  std::fclose(in);
  if (failed) {
    say_complaints();
    current = DesktopSettings{};
    build_bindings({});
    build_pad_bindings({});
    host_terminal(2, "KADRIX: cannot read " + file_path + ": " + std::strerror(error) +
                         "; the defaults are used\n");
    return;
  }
  build_bindings(bindings);
  build_pad_bindings(pad_lines);
  say_complaints();
}

void settings_save() {
  if (file_path.empty()) return;
  std::string temporary = file_path + ".XXXXXX";
  const int fd = mkstemp(temporary.data());
  bool ok = fd >= 0;
  int error = errno;
  if (ok) {
    const std::string text = settings_text();
    ok = file_write_all(fd, text.data(), text.size()) && fsync(fd) == 0;
    error = errno;
    ok = close(fd) == 0 && ok;
    if (ok && std::rename(temporary.c_str(), file_path.c_str()) != 0) {
      ok = false;
      error = errno;
    }
    if (!ok) unlink(temporary.c_str());
  }
  if (!ok && !write_failed_said) {
    // Said once: the player learns it, and play goes on.
    write_failed_said = true;
    host_terminal(2, "KADRIX: cannot write " + file_path + ": " + std::strerror(error) +
                         "; the settings are not kept\n");
  }
}

bool is_game_key(SDL_Scancode scancode) { return game_key_of(scancode) >= 0; }

int bound_key(SDL_Scancode scancode) {
  if (!bindings_active || scancode < 0 || scancode >= SDL_NUM_SCANCODES) return KEY_AS_LAID_OUT;
  return binding[scancode];
}

int pad_button_key(int button) {
  if (button < 0 || button >= SDL_CONTROLLER_BUTTON_MAX) return -1;
  return pad_binding[static_cast<size_t>(button)];
}
