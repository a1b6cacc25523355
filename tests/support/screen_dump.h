// Test support: reading what kadrix-headless leaves behind (the state JSON,
// the PGM of the surface, the PNG as an image viewer reads it with libpng)
// and drawing the same HUD text for comparison.
#pragma once
#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <cstring>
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

// A PNG as libpng reads it: its header, and its pixels as 0xRRGGBB row by row
// when it is an 8-bit RGB picture that decodes whole.
struct Png {
  int width = 0, height = 0;
  int bit_depth = 0, colour_type = -1, interlace = -1;
  std::vector<uint32_t> pixels;
  std::string error;  // empty when the file was read whole, to its end
};

namespace detail {
struct PngSource {
  const std::string& bytes;
  size_t at;
  std::string& error;
};
inline void png_read_bytes(png_structp png, png_bytep out, png_size_t count) {
  auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
  if (count > source->bytes.size() - source->at) png_error(png, "the file ends too soon");
  std::memcpy(out, source->bytes.data() + source->at, count);
  source->at += count;
}
[[noreturn]] inline void png_failed(png_structp png, png_const_charp message) {
  static_cast<PngSource*>(png_get_error_ptr(png))->error = message;
  png_longjmp(png, 1);
}
// A warning is a fault of the file too (an ancillary chunk's CRC, say).
inline void png_warned(png_structp png, png_const_charp message) {
  std::string& error = static_cast<PngSource*>(png_get_error_ptr(png))->error;
  if (error.empty()) error = std::string("warning: ") + message;
}

// Reads `source` into `out` under libpng; false, with out.error said, when
// libpng stops. Everything it changes after the setjmp lies behind pointers,
// so that nothing is lost on the jump back.
inline bool read_png_into(PngSource* source, Png* out, std::vector<png_byte>* row) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, source, png_failed, png_warned);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    out->error = "libpng could not start";
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, source, png_read_bytes);
  png_read_info(png, info);
  png_uint_32 width = 0, height = 0;
  png_get_IHDR(png, info, &width, &height, &out->bit_depth, &out->colour_type, &out->interlace,
               nullptr, nullptr);
  out->width = static_cast<int>(width);
  out->height = static_cast<int>(height);
  if (out->bit_depth != 8 || out->colour_type != PNG_COLOR_TYPE_RGB ||
      out->interlace != PNG_INTERLACE_NONE)
    png_error(png, "not an 8-bit RGB picture without interlace");
  row->resize(3 * static_cast<size_t>(width));
  for (png_uint_32 y = 0; y < height; ++y) {
    png_read_row(png, row->data(), nullptr);
    for (size_t x = 0; x < width; ++x)
      out->pixels.push_back(static_cast<uint32_t>((*row)[3 * x]) << 16 |
                            static_cast<uint32_t>((*row)[3 * x + 1]) << 8 | (*row)[3 * x + 2]);
  }
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}
}  // namespace detail

// Reads the bytes of a PNG file with libpng, every chunk's CRC checked.
inline Png read_png(const std::string& bytes) {
  Png out;
  detail::PngSource source{bytes, 0, out.error};
  std::vector<png_byte> row;
  if (detail::read_png_into(&source, &out, &row) && out.error.empty() && source.at != bytes.size())
    out.error = "bytes after the end chunk";
  if (!out.error.empty()) out.pixels.clear();
  return out;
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
