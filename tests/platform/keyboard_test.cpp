// The keyboard's rules, as every host meets them: what a press types, a tap
// shorter than a frame, STOP's hold, keys held over a flush, answering keys.
#include "platform/keyboard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/machine.h"

namespace {

bool held(int code) { return (key_sense(code / 8) & (1u << (code % 8))) != 0; }

// Everything queued, as the game's flush would take it.
std::string drain() {
  std::string typed;
  while (key_hit()) typed.push_back(static_cast<char>(key_get()));
  return typed;
}

class Keyboard : public ::testing::Test {
 protected:
  void SetUp() override { machine_reset(); }
  void TearDown() override { machine_reset(); }
};

TEST_F(Keyboard, APressTypesTheCharacterOfItsKey) {
  struct Case {
    int code;
    std::string typed;
  };
  const Case cases[] = {
      {KEY_ESC, "\x1b"},
      {KEY_RETURN, "\r"},
      {KEY_SPACE, " "},
      {KEY_BACKSPACE, "\x08"},
      {KEY_UP, "\x1e"},
      {KEY_DOWN, "\x1f"},
      {KEY_LEFT, "\x1d"},
      {KEY_RIGHT, "\x1c"},
      {KEY_PAD8, "8"},
      {KEY_PAD2, "2"},
      {KEY_PAD_PERIOD, "."},
      {KEY_STOP, "\x03"},
      {KEY_F1, std::string(1, '\0')},
      {KEY_SHIFT, ""},
      {KEY_CTRL, ""},
      {0x1D, ""},  // the A key types what the layout says, as text
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    machine_reset();
    key_press(c.code);
    EXPECT_EQ(drain(), c.typed);
  }
}

TEST_F(Keyboard, TextComesOnceWhetherTheKeyOrTheHostTypesIt) {
  // A host that also reports the text of a key that types by itself (the
  // keypad with NumLock on, SPACE) does not type it twice; a layout key's
  // text is typed; an input method's text needs no key at all.
  key_press(KEY_PAD8);
  key_text("8");
  key_press(KEY_SPACE);
  key_text(" ");
  key_press(0x1D);
  key_text("a");
  key_text("\x82\xa0");
  EXPECT_EQ(drain(), "8 a\x82\xa0");
}

TEST_F(Keyboard, CtrlWithALetterTypesItsControlCharacter) {
  key_press(KEY_CTRL);
  key_press(0x2B);  // C
  key_text("c");
  EXPECT_EQ(drain(), "\x03");
  // AltGr arrives as CTRL with GRPH: the layout's text stands.
  key_press(KEY_GRPH);
  key_press(0x12);  // E
  key_text("\x80");
  EXPECT_EQ(drain(), "\x80");
}

TEST_F(Keyboard, ATapShorterThanAFrameCountsForOneFrame) {
  // A frame senses the same group once for every direction: every one of
  // those senses sees the tap, and it is gone after the frame's wait.
  for (const int code : {KEY_ESC, KEY_SPACE, KEY_UP, KEY_LEFT, KEY_PAD4, KEY_PAD2, KEY_SHIFT}) {
    SCOPED_TRACE(code);
    key_press(code);
    key_release(code);
    wait_ms(20);  // a tap between two frames
    for (int sense = 0; sense < 3; ++sense) {
      EXPECT_TRUE(code == KEY_SHIFT ? shift_state() == 1 : held(code));
    }
    wait_ms(50);
    EXPECT_FALSE(code == KEY_SHIFT ? shift_state() == 1 : held(code));
  }
}

TEST_F(Keyboard, AKeySensedWhileHeldGoesUpWithTheFinger) {
  key_press(KEY_LEFT);
  EXPECT_TRUE(held(KEY_LEFT));
  wait_ms(50);
  EXPECT_TRUE(held(KEY_LEFT));
  key_release(KEY_LEFT);
  EXPECT_FALSE(held(KEY_LEFT));
}

TEST_F(Keyboard, StopStaysHeldForItsMinimumTimeOfMachineTime) {
  key_press(KEY_STOP);
  key_release(KEY_STOP);
  EXPECT_TRUE(held(KEY_STOP));
  wait_ms(STOP_MIN_HOLD_MS - 1);
  EXPECT_TRUE(held(KEY_STOP));
  wait_ms(1);
  EXPECT_FALSE(held(KEY_STOP));
  // Never sensed, it waits for the game however long the hold is over.
  key_press(KEY_STOP);
  key_release(KEY_STOP);
  wait_ms(STOP_MIN_HOLD_MS * 3);
  EXPECT_TRUE(held(KEY_STOP));
  // Held longer than that, it goes up with the finger.
  key_press(KEY_STOP);
  wait_ms(STOP_MIN_HOLD_MS + 50);
  EXPECT_TRUE(held(KEY_STOP));
  key_release(KEY_STOP);
  EXPECT_FALSE(held(KEY_STOP));
}

TEST_F(Keyboard, AKeyHeldOverAFlushTypesNothingUntilPressedAgain) {
  key_press(KEY_LEFT);
  key_repeat(KEY_LEFT);
  EXPECT_EQ(drain(), "\x1d\x1d");  // the flush finds the queue empty at its end
  key_repeat(KEY_LEFT);
  key_repeat(KEY_LEFT);
  EXPECT_EQ(key_queued(), 0u);
  EXPECT_TRUE(held(KEY_LEFT));  // still held for play
  key_release(KEY_LEFT);
  key_press(KEY_LEFT);
  EXPECT_EQ(drain(), "\x1d");
  // A layout key's repeated text after the flush is dropped with it.
  key_press(0x1D);
  key_text("a");
  EXPECT_EQ(drain(), "a");
  key_repeat(0x1D);
  key_text("a");
  EXPECT_EQ(key_queued(), 0u);
}

TEST_F(Keyboard, TheKeyThatAnswersAQuestionIsUsedUp) {
  key_press(KEY_SPACE);
  EXPECT_EQ(key_get(), ' ');
  EXPECT_FALSE(held(KEY_SPACE));  // still down, but used up by the answer
  key_release(KEY_SPACE);
  EXPECT_FALSE(held(KEY_SPACE));  // and its tap is not latched for play
  key_press(KEY_SPACE);
  EXPECT_TRUE(held(KEY_SPACE));
}

TEST_F(Keyboard, AFlushDrainsWithoutUsingUpTheKeys) {
  key_press(KEY_UP);
  EXPECT_EQ(drain(), "\x1e");
  EXPECT_TRUE(held(KEY_UP));
}

TEST_F(Keyboard, OnlyThePressThatTypedTheAnswerIsUsedUp) {
  // A character typed by an earlier press of the same key answers, but
  // the key pressed anew since stays held.
  key_press(KEY_RETURN);
  key_release(KEY_RETURN);
  key_press(KEY_RETURN);
  EXPECT_EQ(key_get(), '\r');
  EXPECT_TRUE(held(KEY_RETURN));
}

TEST_F(Keyboard, AFullQueueTakesNoMore) {
  const std::string long_text(KEY_QUEUE_SIZE + 44, 'k');
  EXPECT_EQ(key_text_room(long_text), KEY_QUEUE_SIZE);
  EXPECT_EQ(key_text_room("m"), 0u);
  key_press(KEY_ESC);
  EXPECT_EQ(key_queued(), KEY_QUEUE_SIZE);
  EXPECT_EQ(key_get(), 'k');
  EXPECT_EQ(key_text_room("mn"), 1u);
}

TEST_F(Keyboard, LosingTheKeyboardLetsEveryKeyGo) {
  key_press(KEY_LEFT);
  key_press(KEY_SHIFT);
  EXPECT_TRUE(held(KEY_LEFT));
  EXPECT_EQ(shift_state(), 1);
  key_release_all();
  EXPECT_FALSE(held(KEY_LEFT));
  EXPECT_EQ(shift_state(), 0);
  EXPECT_FALSE(key_is_down(KEY_LEFT));
}

TEST_F(Keyboard, KeysOutsideTheMatrixAreIgnored) {
  key_press(-1);
  key_press(KEY_CODE_COUNT);
  key_release(KEY_CODE_COUNT + 5);
  EXPECT_EQ(key_queued(), 0u);
  EXPECT_EQ(key_sense(16), 0);
  EXPECT_EQ(key_sense(-1), 0);
}

class KeyboardHolders : public Keyboard {};

// Physical keys that hold one PC-98 key: it goes down with the first and up
// with the last, whichever source each comes from. Each step is a physical
// key going down or up; after it the PC-98 key is down or not, and what the
// step typed: a press types RETURN, a second holder's press is a repeat of a
// key held over the test's flush, which types nothing.
TEST_F(KeyboardHolders, AKeyHeldByTwoPhysicalKeysGoesUpWithTheLast) {
  struct Step {
    bool down;
    KeySource source;
    int physical;
    bool held_after;
    const char* typed;  // what the step typed
  };
  constexpr KeySource KB = KeySource::Keyboard;
  constexpr KeySource PAD = KeySource::Gamepad;
  struct Case {
    const char* what;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"both SHIFT-like keys of the keyboard",
       {{true, KB, 1, true, "\r"},
        {true, KB, 2, true, ""},
        {false, KB, 1, true, ""},
        {false, KB, 2, false, ""}}},
      {"a key of the keyboard and a pad's button",
       {{true, KB, 1, true, "\r"},
        {true, PAD, 1, true, ""},
        {false, KB, 1, true, ""},
        {false, PAD, 1, false, ""}}},
      {"the pad's button first, the keyboard's up last",
       {{true, PAD, 7, true, "\r"},
        {true, KB, 7, true, ""},
        {false, PAD, 7, true, ""},
        {false, KB, 7, false, ""}}},
      {"one physical key down twice is a repeat and one release",
       {{true, KB, 3, true, "\r"}, {true, KB, 3, true, ""}, {false, KB, 3, false, ""}}},
      {"a key that is not down lets nothing go",
       {{true, KB, 1, true, "\r"},
        {false, KB, 2, true, ""},
        {false, PAD, 1, true, ""},
        {false, KB, 1, false, ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    machine_reset();
    for (size_t i = 0; i < c.steps.size(); ++i) {
      SCOPED_TRACE(i);
      const Step& step = c.steps[i];
      if (step.down) {
        key_holder_down(step.source, step.physical, KEY_RETURN);
      } else {
        key_holder_up(step.source, step.physical);
      }
      EXPECT_EQ(key_is_down(KEY_RETURN), step.held_after);
      EXPECT_EQ(key_holder_holds(KEY_RETURN), step.held_after);
      EXPECT_EQ(drain(), step.typed);
    }
  }
}

TEST_F(KeyboardHolders, APadPulledOutOrTheKeyboardLostLetsItsKeysGo) {
  key_holder_down(KeySource::Keyboard, 1, KEY_UP);
  key_holder_down(KeySource::Gamepad, 1, KEY_UP);
  key_holder_down(KeySource::Gamepad, 2, KEY_LEFT);
  key_holders_release(KeySource::Gamepad);
  EXPECT_TRUE(key_is_down(KEY_UP)) << "the keyboard still holds it";
  EXPECT_FALSE(key_is_down(KEY_LEFT));
  key_holder_down(KeySource::Gamepad, 2, KEY_LEFT);
  key_release_all();
  EXPECT_FALSE(key_is_down(KEY_UP));
  EXPECT_FALSE(key_holder_holds(KEY_UP));
  EXPECT_FALSE(key_holder_holds(KEY_LEFT));
  // The holders are forgotten: the next press is a press, not a repeat of one.
  drain();
  key_holder_down(KeySource::Keyboard, 1, KEY_UP);
  EXPECT_TRUE(key_is_down(KEY_UP));
  EXPECT_EQ(drain(), "\x1e");
}

TEST_F(KeyboardHolders, MoreHoldersThanTheKeyboardKeepsStillPressTheKey) {
  for (int i = 0; i < static_cast<int>(KEY_HOLDERS); ++i) {
    key_holder_down(KeySource::Keyboard, i, KEY_SPACE);
  }
  key_holder_down(KeySource::Keyboard, 1000, KEY_RETURN);
  EXPECT_TRUE(key_is_down(KEY_RETURN));
}

}  // namespace
