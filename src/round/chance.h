// The random draw behind every choice of round play.
#pragma once
#include <cstdint>

#include "platform/machine.h"

// A number from 0 to n - 1: rand15() * n / 32768 rounded down, the product
// formed in 32 bits. The game's n is a 16-bit number; where it has wrapped
// below 0 the draw rounds down too, from 0 to n.
inline int16_t random_scaled(int16_t n) {
  const int32_t product = static_cast<int32_t>(rand15()) * n;
  const int32_t draw = product >= 0 ? product / 32768 : -((-product + 32767) / 32768);
  return static_cast<int16_t>(draw);
}
