// The window: the machine's picture scaled to the window or the screen,
// shown only when it changed, and only within a wait of the game that has
// room for it: the game's frame lasts its wait and its own work, never a
// present more. A changed picture is shown at the start of the wait, which
// leaves the present the most room.
//
// The picture has square pixels (640 x 400 is 16:10, as on the PC-98's own
// monitor), or with F10 the shape of a 4:3 screen (640 x 480), as players of
// CRT-era screens saw it. It fills the window or the screen with "sharp"
// scaling: the largest whole multiple drawn with crisp pixels, then stretched
// smoothly by the small rest, so no pixel comes out thicker than another.
// With the whole-multiples setting it is drawn in whole multiples only, with
// black bars. Ctrl and + or - step the window through whole multiples.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "platform/compose.h"
#include "platform/gfx.h"
#include "platform/hosts/sdl/sdl_parts.h"

namespace {

constexpr int PIXELS = GFX_WIDTH * GFX_HEIGHT;
// The picture's height in the shape of a 4:3 screen.
constexpr int CRT_HEIGHT = 480;
constexpr auto DEFAULT_REFRESH = std::chrono::microseconds(16667);
// Waits too short for any present (a very small /S, or a slow full screen
// with SHIFT held) would never show a picture: one held back this long is
// shown at the start of the next wait even though that wait runs late.
constexpr auto HELD_TOO_LONG = std::chrono::milliseconds(100);
constexpr int ICON_MULTIPLE = 2;

SDL_Window* window = nullptr;
SDL_Renderer* renderer = nullptr;
// The picture at 640 x 400, drawn with crisp pixels.
SDL_Texture* texture = nullptr;
// The picture at a whole multiple, stretched smoothly by the rest.
SDL_Texture* sharp = nullptr;
int sharp_w = 0;
int sharp_h = 0;
bool sharp_stale = true;

// The picture being composed and the one the texture holds.
std::array<uint32_t, PIXELS> composed;
std::array<uint32_t, PIXELS> shown;

bool changed = true;      // the game ran since the last compose
bool wait_begun = false;  // the next look is the first of a wait
bool damaged = true;      // the window must be drawn again whatever the picture
bool ever_shown = false;
// When the last present ended.
WaitClock::time_point last_look{};
// Since when a picture has been held back for want of time, if it is.
WaitClock::time_point held_since{};
bool held = false;
WaitClock::duration refresh = DEFAULT_REFRESH;
// How long the last presents took (compose, upload, draw and present), so
// that a wait is not overrun.
std::array<WaitClock::duration, 8> recent_presents{};
size_t present_count = 0;
// Room kept beyond the estimate, for the scheduler's whims.
constexpr auto PRESENT_MARGIN = std::chrono::microseconds(1000);

bool playing = false;
bool pointer_hidden = false;
void (*overlay)(SDL_Renderer*, const SDL_Rect&) = nullptr;

// How long the next present may take: half as much again as the recent
// ones took (their median, which a rare slow one does not sway), and a
// margin.
WaitClock::duration present_estimate() {
  auto sorted = recent_presents;
  std::sort(sorted.begin(), sorted.end());
  const auto typical = sorted[sorted.size() / 2];
  return typical + typical / 2 + PRESENT_MARGIN;
}

int picture_height() { return desktop_settings().four_by_three ? CRT_HEIGHT : GFX_HEIGHT; }

bool full_screen() {
  return window != nullptr && (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
}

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

// The largest whole multiple of the picture that the usable area of the
// window's screen holds, at least 1.
int largest_scale() {
  const int display = window != nullptr ? std::max(SDL_GetWindowDisplayIndex(window), 0) : 0;
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(display, &usable) != 0) return 2;
  int top = 0;
  int left = 0;
  int bottom = 0;
  int right = 0;
  if (window == nullptr || SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) != 0) {
    top = left = bottom = right = 0;
  }
  const int fits =
      std::min((usable.w - left - right) / GFX_WIDTH, (usable.h - top - bottom) / picture_height());
  return std::max(fits, 1);
}

// Gives the window the size of the whole multiple `scale`, and brings it
// back onto its screen where the larger size would stand out of it.
void size_window(int scale) {
  const int w = GFX_WIDTH * scale;
  const int h = picture_height() * scale;
  SDL_SetWindowSize(window, w, h);
  const int display = std::max(SDL_GetWindowDisplayIndex(window), 0);
  SDL_Rect usable;
  int x = 0;
  int y = 0;
  SDL_GetWindowPosition(window, &x, &y);
  if (SDL_GetDisplayUsableBounds(display, &usable) == 0 &&
      (x < usable.x || y < usable.y || x + w > usable.x + usable.w ||
       y + h > usable.y + usable.h)) {
    SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED_DISPLAY(display),
                          SDL_WINDOWPOS_CENTERED_DISPLAY(display));
  }
  damaged = true;
}

