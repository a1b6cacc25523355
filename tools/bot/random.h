// The bot's own chance, apart from the game's: a 64-bit generator seeded by
// the bot's seed, so that one seed always plays the same games.
#pragma once
#include <cstdint>

namespace bot {

class Random {
 public:
  // The seed is mixed first: splitmix64 walks its state in fixed steps, and
  // seeds next to each other would otherwise walk the same road.
  explicit Random(uint64_t seed = 1) : state_(mix(seed + STEP)) {}
  // splitmix64.
  uint64_t next() { return mix(state_ += STEP); }
  // 0 to n - 1, from the top 32 bits scaled without a division.
  int below(int n) {
    if (n <= 1) return 0;
    return static_cast<int>(((next() >> 32) * static_cast<uint64_t>(n)) >> 32);
  }

 private:
  static constexpr uint64_t STEP = 0x9E3779B97F4A7C15ull;
  static uint64_t mix(uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }

  uint64_t state_;
};

}  // namespace bot
