// The random draw behind every choice of round play.
#pragma once
#include <cstdint>

#include "platform/machine.h"

// A number from 0 to n - 1: rand15() * n / 32768, the product formed in 32 bits.
inline int16_t random_scaled(int n) {
  return static_cast<int16_t>(static_cast<int32_t>(rand15()) * n / 32768);
}
