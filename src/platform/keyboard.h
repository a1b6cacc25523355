// The keyboard of the machine: the key matrix the game senses by group, the
// queue of typed characters, and the rules that join them.
//
// Hosts report only what the player's fingers do: a key went down, repeated
// or came up (by its PC-98 key code), or text was typed (letters of the
// player's layout, an input method's result). Everything else is decided
// here, the same for every host, in the machine's own time:
//
//   key_press(KEY_UP);     // held from now on, and types 0x1E
//   key_release(KEY_UP);   // still held until the game has sensed it once
//   key_text("a");         // a letter key's character, as the layout gives it
//
// - A press types the character of its key (key_char); keys whose character
//   depends on the layout (letters, digits, punctuation) type the text the
//   host reports right after. A key that types a character of its own takes
//   the one-byte text a host may report with it (the keypad's digit, the
//   blank of SPACE), so nothing is typed twice.
// - A press is sensed as held at least until the game has sensed it once and
//   the machine's time has moved on: a tap shorter than a frame still counts
//   for the whole of one frame.
//   The tap lasts only until the next flush of the typed keys, the answer it
//   gives to a question, or the start of a round (key_taps_over): an arrow
//   tapped while the game reads no keys (a death, the tally, "GAME OVER",
//   the ranking) does not move the player in the next round.
// - STOP stays held at least STOP_MIN_HOLD_MS of machine time: many keyboards
//   send Pause/Break's press and release at once.
// - A key held when the game flushed the typed keys types nothing more (no
//   auto-repeat) until it is released and pressed again: a key held through
//   "GAME OVER" does not answer the ranking.
// - The key whose character answers a question (the title, the ranking, a
//   dialog, the end of a typed line) is used up: it is not sensed as held
//   until it is pressed again, so the SPACE that starts a game does not open
//   the panic screen.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

// Key codes of the PC-98 keyboard (group = code / 8, bit = code % 8).
constexpr int KEY_ESC = 0x00;
constexpr int KEY_BACKSPACE = 0x0E;
constexpr int KEY_TAB = 0x0F;
constexpr int KEY_RETURN = 0x1C;
constexpr int KEY_SPACE = 0x34;
constexpr int KEY_XFER = 0x35;
constexpr int KEY_ROLL_UP = 0x36;
constexpr int KEY_ROLL_DOWN = 0x37;
constexpr int KEY_INSERT = 0x38;
constexpr int KEY_DELETE = 0x39;
constexpr int KEY_UP = 0x3A;
constexpr int KEY_LEFT = 0x3B;
constexpr int KEY_RIGHT = 0x3C;
constexpr int KEY_DOWN = 0x3D;
constexpr int KEY_HOME = 0x3E;
constexpr int KEY_HELP = 0x3F;
constexpr int KEY_PAD_MINUS = 0x40;
constexpr int KEY_PAD_DIVIDE = 0x41;
constexpr int KEY_PAD7 = 0x42;
constexpr int KEY_PAD8 = 0x43;
constexpr int KEY_PAD9 = 0x44;
constexpr int KEY_PAD_MULTIPLY = 0x45;
constexpr int KEY_PAD4 = 0x46;
constexpr int KEY_PAD5 = 0x47;
constexpr int KEY_PAD6 = 0x48;
constexpr int KEY_PAD_PLUS = 0x49;
constexpr int KEY_PAD1 = 0x4A;
constexpr int KEY_PAD2 = 0x4B;
constexpr int KEY_PAD3 = 0x4C;
constexpr int KEY_PAD_EQUALS = 0x4D;
constexpr int KEY_PAD0 = 0x4E;
constexpr int KEY_PAD_COMMA = 0x4F;
constexpr int KEY_PAD_PERIOD = 0x50;
constexpr int KEY_NFER = 0x51;
constexpr int KEY_STOP = 0x60;
constexpr int KEY_COPY = 0x61;
constexpr int KEY_F1 = 0x62;  // f1 to f10 are 0x62 to 0x6B
constexpr int KEY_SHIFT = 0x70;
constexpr int KEY_CAPS = 0x71;
constexpr int KEY_KANA = 0x72;
constexpr int KEY_GRPH = 0x73;
constexpr int KEY_CTRL = 0x74;
constexpr int KEY_CODE_COUNT = 0x80;

