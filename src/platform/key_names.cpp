// The names of the PC-98's keys.
#include "platform/key_names.h"

#include <array>

#include "platform/keyboard.h"

namespace {

// The keys by code, the game's own keys (GAME_KEYS) left out; any other
// empty name is written as Kxx.
constexpr std::array<std::string_view, KEY_CODE_COUNT> NAMES = {
    // 0x00
    "", "1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "MINUS", "CARET", "YEN", "BACKSPACE",
    "TAB",
    // 0x10
    "Q", "W", "E", "R", "T", "Y", "U", "I", "O", "P", "AT", "LBRACKET", "", "A", "S", "D",
    // 0x20
    "F", "G", "H", "J", "K", "L", "SEMICOLON", "COLON", "RBRACKET", "Z", "X", "C", "V", "B", "N",
    "M",
    // 0x30
    "COMMA", "PERIOD", "SLASH", "UNDERSCORE", "", "XFER", "ROLLUP", "ROLLDOWN", "INSERT", "DELETE",
    "", "", "", "", "HOME", "HELP",
    // 0x40
    "KPMINUS", "KPDIVIDE", "KP7", "", "KP9", "KPMULTIPLY", "", "KP5", "", "KPPLUS", "KP1", "",
    "KP3", "KPEQUALS", "KP0", "KPCOMMA",
    // 0x50
    "KPPERIOD", "NFER", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
    // 0x60
    "", "COPY", "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "", "", "", "",
    // 0x70
    "", "CAPS", "KANA", "GRPH", "CTRL", "", "", "", "", "", "", "", "", "", "", ""};

// "K00" to "K7F", so that key_name can hand out a view of a name every code has.
constexpr std::array<std::array<char, 3>, KEY_CODE_COUNT> CODE_NAMES = [] {
  // Each name is exactly three characters with no terminating zero, so whoever reads one must
  // carry its length along.
  std::array<std::array<char, 3>, KEY_CODE_COUNT> names{};
  constexpr char HEX[] = "0123456789ABCDEF";
  for (int code = 0; code < KEY_CODE_COUNT; ++code) {
    // Codes stay below 0x80, so the first digit is 0 to 7: 0x5A becomes K, 5, A.
    names[static_cast<size_t>(code)] = {'K', HEX[code >> 4], HEX[code & 15]};
  }
  return names;
}();

// Takes upper-case digits only, as the table above spells them; a lower-case one gives -1, so
// "K5a" names no key.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string game_key_names() {
  std::string names;
  for (const GameKey& key : GAME_KEYS) {
    if (!names.empty()) names += ' ';
    names += key.name;
  }
  return names;
}

std::string_view key_name(int code) {
  if (code < 0 || code >= KEY_CODE_COUNT) return {};
  for (const GameKey& key : GAME_KEYS) {
    if (key.code == code) return key.name;
  }
  const std::string_view name = NAMES[static_cast<size_t>(code)];
  if (!name.empty()) return name;
  const auto& spelled = CODE_NAMES[static_cast<size_t>(code)];
  return std::string_view(spelled.data(), spelled.size());
}

int key_code_named(std::string_view name) {
  for (const GameKey& key : GAME_KEYS) {
    if (key.name == name) return key.code;
  }
  for (int code = 0; code < KEY_CODE_COUNT; ++code) {
    if (NAMES[static_cast<size_t>(code)] == name) return code;
  }
  if (name.size() == 3 && name[0] == 'K') {
    const int high = hex_value(name[1]);
    const int low = hex_value(name[2]);
    if (high >= 0 && high < 8 && low >= 0) return high * 16 + low;
  }
  return -1;
}
