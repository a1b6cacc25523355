// Pictures of the machine as it stands (see picture.h).
#include "platform/picture.h"

#include <fcntl.h>
#include <png.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <string_view>
#include <vector>

#include "platform/compose.h"
#include "platform/console.h"
#include "platform/gfx.h"
#include "platform/sjis.h"

namespace {

// Opens a file of a new name beside `path` (PATH.PID.N.tmp) for writing and
// puts its name in `temp`; null when none could be made.
std::FILE* open_beside(const std::string& path, std::string& temp) {
  // The desktop writes its screenshots on a thread of their own.
  static std::atomic<unsigned> made = 0;
  // A name left by an earlier run of the same process id is passed over.
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp = path + "." + std::to_string(getpid()) + "." + std::to_string(made++) + ".tmp";
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      std::FILE* file = fdopen(fd, "wb");
      if (!file) {
        close(fd);
        unlink(temp.c_str());
      }
      return file;
    }
    if (errno != EEXIST) return nullptr;
  }
  return nullptr;
}

// Writes a file through `write(FILE*)`, which says whether all went out,
// into a new file that replaces `path` only when it is whole.
template <typename Write>
bool write_replacing(const std::string& path, Write write) {
  std::string temp;
  std::FILE* file = open_beside(path, temp);
  if (!file) return false;
  bool ok = write(file);
  ok = std::fclose(file) == 0 && ok;
  ok = ok && std::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) std::remove(temp.c_str());
  return ok;
}

bool write_bytes(const std::string& path, std::string_view bytes) {
  return write_replacing(path, [&](std::FILE* file) {
    return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  });
}

// libpng's error handler must not return: back to the setjmp in write_png.
// Its messages are not shown; the caller reports the failed write.
[[noreturn]] void png_failed(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void png_warned(png_structp, png_const_charp) {}

// The screens are areas of one colour with lines and text in a few colours:
// deflate finds their repeats best on the pixels as they are, so no row is
// filtered, and zlib's middle level gives small files quickly. Settings that
// never vary give the same bytes for the same picture.
constexpr int PNG_FILTERS = PNG_FILTER_NONE;
constexpr int PNG_LEVEL = 6;

bool write_png(std::FILE* file, const uint32_t* pixels, int width, int height) {
  if (width <= 0 || height <= 0) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, png_failed, png_warned);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  std::vector<png_byte> row(3 * static_cast<size_t>(width));
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTERS);
  png_set_compression_level(png, PNG_LEVEL);
  png_set_compression_strategy(png, Z_DEFAULT_STRATEGY);
  png_set_compression_mem_level(png, 8);
  png_set_compression_window_bits(png, 15);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    const uint32_t* from = pixels + static_cast<size_t>(y) * static_cast<size_t>(width);
    for (size_t x = 0; x < static_cast<size_t>(width); ++x) {
      row[3 * x] = static_cast<png_byte>(from[x] >> 16);
      row[3 * x + 1] = static_cast<png_byte>(from[x] >> 8);
      row[3 * x + 2] = static_cast<png_byte>(from[x]);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

// True for the one-byte codes that show nothing: control bytes, DEL and the
// bytes no character of code page 932 has.
bool is_unprintable_byte(unsigned code) {
  return code < 0x20 || code == 0x7F || code == 0x80 || code == 0xA0 || code >= 0xFD;
}

// The UTF-8 text of one cell's character, or blanks as wide as it when it has
// no printable character.
std::string cell_text(const ConCell& cell) {
  const bool wide = cell.part == 1;
  const std::string blank = wide ? "  " : " ";
  std::string sjis;
  if (cell.code > 0xFF) {
    sjis += static_cast<char>(cell.code >> 8);
    sjis += static_cast<char>(cell.code & 0xFF);
  } else {
    if (is_unprintable_byte(cell.code)) return blank;
    sjis += static_cast<char>(cell.code);
  }
  const std::string utf8 = sjis_to_utf8(sjis);
  // U+FFFD: the decoder found no character there.
  if (utf8.empty() || utf8.find("\xEF\xBF\xBD") != std::string::npos) return blank;
  return utf8;
}

}  // namespace

bool png_write_rgb(const std::string& path, const uint32_t* pixels, int width, int height) {
  return write_replacing(path,
                         [&](std::FILE* file) { return write_png(file, pixels, width, height); });
}

bool picture_write_png(const std::string& path) {
  std::vector<uint32_t> frame(static_cast<size_t>(GFX_WIDTH) * GFX_HEIGHT);
  compose_frame(frame.data());
  return png_write_rgb(path, frame.data(), GFX_WIDTH, GFX_HEIGHT);
}

bool picture_write_pgm(const std::string& path) {
  std::string pgm =
      "P5\n" + std::to_string(GFX_WIDTH) + " " + std::to_string(GFX_HEIGHT) + "\n15\n";
  pgm.append(reinterpret_cast<const char*>(gfx_pixels()),
             static_cast<size_t>(GFX_WIDTH) * GFX_HEIGHT);
  return write_bytes(path, pgm);
}

bool picture_write_text(const std::string& path) {
  return write_bytes(path, picture_console_text());
}

std::string picture_console_text() {
  std::string text;
  for (int row = 1; row <= CON_ROWS; ++row) {
    std::string line;
    for (int column = 1; column <= CON_COLUMNS; ++column) {
      const ConCell& cell = con_cell(column, row);
      if (cell.part == 2) continue;  // the right half of a character already written
      line += cell_text(cell);
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    text += line;
    text += '\n';
  }
  return text;
}