// Typed characters the game and the hosts name.
constexpr uint8_t CHAR_STOP = 0x03;  // the break character of DOS
constexpr uint8_t CHAR_BACKSPACE = 0x08;
constexpr uint8_t CHAR_RETURN = 0x0D;
constexpr uint8_t CHAR_ESC = 0x1B;
constexpr uint8_t CHAR_SPACE = 0x20;

// How long STOP counts as held after its press, in machine milliseconds.
constexpr int STOP_MIN_HOLD_MS = 150;
// Typed characters the queue holds; a press that finds it full types nothing.
constexpr size_t KEY_QUEUE_SIZE = 256;

// --- the game's side -------------------------------------------------------
// Bit b is set while the key of code 8 * group + b is held.
uint8_t key_sense(int group);
// True while the game senses the key of this code as held: bit code % 8 of
// key_sense(code / 8).
bool key_held(int code);
// Bit 0x01 is set while SHIFT is held.
uint8_t shift_state();
// Play starts afresh (a round's set-up): the taps the game has not sensed,
// made while it read no keys, are over. Keys still held stay held.
void key_taps_over();
// Recordings made before taps ended at a flush, an answer or a round's
// set-up replay with taps that last until the game senses them, as the
// machine then had it. Set after a reset (which ends it) by a replay only.
void key_keep_taps(bool keep);
bool key_keeps_taps();
// Waits for the next typed character and returns it (0..255), no echo.
int key_get();
// Non-zero while a typed character waits.
int key_hit();

// --- the hosts' side -------------------------------------------------------
// A physical key went down (codes outside 0..0x7F are ignored).
void key_press(int code);
// The keyboard repeats a key that is held down.
void key_repeat(int code);
// A physical key came up.
void key_release(int code);
// Every key up at once (the window lost the keyboard); every holder forgotten.
void key_release_all();

// Physical keys, as a host reports them: a key of the keyboard, a gamepad's
// button or stick direction, each by its own number in its source, held
// down for the PC-98 key `code`. Two physical keys may hold one PC-98 key
// (both SHIFT keys, a key bound in the settings, a pad's button): it goes
// down with the first holder and up with the last, and another holder's
// press is a repeat, as the machine's own keyboard had them.
enum class KeySource : uint8_t { Keyboard, Gamepad };
// The physical key went down; down already, it repeats.
void key_holder_down(KeySource source, int physical, int code);
// The physical key came up (nothing when it was not down).
void key_holder_up(KeySource source, int physical);
// Every physical key of the source comes up (a pad pulled out).
void key_holders_release(KeySource source);
// True while a physical key holds the PC-98 key.
bool key_holder_holds(int code);
// Physical keys held at once at most; a press beyond them is not held.
constexpr size_t KEY_HOLDERS = 32;
// Text a host reports, in Shift-JIS: the characters of layout keys, or an
// input method's result. Bytes that find the queue full are dropped.
void key_text(std::string_view sjis);
// Text typed on its own, as an input source types it: queues as much as the
// queue has room for and returns the number of bytes taken (the source
// keeps the rest until the game takes keys).
size_t key_text_room(std::string_view sjis);

// The character a key types by itself: 0..255, KEY_TYPES_TEXT for keys whose
// character comes from the layout as text, KEY_TYPES_NOTHING for modifiers.
constexpr int KEY_TYPES_TEXT = -1;
constexpr int KEY_TYPES_NOTHING = -2;
int key_char(int code);

// --- for the machine and tests ---------------------------------------------
// The machine's clock moved on: taps the game has sensed go up.
void key_time_passed();
// Characters waiting in the queue.
size_t key_queued();
// True while the physical key is down, whatever the game senses.
bool key_is_down(int code);
void key_reset();
