// Dumps of the machine as it stands: the picture a player sees, the raw
// surface and the console as text.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/compose.h"
#include "platform/console.h"
#include "platform/gfx.h"
#include "platform/hosts/headless/headless.h"
#include "platform/hosts/headless/png_writer.h"
#include "platform/sjis.h"

namespace headless {
namespace {

bool write_file(const std::string& path, std::string_view bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && written;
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

std::string console_text() {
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

bool dump(const std::string& prefix) {
  std::vector<uint32_t> frame(static_cast<size_t>(GFX_WIDTH) * GFX_HEIGHT);
  compose_frame(frame.data());
  const std::string png = encode_png(frame.data(), GFX_WIDTH, GFX_HEIGHT);

  std::string pgm =
      "P5\n" + std::to_string(GFX_WIDTH) + " " + std::to_string(GFX_HEIGHT) + "\n15\n";
  pgm.append(reinterpret_cast<const char*>(gfx_pixels()),
             static_cast<size_t>(GFX_WIDTH) * GFX_HEIGHT);

  bool ok = write_file(prefix + ".png", png);
  ok = write_file(prefix + ".pgm", pgm) && ok;
  ok = write_file(prefix + ".txt", console_text()) && ok;
  return ok;
}

}  // namespace headless
