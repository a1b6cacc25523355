// Seeds that make the round's next random draws come out as a case needs,
// found with the machine's own generator.
#pragma once
#include <cstdint>
#include <functional>

#include "platform/machine.h"

// rand15() * n / 32768 rounded down, the product in 32 bits: the game's
// random choice (below 0 when n is).
inline int scaled_draw(int n) {
  const int32_t product = static_cast<int32_t>(rand15()) * n;
  return static_cast<int>(product >= 0 ? product / 32768 : -((-product + 32767) / 32768));
}

// Seeds the generator with the first seed for which `wanted` holds of the
// draws it makes; false when no 16-bit seed gives them.
inline bool seed_for(const std::function<bool()>& wanted) {
  for (uint32_t s = 0; s <= 0xFFFF; ++s) {
    seed_random(static_cast<uint16_t>(s));
    if (wanted()) {
      seed_random(static_cast<uint16_t>(s));
      return true;
    }
  }
  return false;
}