// The pointer is hidden in full screen, and in the window while the game
// plays; it shows where the game waits for a key.
void show_pointer() {
  const bool hide = full_screen() || playing;
  if (hide == pointer_hidden) return;
  pointer_hidden = hide;
  SDL_ShowCursor(hide ? SDL_DISABLE : SDL_ENABLE);
}

// Where the picture goes in the drawable area, centred: as large as its
// shape allows, or with whole multiples only the largest that fits (and
// shrunk to fit a window smaller than the picture).
SDL_Rect picture_place(int out_w, int out_h) {
  const int tall = picture_height();
  if (desktop_settings().whole_multiples) {
    const int scale = std::min(out_w / GFX_WIDTH, out_h / tall);
    if (scale >= 1) {
      const int w = GFX_WIDTH * scale;
      const int h = tall * scale;
      return SDL_Rect{(out_w - w) / 2, (out_h - h) / 2, w, h};
    }
  }
  int w = out_w;
  int h = out_h;
  // Products in 32 bits: drawable sizes stay far below 2^15.
  if (out_w * tall < out_h * GFX_WIDTH) {
    h = out_w * tall / GFX_WIDTH;
  } else {
    w = out_h * GFX_WIDTH / tall;
  }
  return SDL_Rect{(out_w - w) / 2, (out_h - h) / 2, w, h};
}

// The picture at 640 sx x 400 sy, crisp, to be stretched smoothly; null
// where the renderer cannot draw into a texture.
SDL_Texture* sharp_picture(int sx, int sy) {
  const int w = GFX_WIDTH * sx;
  const int h = GFX_HEIGHT * sy;
  if (sharp == nullptr || sharp_w != w || sharp_h != h) {
    if (sharp != nullptr) SDL_DestroyTexture(sharp);
    sharp = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
    sharp_w = w;
    sharp_h = h;
    sharp_stale = true;
    if (sharp == nullptr) return nullptr;
    SDL_SetTextureScaleMode(sharp, SDL_ScaleModeLinear);
  }
  if (sharp_stale) {
    if (SDL_SetRenderTarget(renderer, sharp) != 0) return nullptr;
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    SDL_SetRenderTarget(renderer, nullptr);
    sharp_stale = false;
  }
  return sharp;
}

// Draws the picture into the window and presents it.
void draw_window() {
  const auto start = WaitClock::now();
  int out_w = 0;
  int out_h = 0;
  if (SDL_GetRendererOutputSize(renderer, &out_w, &out_h) != 0) return;
  const SDL_Rect place = picture_place(out_w, out_h);
  const int sx = std::max(1, place.w / GFX_WIDTH);
  const int sy = std::max(1, place.h / GFX_HEIGHT);
  SDL_Texture* source = texture;
  if (place.w != GFX_WIDTH * sx || place.h != GFX_HEIGHT * sy) {
    if (SDL_Texture* stretched = sharp_picture(sx, sy)) source = stretched;
  }
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  SDL_RenderClear(renderer);
  SDL_RenderCopy(renderer, source, nullptr, &place);
  if (overlay != nullptr) overlay(renderer, place);
  SDL_RenderPresent(renderer);
  timing_note_present(start, WaitClock::now());
}

// The window's icon: the title's letters, twice the size of their art.
void set_icon() {
  const int size = WINDOW_ICON.size * ICON_MULTIPLE;
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormat(0, size, size, 32, SDL_PIXELFORMAT_ARGB8888);
  if (icon == nullptr) return;
  for (int y = 0; y < size; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(icon->pixels) + y * icon->pitch);
    const char* art = WINDOW_ICON.rows[y / ICON_MULTIPLE];
    for (int x = 0; x < size; ++x) {
      uint32_t rgb = 0;
      for (const IconColour& colour : WINDOW_ICON.colours) {
        if (colour.key == art[x / ICON_MULTIPLE]) rgb = colour.rgb;
      }
      row[x] = 0xFF000000u | rgb;
    }
  }
  SDL_SetWindowIcon(window, icon);
  SDL_FreeSurface(icon);
}

}  // namespace

bool video_open() {
  DesktopSettings& settings = desktop_settings();
  const int scale = std::clamp(settings.window_scale, 1, largest_scale());
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (settings.full_screen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window = SDL_CreateWindow("KADRIX", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                            GFX_WIDTH * scale, picture_height() * scale, flags);
  if (window == nullptr) return false;
  // Presents are paced here, not by the driver: a blocking present would
  // spoil the millisecond waits of the game.
  renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_TARGETTEXTURE);
  if (renderer == nullptr) renderer = SDL_CreateRenderer(window, -1, 0);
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
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer, &info) == 0) timing_note_renderer(info.name);
  SDL_SetWindowMinimumSize(window, GFX_WIDTH / 2, GFX_HEIGHT / 2);
  set_icon();
  measure_refresh();
  shown.fill(0);
  SDL_UpdateTexture(texture, nullptr, shown.data(), GFX_WIDTH * 4);
  changed = true;
  damaged = true;
  ever_shown = false;
  held = false;
  sharp_stale = true;
  recent_presents.fill({});
  playing = false;
  pointer_hidden = false;
  show_pointer();
  draw_window();
  return true;
}

