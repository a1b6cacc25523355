// The key matrix and the typed-character queue of the machine.
//
// Held keys are sensed by group (eight key codes a group, one bit each);
// every press also queues a typed character. The two are separate.
#pragma once
#include <cstdint>
#include <string_view>

// Key codes of the keys the game senses (group = code / 8, bit = code % 8).
constexpr int KEY_ESC = 0x00;
constexpr int KEY_SPACE = 0x34;
constexpr int KEY_UP = 0x3A;
constexpr int KEY_LEFT = 0x3B;
constexpr int KEY_RIGHT = 0x3C;
constexpr int KEY_DOWN = 0x3D;
constexpr int KEY_PAD8 = 0x43;
constexpr int KEY_PAD4 = 0x46;
constexpr int KEY_PAD6 = 0x48;
constexpr int KEY_PAD2 = 0x4B;
constexpr int KEY_STOP = 0x60;
constexpr int KEY_RETURN = 0x1C;
constexpr int KEY_SHIFT = 0x70;

// Bit b is set while the key of code 8 * group + b is held.
uint8_t key_sense(int group);
// Bit 0x01 is set while SHIFT is held.
uint8_t shift_state();
// Waits for the next typed character and returns it (0..255), no echo.
int key_get();
// Non-zero while a typed character waits.
int key_hit();

// --- for hosts and tests -------------------------------------------------
void key_set_held(int code, bool held);
void key_queue_char(uint8_t character);
void key_queue_bytes(std::string_view bytes);
void key_reset();
