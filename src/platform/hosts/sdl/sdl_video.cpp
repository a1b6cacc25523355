// The window: the machine's picture, scaled by whole multiples with black
// bars, shown at most once per display refresh and only when it may have
// changed.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "platform/compose.h"
#include "platform/gfx.h"
#include "platform/hosts/sdl/sdl_parts.h"

namespace {

constexpr int PIXELS = GFX_WIDTH * GFX_HEIGHT;
constexpr auto DEFAULT_REFRESH = std::chrono::microseconds(16667);

SDL_Window* window = nullptr;
SDL_Renderer* renderer = nullptr;
SDL_Texture* texture = nullptr;

// The picture being composed and the one the texture holds.
std::array<uint32_t, PIXELS> composed;
std::array<uint32_t, PIXELS> shown;

bool changed = true;  // the game ran since the last compose
bool damaged = true;  // the window must be drawn again whatever the picture
bool ever_shown = false;
// The last compose or present: the picture is looked at once a refresh.
WaitClock::time_point last_look{};
WaitClock::duration refresh = DEFAULT_REFRESH;
// How long a present has been taking, so that a short wait is not overrun.
WaitClock::duration present_cost{};

// The refresh period of the display the window stands on.
void measure_refresh() {
  refresh = DEFAULT_REFRESH;
  SDL_DisplayMode mode;
  const int display = SDL_GetWindowDisplayIndex(window);
  if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0) {
    refresh = std::chrono::duration_cast<WaitClock::duration>(std::chrono::seconds(1)) /
              mode.refresh_rate;
  }
}

// The whole multiple of 640 x 400 that a window of twice the size would
// have, made smaller where the usable screen area cannot hold it.
int opening_scale() {
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return 2;
  const int fits = std::min(usable.w / GFX_WIDTH, usable.h / GFX_HEIGHT);
  return std::clamp(fits, 1, 2);
}

// Where the picture goes in the drawable area: the largest whole multiple
// that fits, centred; a window smaller than the picture shrinks it to fit.
SDL_Rect picture_place(int out_w, int out_h) {
  const int scale = std::min(out_w / GFX_WIDTH, out_h / GFX_HEIGHT);
  int w = GFX_WIDTH * scale;
  int h = GFX_HEIGHT * scale;
  if (scale < 1) {
    // Products in 32 bits: drawable sizes stay far below 2^15.
    if (out_w * GFX_HEIGHT < out_h * GFX_WIDTH) {
      w = out_w;
      h = out_w * GFX_HEIGHT / GFX_WIDTH;
    } else {
      h = out_h;
      w = out_h * GFX_WIDTH / GFX_HEIGHT;
    }
  }
  return SDL_Rect{(out_w - w) / 2, (out_h - h) / 2, w, h};
}

// Draws the texture into the window and presents it.
void draw_window() {
  const auto start = WaitClock::now();
  int out_w = 0;
  int out_h = 0;
  if (SDL_GetRendererOutputSize(renderer, &out_w, &out_h) != 0) return;
  const SDL_Rect place = picture_place(out_w, out_h);
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  SDL_RenderClear(renderer);
  SDL_RenderCopy(renderer, texture, nullptr, &place);
  SDL_RenderPresent(renderer);
  timing_note_present(start, WaitClock::now());
}

}  // namespace

bool video_open() {
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  const int scale = opening_scale();
  window =
      SDL_CreateWindow("KADRIX", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, GFX_WIDTH * scale,
                       GFX_HEIGHT * scale, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (window == nullptr) return false;
  // Presents are paced here, not by the driver: a blocking present would
  // spoil the millisecond waits of the game.
  renderer = SDL_CreateRenderer(window, -1, 0);
  if (renderer == nullptr) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  if (renderer != nullptr) {
    texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_XRGB8888, SDL_TEXTUREACCESS_STREAMING,
                                GFX_WIDTH, GFX_HEIGHT);
  }
  if (texture == nullptr) {
    video_close();
    return false;
  }
  SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
  SDL_SetWindowMinimumSize(window, GFX_WIDTH / 2, GFX_HEIGHT / 2);
  measure_refresh();
  shown.fill(0);
  SDL_UpdateTexture(texture, nullptr, shown.data(), GFX_WIDTH * 4);
  changed = true;
  damaged = true;
  ever_shown = false;
  present_cost = {};
  draw_window();
  return true;
}

void video_close() {
  if (texture != nullptr) SDL_DestroyTexture(texture);
  if (renderer != nullptr) SDL_DestroyRenderer(renderer);
  if (window != nullptr) SDL_DestroyWindow(window);
  texture = nullptr;
  renderer = nullptr;
  window = nullptr;
}

bool video_is_open() { return window != nullptr; }

void video_mark_changed() { changed = true; }

void video_mark_damaged() {
  damaged = true;
  if (window != nullptr) measure_refresh();
}

void video_update(WaitClock::time_point now, WaitClock::time_point deadline) {
  if (window == nullptr || (!changed && !damaged)) return;
  const auto since = now - last_look;
  if (ever_shown && since < refresh) return;
  // A present that would overrun the caller's deadline waits for a later
  // chance, unless the picture has already been held back too long.
  if (ever_shown && now + present_cost > deadline && since < 2 * refresh) return;
  if (changed) {
    changed = false;
    last_look = now;
    compose_frame(composed.data());
    const bool same = std::memcmp(composed.data(), shown.data(), sizeof shown) == 0;
    if (same && !damaged && ever_shown) return;
    shown = composed;
    SDL_UpdateTexture(texture, nullptr, shown.data(), GFX_WIDTH * 4);
  }
  draw_window();
  damaged = false;
  ever_shown = true;
  last_look = WaitClock::now();
  // Remember the slowest of recent presents, letting the figure fall slowly.
  present_cost = std::max(last_look - now, present_cost - present_cost / 8);
}

WaitClock::time_point video_next_due() {
  if (window == nullptr || (!changed && !damaged)) return WaitClock::time_point::max();
  return last_look + refresh;
}

WaitClock::duration video_refresh_period() { return refresh; }

void video_toggle_fullscreen() {
  if (window == nullptr) return;
  const bool full =
      (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  damaged = true;
}
