// The picture: the machine's screen composed for the page's canvas, on the
// page's request, and only when it may have changed.
#include <emscripten.h>

#include <array>
#include <cstring>

#include "platform/compose.h"
#include "platform/console.h"
#include "platform/gfx.h"
#include "platform/hosts/web/web_parts.h"

namespace {

constexpr int PIXELS = GFX_WIDTH * GFX_HEIGHT;

std::array<uint32_t, PIXELS> composed;
std::array<uint32_t, PIXELS> shown;
// The canvas's bytes: red, green, blue, alpha for every pixel.
std::array<uint32_t, PIXELS> rgba;
bool changed = true;
bool ever_shown = false;

}  // namespace

void video_mark_changed() { changed = true; }

extern "C" EMSCRIPTEN_KEEPALIVE uint8_t* web_frame() {
  if (!changed) return nullptr;
  changed = false;
  compose_frame(composed.data());
  if (ever_shown && std::memcmp(composed.data(), shown.data(), sizeof shown) == 0) return nullptr;
  shown = composed;
  ever_shown = true;
  // 0x00RRGGBB becomes the bytes R, G, B, 255 (wasm is little-endian).
  for (int i = 0; i < PIXELS; ++i) {
    const uint32_t p = shown[static_cast<size_t>(i)];
    rgba[static_cast<size_t>(i)] =
        0xFF000000u | (p & 0x0000FF00u) | (p >> 16 & 0xFFu) | (p & 0xFFu) << 16;
  }
  return reinterpret_cast<uint8_t*>(rgba.data());
}

// The console's cursor shows while the game reads a typed line: the page
// offers its name field then.
extern "C" EMSCRIPTEN_KEEPALIVE int web_cursor_visible() { return con_cursor_visible() ? 1 : 0; }
