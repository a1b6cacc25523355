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
#include <string_view>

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
  // The clock and the date the game reads at now_ms, where the source holds
  // them (a recording does); false leaves them to the host.
  virtual bool clock_seconds(int64_t /*now_ms*/, int64_t& /*seconds*/) { return false; }
  virtual bool today(int64_t /*now_ms*/, int& /*year*/, int& /*month*/, int& /*day*/) {
    return false;
  }
  // What opening the game's file `name` gives at now_ms, where the source
  // holds it: the FILE_ status, whether a read error cut it short, and the
  // bytes read. False leaves it to the folder.
  virtual bool read_file(int64_t /*now_ms*/, const char* /*name*/, int& /*status*/,
                         bool& /*failed*/, std::string_view& /*bytes*/) {
    return false;
  }
  // Whether replacing the file `name` at now_ms succeeded (1) or not (0),
  // where the source holds it; false lets the folder say.
  virtual bool replace_file(int64_t /*now_ms*/, const char* /*name*/, int& /*result*/) {
    return false;
  }
};
