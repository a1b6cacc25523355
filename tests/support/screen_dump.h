// Test support: reading what kadrix-headless leaves behind (the state JSON,
// the PGM of the surface) and drawing the same HUD text for comparison.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/gfx.h"
#include "platform/hosts/headless/headless.h"

namespace screen_dump {

// A number field of the state file, e.g. "level": 2; -99999 when missing.
inline int state_number(const std::string& json, const std::string& key) {
  const size_t at = json.find("\"" + key + "\"");
  if (at == std::string::npos) return -99999;
  return std::atoi(json.c_str() + json.find(':', at) + 1);
}

// The colour index of pixel (x, y) of a PGM dump, or -1 when the dump is not
// a 640 x 400 one.
inline int pgm_pixel(const std::string& pgm, int x, int y) {
  const std::string header = "P5\n640 400\n15\n";
  if (pgm.size() != header.size() + 640 * 400 || pgm.compare(0, header.size(), header) != 0)
    return -1;
  return static_cast<uint8_t>(pgm[header.size() + static_cast<size_t>(y * 640 + x)]);
}

// The colour indices of a rectangle of a PGM dump.
inline std::vector<int> pgm_area(const std::string& pgm, int left, int top, int right, int bottom) {
  std::vector<int> area;
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x) area.push_back(pgm_pixel(pgm, x, y));
  return area;
}

// The same rectangle with only `text` drawn at its top-left in `colour`, in
// the HUD's text size.
inline std::vector<int> drawn_area(const std::string& text, int colour, int left, int top,
                                   int right, int bottom) {
  std::vector<int> area;
  headless::run({}, [&] {
    gfx_open();
    gfx_text_scale(3, 1, 2, 1);
    gfx_set_colour(colour);
    gfx_text(left, top, text.c_str());
    for (int y = top; y <= bottom; ++y)
      for (int x = left; x <= right; ++x) area.push_back(gfx_get_pixel(x, y));
    return 0;
  });
  return area;
}

}  // namespace screen_dump
