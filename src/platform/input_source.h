// Where the machine's input comes from when no person is at the keyboard:
// the headless runner's script, a recording, a bot.
//
// The machine asks its source at every wait and every key read; the source
// answers by pressing, releasing and typing through platform/keyboard.h.
//
//   struct Holder : InputSource { ... };
//   Holder holder;
//   machine_set_input(&holder);   // nullptr: the host's own keyboard
#pragma once
#include <cstdint>

class InputSource {
 public:
  virtual ~InputSource() = default;
  // The machine's clock has reached now_ms: every input due by then goes in.
  virtual void at_time(int64_t now_ms) = 0;
  // The game waits for a typed character at now_ms and the queue is empty:
  // the time (now_ms or later) of the next input that types one, or -1 when
  // the source has nothing left to give. The machine's clock then jumps
  // there and at_time follows.
  virtual int64_t next_typed(int64_t now_ms) = 0;
};
