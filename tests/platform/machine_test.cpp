#include "platform/machine.h"

#include <gtest/gtest.h>

#include <string>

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

// The beeper cannot go below its lowest tone, about 37.5 Hz: the game asking
// for 37 Hz or less gets that tone, and still knows the frequency it asked
// for (the tone log keeps that one).
struct Pitch {
  int asked;
  double sounding;
};

class TonePitch : public testing::TestWithParam<Pitch> {};

TEST_P(TonePitch, BelowTheBeepersLowestToneTheLowestToneSounds) {
  const Pitch p = GetParam();
  EXPECT_DOUBLE_EQ(tone_sounding_hz(p.asked), p.sounding);
  tone_on(p.asked);
  EXPECT_EQ(tone_hz(), p.asked);
  tone_off();
}

INSTANTIATE_TEST_SUITE_P(Tone, TonePitch,
                         testing::Values(Pitch{1, 37.5}, Pitch{27, 37.5}, Pitch{37, 37.5},
                                         Pitch{38, 38.0}, Pitch{110, 110.0}, Pitch{2000, 2000.0}),
                         [](const testing::TestParamInfo<Pitch>& pitch) {
                           return std::to_string(pitch.param.asked) + "_hz";
                         });

