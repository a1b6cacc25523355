#!/usr/bin/env python3
"""Writes src/platform/font_data.cpp: the console's glyphs, compiled in.

Run from the repository root:  python3 tools/fonts/make_fonts.py
Needs xfonts-shinonome (the fonts) and pcf2bdf (to read them), both Debian
packages. The half-width cells come from shnm8x16r (JIS X 0201: ASCII and
katakana), the full-width ones from shnmk16 (JIS X 0208 by JIS code). The
PC-98 ruled-line piece (row 12, cell 4; Shift-JIS 0x86 0xA2) is not in JIS
X 0208: it is the font's horizontal box-drawing line, which already runs
the full width of its cell, so that pieces side by side join into one rule.
"""
import gzip
import os
import subprocess
import sys
import tempfile

FONT_DIR = "/usr/share/fonts/X11/misc"
HALF = "shnm8x16r.pcf.gz"
FULL = "shnmk16.pcf.gz"
RULED_ROW, RULED_CELL = 12, 4
BOX_ROW, BOX_CELL = 8, 1  # ─ in JIS X 0208


def read_bdf(pcf_gz):
    """Glyphs of a PCF font as {encoding: [row bits...]}, rows of the font's full height."""
    with tempfile.TemporaryDirectory() as tmp:
        pcf = os.path.join(tmp, "font.pcf")
        bdf = os.path.join(tmp, "font.bdf")
        with gzip.open(os.path.join(FONT_DIR, pcf_gz), "rb") as src, open(pcf, "wb") as dst:
            dst.write(src.read())
        subprocess.run(["pcf2bdf", "-o", bdf, pcf], check=True)
        with open(bdf, encoding="latin-1") as f:
            lines = f.read().splitlines()

    ascent = descent = None
    glyphs = {}
    i = 0
    while i < len(lines):
        words = lines[i].split()
        if not words:
            i += 1
            continue
        if words[0] == "FONT_ASCENT":
            ascent = int(words[1])
        elif words[0] == "FONT_DESCENT":
            descent = int(words[1])
        elif words[0] == "STARTCHAR":
            encoding = None
            bbx = None
            i += 1
            while not lines[i].startswith("BITMAP"):
                w = lines[i].split()
                if w[0] == "ENCODING":
                    encoding = int(w[1])
                elif w[0] == "BBX":
                    bbx = [int(v) for v in w[1:5]]
                i += 1
            i += 1
            bitmap = []
            while not lines[i].startswith("ENDCHAR"):
                bitmap.append(lines[i].strip())
                i += 1
            glyphs[encoding] = (bbx, bitmap)
        i += 1

    height = ascent + descent
    out = {}
    for encoding, (bbx, bitmap) in glyphs.items():
        width, rows, x_off, y_off = bbx
        cell = [0] * height
        top = ascent - (rows + y_off)  # first font row the glyph's bitmap covers
        for k, hexrow in enumerate(bitmap):
            bits = int(hexrow, 16) >> (len(hexrow) * 4 - width)  # the glyph's own bits
            y = top + k
            if 0 <= y < height:
                cell[y] = bits << max(0, x_off)
        out[encoding] = (width, cell)
    return height, out


def escaped(data):
    """A C++ string literal body for `data`, in lines of at most 96 characters."""
    lines = []
    line = ""
    previous_octal = False
    for byte in data:
        ch = chr(byte)
        if 0x20 <= byte < 0x7F and ch not in '"\\?':
            piece = ch
            if previous_octal and ch in "01234567":
                piece = '""' + ch  # an octal escape must not run into a digit
            previous_octal = False
        else:
            piece = "\\%o" % byte
            previous_octal = True
        if len(line) + len(piece) > 96:
            lines.append(line)
            line = ""
            if piece.startswith('""'):
                piece = piece[2:]
        line += piece
    if line:
        lines.append(line)
    return lines


