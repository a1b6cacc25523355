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
#include <string_view>

// The name of a key code 0..0x7F; "" for codes outside.
std::string_view key_name(int code);
// The code of a named key, or -1 for a name no key has.
int key_code_named(std::string_view name);
