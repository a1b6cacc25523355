// The graphics plane as the game's screens use it: what opening the plane
// again puts back before the title, the HUD and the ranking draw.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/font.h"
#include "platform/gfx.h"
#include "platform/machine.h"

namespace {

class GfxDraw : public ::testing::Test {
 protected:
  void SetUp() override {
    machine_reset();
    ASSERT_EQ(gfx_open(), 0);
  }
  void TearDown() override { machine_reset(); }
};

// The smallest box holding every pixel of `colour`; false when there is none.
bool bounds_of(int colour, int& left, int& top, int& right, int& bottom) {
  left = GFX_WIDTH;
  top = GFX_HEIGHT;
  right = bottom = -1;
  for (int y = 0; y < GFX_HEIGHT; ++y) {
    for (int x = 0; x < GFX_WIDTH; ++x) {
      if (gfx_get_pixel(x, y) != colour) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  return right >= 0;
}

TEST_F(GfxDraw, OpeningAgainPutsBackTheFillColourTheJustificationAndTheCellSize) {
  ASSERT_NE(font_8x16('H'), nullptr) << "the 8 x 16 glyph of H";
  // The same "H" drawn on a fresh plane and on one reopened after the game
  // had changed every setting must land on the same pixels.
  gfx_set_colour(9);
  gfx_text(100, 100, "H");
  int want_left, want_top, want_right, want_bottom;
  ASSERT_TRUE(bounds_of(9, want_left, want_top, want_right, want_bottom));
  EXPECT_GE(want_left, 100);
  EXPECT_GE(want_top, 100);
  EXPECT_LT(want_right, 108);
  EXPECT_LT(want_bottom, 116);

  gfx_set_fill(1, 3);
  gfx_text_scale(3, 1, 2, 1);
  gfx_text_justify(GFX_CENTRE_TEXT, 1);
  gfx_close();
  ASSERT_EQ(gfx_open(), 0);
  gfx_fill_rect(0, 0, 1, 1);
  EXPECT_EQ(gfx_get_pixel(1, 1), 15) << "the fill colour is 15 again";
  gfx_set_colour(9);
  gfx_text(100, 100, "H");
  int left, top, right, bottom;
  ASSERT_TRUE(bounds_of(9, left, top, right, bottom));
  EXPECT_EQ(left, want_left);
  EXPECT_EQ(top, want_top);
  EXPECT_EQ(right, want_right);
  EXPECT_EQ(bottom, want_bottom);
}

}  // namespace