def main():
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    out_path = os.path.join(root, "src", "platform", "font_data.cpp")

    height, half = read_bdf(HALF)
    assert height == 16
    half_codes = list(range(0x20, 0x7F)) + list(range(0xA1, 0xE0))
    half_bytes = bytearray()
    for code in half_codes:
        width, cell = half[code]
        assert width == 8
        half_bytes.extend(row & 0xFF for row in cell)

    height, full = read_bdf(FULL)
    assert height == 16
    by_cell = {}
    for encoding, (width, cell) in full.items():
        row, col = (encoding >> 8) - 0x20, (encoding & 0xFF) - 0x20
        if 1 <= row <= 94 and 1 <= col <= 94:
            assert width == 16
            by_cell[(row, col)] = cell
    assert (RULED_ROW, RULED_CELL) not in by_cell
    by_cell[(RULED_ROW, RULED_CELL)] = list(by_cell[(BOX_ROW, BOX_CELL)])

    masks = []
    row_start = []
    full_bytes = bytearray()
    count = 0
    for row in range(1, 95):
        row_start.append(count)
        mask = 0
        for col in range(1, 95):
            cell = by_cell.get((row, col))
            if cell is None:
                continue
            mask |= 1 << (col - 1)
            for bits in cell:
                full_bytes.append((bits >> 8) & 0xFF)
                full_bytes.append(bits & 0xFF)
            count += 1
        masks.append(mask)
    row_start.append(count)

    with open(out_path, "w", encoding="ascii") as out:
        w = out.write
        w("// Generated by tools/fonts/make_fonts.py from the Shinonome fonts (public domain,\n")
        w("// see third_party/shinonome/copyright); do not edit.\n")
        w("// clang-format off\n")
        w('#include "platform/font.h"\n\n')
        w("namespace {\n\n")
        w("// The half-width cells 0x20..0x7E, then 0xA1..0xDF, 16 bytes each.\n")
        w("const uint8_t HALF_WIDTH[%d] = {\n" % len(half_bytes))
        for k in range(0, len(half_bytes), 16):
            w("    " + " ".join("0x%02X," % b for b in half_bytes[k:k + 16]) + "\n")
        w("};\n\n")
        w("// Per JIS row: the cells that have a glyph (bit c - 1 of 96 bits, low word first)\n")
        w("// and the number of glyphs in the rows before it.\n")
        w("const uint32_t ROW_CELLS[94][3] = {\n")
        for mask in masks:
            w("    {0x%08X, 0x%08X, 0x%08X},\n" % (mask & 0xFFFFFFFF, (mask >> 32) & 0xFFFFFFFF,
                                                   mask >> 64))
        w("};\n")
        w("const uint16_t ROW_START[95] = {\n")
        for k in range(0, len(row_start), 12):
            w("    " + " ".join("%d," % v for v in row_start[k:k + 12]) + "\n")
        w("};\n\n")
        w("// The full-width glyphs in JIS order, 32 bytes each.\n")
        w("const char FULL_WIDTH[%d + 1] =\n" % len(full_bytes))
        for line in escaped(full_bytes):
            w('    "%s"\n' % line)
        w("    ;\n\n")
        w("}  // namespace\n\n")
        w("const uint8_t* font_8x16(uint8_t code) {\n")
        w("  if (code >= 0x20 && code <= 0x7E) return HALF_WIDTH + (code - 0x20) * 16;\n")
        w("  if (code >= 0xA1 && code <= 0xDF) return HALF_WIDTH + (code - 0xA1 + 95) * 16;\n")
        w("  return nullptr;\n")
        w("}\n\n")
        w("const uint8_t* font_16x16(int jis_row, int jis_cell) {\n")
        w("  if (jis_row < 1 || jis_row > 94 || jis_cell < 1 || jis_cell > 94) return nullptr;\n")
        w("  const uint32_t* cells = ROW_CELLS[jis_row - 1];\n")
        w("  const int bit = jis_cell - 1;\n")
        w("  if (!(cells[bit / 32] >> (bit % 32) & 1)) return nullptr;\n")
        w("  int index = ROW_START[jis_row - 1];\n")
        w("  for (int word = 0; word < bit / 32; ++word) index += __builtin_popcount(cells[word]);\n")
        w("  index += __builtin_popcount(cells[bit / 32] & ((1u << (bit % 32)) - 1));\n")
        w("  return reinterpret_cast<const uint8_t*>(FULL_WIDTH) + index * 32;\n")
        w("}\n")
    print("wrote %s: %d half-width, %d full-width glyphs" % (out_path, len(half_codes), count),
          file=sys.stderr)


if __name__ == "__main__":
    main()
