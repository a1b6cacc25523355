// The --state file of kadrix-headless: the game state as JSON.
#include "headless_state_json.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "base/game_state.h"
#include "platform/sjis.h"

namespace {

// A JSON string of `utf8`, with quotes, backslashes and control bytes escaped.
std::string json_string(std::string_view utf8) {
  std::string out = "\"";
  for (const char c : utf8) {
    // Where char is signed, UTF-8 bytes from 0x80 up would be negative and pass the test for
    // control bytes below; unsigned, they are copied as they are.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || byte == 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", byte);
      out += escape;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// A text buffer of the game, up to its terminator (or its end if it has none),
// from Shift-JIS to UTF-8.
template <size_t N>
std::string text_of(const char (&buffer)[N]) {
  // The search stops at N, so a buffer filled to its last byte is not read past its end.
  const void* end = std::memchr(buffer, '\0', N);
  const size_t length = end ? static_cast<size_t>(static_cast<const char*>(end) - buffer) : N;
  return sjis_to_utf8(std::string_view(buffer, length));
}

template <size_t N>
std::string array_of(const int16_t (&ring)[N]) {
  std::string out = "[";
  for (size_t i = 0; i < N; ++i) {
    if (i) out += ", ";
    out += std::to_string(ring[i]);
  }
  return out + "]";
}

// Builds the object in `out`, which starts with the opening brace. Each value is written right
// after its key, and the caller adds the closing brace.
struct Writer {
  std::string out = "{";
  bool first = true;

  void key(const char* name) {
    // The comma goes before each key but the first, so none is left hanging after the last value.
    out += first ? "\n  " : ",\n  ";
    first = false;
    out += json_string(name);
    out += ": ";
  }
  void number(const char* name, int16_t value) {
    key(name);
    out += std::to_string(value);
  }
  template <size_t N>
  void text(const char* name, const char (&buffer)[N]) {
    key(name);
    // Converted before escaping: the second byte of a Shift-JIS character can be 0x5C, which would
    // be taken for a backslash.
    out += json_string(text_of(buffer));
  }
  template <size_t N>
  void ring(const char* name, const int16_t (&values)[N]) {
    key(name);
    out += array_of(values);
  }
};

}  // namespace

std::string game_state_json() {
  Writer w;
// The member's name is also its key, so the two cannot drift apart: NUMBER(score) becomes
// w.number("score", game.score).
#define NUMBER(field) w.number(#field, game.field)
  // Session block.
  NUMBER(enemy_len);
  NUMBER(enemy_head);
  NUMBER(enemy_dx);
  NUMBER(enemy_dy);
  NUMBER(column_marks_on);
  NUMBER(row_marks_on);
  NUMBER(score);
  NUMBER(lives);
  NUMBER(level);
  NUMBER(sound_on);
  NUMBER(lcd_mode);
  NUMBER(frame_wait);
  NUMBER(ranking_only);
  w.text("number_text", game.number_text);
  // Round block.
  NUMBER(player_x);
  NUMBER(player_y);
  NUMBER(cutting);
  NUMBER(probe_x);
  NUMBER(probe_y);
  w.text("player_name", game.player_name);
  NUMBER(quit_requested);
  NUMBER(trail_wait);
  NUMBER(input_dx);
  NUMBER(input_dy);
  NUMBER(center_x);
  NUMBER(center_y);
  NUMBER(screen_w);
  NUMBER(screen_h);
  NUMBER(cut_start_x);
  NUMBER(cut_start_y);
  NUMBER(cut_start_dx);
  NUMBER(cut_start_dy);
  NUMBER(cut_end_x);
  NUMBER(cut_end_y);
  NUMBER(cut_exit_dx);
  NUMBER(cut_exit_dy);
  // The rings are written whole from index 0, not turned to begin at enemy_head.
  w.ring("enemy_x", game.enemy_x);
  w.ring("enemy_y", game.enemy_y);
  NUMBER(spark_threshold);
  NUMBER(trail_colour);
#undef NUMBER
  return w.out + "\n}\n";
}
