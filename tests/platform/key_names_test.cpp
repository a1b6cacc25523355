// The keys' names, as scripts, recordings and the settings write them: every
// name reads back as its key, and the game's keys keep the names scripts have
// always given them.
#include "platform/key_names.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

TEST(KeyNames, EveryKeysNameReadsBackAsThatKeyAndNoTwoKeysShareOne) {
  std::set<std::string> seen;
  for (int code = 0; code < KEY_CODE_COUNT; ++code) {
    SCOPED_TRACE(code);
    const std::string name(key_name(code));
    ASSERT_FALSE(name.empty());
    EXPECT_EQ(key_code_named(name), code) << name;
    EXPECT_TRUE(seen.insert(name).second) << name << " names two keys";
  }
  EXPECT_EQ(key_name(-1), "");
  EXPECT_EQ(key_name(KEY_CODE_COUNT), "");
  EXPECT_EQ(key_code_named("K80"), -1);
  EXPECT_EQ(key_code_named("NOSUCHKEY"), -1);
}

TEST(KeyNames, TheGameKeysHaveTheScriptsNames) {
  struct Case {
    const char* name;
    int code;
  };
  const Case cases[] = {
      {"ESC", KEY_ESC},   {"SPACE", KEY_SPACE}, {"RETURN", KEY_RETURN}, {"UP", KEY_UP},
      {"DOWN", KEY_DOWN}, {"LEFT", KEY_LEFT},   {"RIGHT", KEY_RIGHT},   {"KP8", KEY_PAD8},
      {"KP4", KEY_PAD4},  {"KP6", KEY_PAD6},    {"KP2", KEY_PAD2},      {"STOP", KEY_STOP},
      {"SHIFT", KEY_SHIFT},
  };
  ASSERT_EQ(GAME_KEYS.size(), std::size(cases));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(key_name(c.code), c.name);
    EXPECT_EQ(key_code_named(c.name), c.code);
  }
  EXPECT_EQ(game_key_names(), "ESC SPACE RETURN UP DOWN LEFT RIGHT KP8 KP4 KP6 KP2 STOP SHIFT");
}

}  // namespace