void video_close() {
  if (sharp != nullptr) SDL_DestroyTexture(sharp);
  if (texture != nullptr) SDL_DestroyTexture(texture);
  if (renderer != nullptr) SDL_DestroyRenderer(renderer);
  if (window != nullptr) SDL_DestroyWindow(window);
  sharp = nullptr;
  texture = nullptr;
  renderer = nullptr;
  window = nullptr;
}

bool video_is_open() { return window != nullptr; }

void video_mark_changed() { changed = true; }

void video_begin_wait() {
  changed = true;
  wait_begun = true;
}

void video_mark_damaged() {
  damaged = true;
  if (window != nullptr) measure_refresh();
}

void video_update(WaitClock::time_point now, WaitClock::time_point deadline) {
  if (window == nullptr || (!changed && !damaged)) return;
  // A present that might overrun the game's wait waits for the next wait.
  const bool first_look = wait_begun;
  wait_begun = false;
  if (ever_shown && deadline - now < present_estimate()) {
    if (!held) {
      held = true;
      held_since = now;
    }
    const bool forced = first_look && deadline > now && now - held_since >= HELD_TOO_LONG;
    if (!forced) return;
  }
  if (changed) {
    changed = false;
    compose_frame(composed.data());
    const bool same = std::memcmp(composed.data(), shown.data(), sizeof shown) == 0;
    if (same && !damaged && ever_shown) {
      held = false;
      return;
    }
    if (!same) {
      shown = composed;
      SDL_UpdateTexture(texture, nullptr, shown.data(), GFX_WIDTH * 4);
      sharp_stale = true;
    }
  }
  draw_window();
  damaged = false;
  ever_shown = true;
  held = false;
  last_look = WaitClock::now();
  recent_presents[present_count++ % recent_presents.size()] = last_look - now;
}

void video_show_now() {
  if (window == nullptr) return;
  compose_frame(composed.data());
  if (composed != shown || !ever_shown) {
    shown = composed;
    SDL_UpdateTexture(texture, nullptr, shown.data(), GFX_WIDTH * 4);
    sharp_stale = true;
  }
  draw_window();
  changed = false;
  damaged = false;
  ever_shown = true;
  held = false;
}

void video_set_overlay(void (*draw)(SDL_Renderer*, const SDL_Rect&)) { overlay = draw; }

void video_set_title(const char* title) {
  if (window != nullptr) SDL_SetWindowTitle(window, title);
}

WaitClock::time_point video_next_due() {
  if (window == nullptr || (!changed && !damaged)) return WaitClock::time_point::max();
  return held ? WaitClock::time_point::max() : WaitClock::now();
}

WaitClock::duration video_refresh_period() { return refresh; }

void video_set_playing(bool in_play) {
  playing = in_play;
  if (window != nullptr) show_pointer();
}

bool video_playing() { return playing; }

void video_toggle_fullscreen() {
  if (window == nullptr) return;
  DesktopSettings& settings = desktop_settings();
  settings.full_screen = !full_screen();
  SDL_SetWindowFullscreen(window, settings.full_screen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  if (!settings.full_screen) size_window(std::clamp(settings.window_scale, 1, largest_scale()));
  damaged = true;
  show_pointer();
  settings_save();
}

void video_step_scale(int step) {
  if (window == nullptr) return;
  DesktopSettings& settings = desktop_settings();
  int next = settings.window_scale + step;
  if (!full_screen()) {
    // From a window dragged to some other size, to the next multiple.
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(window, &w, &h);
    const int below = std::min(w / GFX_WIDTH, h / picture_height());
    const bool exact = w == GFX_WIDTH * below && h == picture_height() * below;
    next = step > 0 ? below + 1 : (exact ? below - 1 : below);
  }
  next = std::clamp(next, 1, largest_scale());
  if (!full_screen()) size_window(next);
  if (next == settings.window_scale) return;
  settings.window_scale = next;
  settings_save();
}

void video_toggle_aspect() {
  if (window == nullptr) return;
  DesktopSettings& settings = desktop_settings();
  settings.four_by_three = !settings.four_by_three;
  if (!full_screen()) size_window(std::clamp(settings.window_scale, 1, largest_scale()));
  damaged = true;
  settings_save();
}
