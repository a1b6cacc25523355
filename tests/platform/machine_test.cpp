/*
 * Fixes the random generator's first draws after a seed and its range.
 */
#include "platform/machine.h"

#include <gtest/gtest.h>

TEST(Random, SeedZeroGivesTheKnownStart) {
  seed_random(0);
  EXPECT_EQ(rand15(), 0);
  EXPECT_EQ(rand15(), 346);
  EXPECT_EQ(rand15(), 130);
}

TEST(Random, SeedKeepsOnlySixteenBitsAndStaysInRange) {
  // Cutting 0x12345 to sixteen bits leaves 0x2345, the seed used below.
  seed_random(static_cast<uint16_t>(0x12345));
  const int a = rand15();
  seed_random(0x2345);
  EXPECT_EQ(rand15(), a);
  for (int i = 0; i < 10000; ++i) {
    const int r = rand15();
    ASSERT_GE(r, 0);
    ASSERT_LE(r, 32767);
  }
}
