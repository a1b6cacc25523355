// The names of the PC-98's keys, as scripts and recordings write them.
//
//   key_name(KEY_UP)            // "UP"
//   key_code_named("KP8")       // KEY_PAD8
//   key_code_named("K5A")       // 0x5A: any key by its code, in hex
//
// Every code 0..0x7F has a name: the key's own where it has one (letters,
// digits, the keypad, f1..f10, the modifiers), else "K" and its code in two
// hex digits, which is also accepted for every key.
#pragma once
#include <array>
#include <string>
#include <string_view>

#include "platform/keyboard.h"

// The thirteen keys the game senses, by the names that scripts, the
// settings' bindings and the runner's help give them, in the order they list
// them.
struct GameKey {
  const char* name;
  int code;
};
constexpr std::array<GameKey, 13> GAME_KEYS{{
    {"ESC", KEY_ESC},
    {"SPACE", KEY_SPACE},
    {"RETURN", KEY_RETURN},
    {"UP", KEY_UP},
    {"DOWN", KEY_DOWN},
    {"LEFT", KEY_LEFT},
    {"RIGHT", KEY_RIGHT},
    {"KP8", KEY_PAD8},
    {"KP4", KEY_PAD4},
    {"KP6", KEY_PAD6},
    {"KP2", KEY_PAD2},
    {"STOP", KEY_STOP},
    {"SHIFT", KEY_SHIFT},
}};
// Their names, one blank between: "ESC SPACE ... SHIFT".
std::string game_key_names();

// The name of a key code 0..0x7F; "" for codes outside.
std::string_view key_name(int code);
// The code of a named key, or -1 for a name no key has.
int key_code_named(std::string_view name);
