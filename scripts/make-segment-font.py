#!/usr/bin/env python3
"""Draws the seven-segment font that Vantrel shows mnemonics in.

Writes a small TrueType file whose family is "LiquidCrystalKelda", the font
name the device descriptions give. Digits, letters (upper and lower case map
to the same seven-segment shape), the minus sign, the underscore, the point
and the colon are drawn from slanted hexagonal segments; every other
character falls back to the system's fonts. Only the standard library is
used, so the build needs nothing beyond Python.

    make-segment-font.py --output FILE.ttf
"""

import argparse
import calendar
import struct

FAMILY = "LiquidCrystalKelda"
VERSION_TEXT = "Version 1.000"

UNITS_PER_EM = 1000
ASCENT = 800
DESCENT = 200
ADVANCE = 620
NARROW_ADVANCE = 240

# The digit cell: outer box, segment thickness and the gap between segments.
LEFT, RIGHT, BOTTOM, TOP = 110, 510, 0, 720
THICK = 86
GAP = 12
SLANT = 0.10  # x grows by this much per unit of height

# Which segments each character lights (a top, b upper right, c lower right,
# d bottom, e lower left, f upper left, g middle).
SEGMENTS = {
    "0": "abcdef", "1": "bc", "2": "abdeg", "3": "abcdg", "4": "bcfg",
    "5": "acdfg", "6": "acdefg", "7": "abc", "8": "abcdefg", "9": "abcdfg",
    "A": "abcefg", "B": "cdefg", "C": "adef", "D": "bcdeg", "E": "adefg",
    "F": "aefg", "G": "acdef", "H": "bcefg", "I": "ef", "J": "bcde",
    "K": "acefg", "L": "def", "M": "aceg", "N": "ceg", "O": "abcdef",
    "P": "abefg", "Q": "abcfg", "R": "eg", "S": "acdfg", "T": "defg",
    "U": "bcdef", "V": "cde", "W": "bdfg", "X": "bcefg", "Y": "bcdfg",
    "Z": "abdeg", "-": "g", "_": "d", "=": "dg",
}


def slanted(points):
    return [(round(x + y * SLANT), round(y)) for x, y in points]


def horizontal(y):
    """A horizontal segment centred on y, clockwise."""
    xl, xr, h = LEFT + THICK / 2, RIGHT - THICK / 2, THICK / 2
    return slanted([
        (xl + GAP, y), (xl + GAP + h, y + h), (xr - GAP - h, y + h),
        (xr - GAP, y), (xr - GAP - h, y - h), (xl + GAP + h, y - h),
    ])


def vertical(x, low, high):
    """A vertical segment centred on x from low to high, clockwise."""
    h = THICK / 2
    return slanted([
        (x, low + GAP), (x - h, low + GAP + h), (x - h, high - GAP - h),
        (x, high - GAP), (x + h, high - GAP - h), (x + h, low + GAP + h),
    ])


def segment_outline(name):
    xl, xr = LEFT + THICK / 2, RIGHT - THICK / 2
    yb, ym, yt = BOTTOM + THICK / 2, (BOTTOM + TOP) / 2, TOP - THICK / 2
    return {
        "a": lambda: horizontal(yt),
        "b": lambda: vertical(xr, ym, yt),
        "c": lambda: vertical(xr, yb, ym),
        "d": lambda: horizontal(yb),
        "e": lambda: vertical(xl, yb, ym),
        "f": lambda: vertical(xl, ym, yt),
        "g": lambda: horizontal(ym),
    }[name]()


def square(x, y, size):
    """A square with its lower left corner at (x, y), clockwise."""
    return slanted([(x, y), (x, y + size), (x + size, y + size), (x + size, y)])


def notdef_contours():
    outer = [(60, 0), (60, TOP), (ADVANCE - 60, TOP), (ADVANCE - 60, 0)]
    inner = [(110, 50), (ADVANCE - 110, 50), (ADVANCE - 110, TOP - 50), (110, TOP - 50)]
    return [outer, inner]


def glyph_bounds(contours):
    """(xMin, yMin, xMax, yMax) of the outline; None for an empty glyph."""
    points = [p for contour in contours for p in contour]
    if not points:
        return None
    xs, ys = [p[0] for p in points], [p[1] for p in points]
    return min(xs), min(ys), max(xs), max(ys)


def glyph_data(contours):
    """A simple TrueType glyph: on-curve points only, 16-bit deltas."""
    if not contours:
        return b""
    points = [p for contour in contours for p in contour]
    xs, ys = [p[0] for p in points], [p[1] for p in points]
    data = struct.pack(">hhhhh", len(contours), min(xs), min(ys), max(xs), max(ys))
    end = -1
    for contour in contours:
        end += len(contour)
        data += struct.pack(">H", end)
    data += struct.pack(">H", 0)  # no instructions
    data += bytes([0x01] * len(points))  # on curve, long deltas
    previous = 0
    for x in xs:
        data += struct.pack(">h", x - previous)
        previous = x
    previous = 0
    for y in ys:
        data += struct.pack(">h", y - previous)
        previous = y
    return data + b"\0" * (-len(data) % 4)


def build_glyphs():
    """(name, advance, contours, characters) for every glyph, .notdef first."""
    glyphs = [(".notdef", ADVANCE, notdef_contours(), []), ("space", ADVANCE, [], [" "])]
    for char, lit in SEGMENTS.items():
        chars = [char] + ([char.lower()] if char.isalpha() else [])
        glyphs.append((char, ADVANCE, [segment_outline(s) for s in lit], chars))
    dot = square(NARROW_ADVANCE / 2 - THICK / 2, BOTTOM, THICK)
    glyphs.append(("period", NARROW_ADVANCE, [dot], [".", ","]))
    high_dot = square(NARROW_ADVANCE / 2 - THICK / 2, TOP * 0.62, THICK)
    low_dot = square(NARROW_ADVANCE / 2 - THICK / 2, TOP * 0.22, THICK)
    glyphs.append(("colon", NARROW_ADVANCE, [high_dot, low_dot], [":"]))
    return glyphs


def cmap_table(mapping):
    codes = sorted(mapping)
    segments = [(c, c, mapping[c] - c) for c in codes] + [(0xFFFF, 0xFFFF, 1)]
    count = len(segments)
    search = 2 ** (count.bit_length() - 1)
    selector = search.bit_length() - 1
    sub = struct.pack(">HHHHHHH", 4, 0, 0, count * 2, search * 2, selector, count * 2 - search * 2)
    sub += b"".join(struct.pack(">H", s[1]) for s in segments) + struct.pack(">H", 0)
    sub += b"".join(struct.pack(">H", s[0]) for s in segments)
    sub += b"".join(struct.pack(">h", ((s[2] + 0x8000) % 0x10000) - 0x8000) for s in segments)
    sub += b"".join(struct.pack(">H", 0) for _ in segments)
    sub = sub[:2] + struct.pack(">H", len(sub)) + sub[4:]
    return struct.pack(">HHHHI", 0, 1, 3, 1, 12) + sub


def name_table():
    names = {
        0: "Drawn for Vantrel by scripts/make-segment-font.py",
        1: FAMILY,
        2: "Regular",
        3: FAMILY + " Regular",
        4: FAMILY,
        5: VERSION_TEXT,
        6: FAMILY,
    }
    records, strings = b"", b""
    for name_id, text in names.items():
        encoded = text.encode("utf-16-be")
        records += struct.pack(">HHHHHH", 3, 1, 0x409, name_id, len(encoded), len(strings))
        strings += encoded
    return struct.pack(">HHH", 0, len(names), 6 + len(records)) + records + strings


def checksum(data):
    data += b"\0" * (-len(data) % 4)
    return sum(struct.unpack(">%dI" % (len(data) // 4), data)) & 0xFFFFFFFF


def build_font():
    glyphs = build_glyphs()
    glyf, loca = b"", []
    for _, _, contours, _ in glyphs:
        loca.append(len(glyf))
        glyf += glyph_data(contours)
    loca.append(len(glyf))
    all_points = [p for _, _, contours, _ in glyphs for c in contours for p in c]
    x_min = min(p[0] for p in all_points)
    y_min = min(p[1] for p in all_points)
    x_max = max(p[0] for p in all_points)
    y_max = max(p[1] for p in all_points)
    max_points = max(sum(len(c) for c in contours) for _, _, contours, _ in glyphs)
    max_contours = max(len(contours) for _, _, contours, _ in glyphs)
    mapping = {ord(ch): index for index, (_, _, _, chars) in enumerate(glyphs) for ch in chars}

    # Seconds since 1904, the epoch of TrueType dates; fixed so that the
    # file is the same on every build.
    stamp = calendar.timegm((2024, 1, 1, 0, 0, 0)) + 2082844800
    head = struct.pack(">IIIIHHqqhhhhHHhhh", 0x00010000, 0x00010000, 0, 0x5F0F3CF5, 0x000B,
                       UNITS_PER_EM, stamp, stamp, x_min, y_min, x_max, y_max, 0, 8, 2, 1, 0)
    bounds = [glyph_bounds(contours) for _, _, contours, _ in glyphs]
    side_bearings = [b[0] if b else 0 for b in bounds]
    min_rsb = min(advance - b[2] for (_, advance, _, _), b in zip(glyphs, bounds) if b)
    x_extent = max(b[2] for b in bounds if b)
    hhea = struct.pack(">IhhhHhhhhhhhhhhhH", 0x00010000, ASCENT, -DESCENT, 0, ADVANCE,
                       min(side_bearings), min_rsb, x_extent, 1, 0, 0, 0, 0, 0, 0, 0, len(glyphs))
    maxp = struct.pack(">IHHHHHHHHHHHHHH", 0x00010000, len(glyphs), max_points, max_contours,
                       0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0)
    hmtx = b"".join(struct.pack(">Hh", advance, lsb)
                    for (_, advance, _, _), lsb in zip(glyphs, side_bearings))
    codes = sorted(mapping)
    os2 = struct.pack(">HhHHHhhhhhhhhhhh", 4, ADVANCE, 400, 5, 0, 650, 700, 0, 140, 650, 700, 0,
                      480, 50, 360, 0)
    os2 += bytes(10)  # panose
    os2 += struct.pack(">IIII", 1, 0, 0, 0) + b"KLDA"
    os2 += struct.pack(">HHHhhhHHII", 0x40, codes[0], codes[-1], ASCENT, -DESCENT, 0, ASCENT,
                       DESCENT, 1, 0)
    os2 += struct.pack(">hhHHH", TOP // 2, TOP, 0, 32, 1)
    post = struct.pack(">IihhIIIII", 0x00030000, 0, -100, 50, 1, 0, 0, 0, 0)
    tables = {
        b"OS/2": os2,
        b"cmap": cmap_table(mapping),
        b"glyf": glyf,
        b"head": head,
        b"hhea": hhea,
        b"hmtx": hmtx,
        b"loca": b"".join(struct.pack(">I", offset) for offset in loca),
        b"maxp": maxp,
        b"name": name_table(),
        b"post": post,
    }

    count = len(tables)
    search = 2 ** (count.bit_length() - 1)
    font = struct.pack(">IHHHH", 0x00010000, count, search * 16, search.bit_length() - 1,
                       count * 16 - search * 16)
    offset = 12 + 16 * count
    directory, body = b"", b""
    head_offset = 0
    for tag in sorted(tables):
        data = tables[tag]
        if tag == b"head":
            head_offset = offset
        directory += struct.pack(">4sIII", tag, checksum(data), offset, len(data))
        padded = data + b"\0" * (-len(data) % 4)
        body += padded
        offset += len(padded)
    font += directory + body
    adjustment = (0xB1B0AFBA - checksum(font)) & 0xFFFFFFFF
    return font[:head_offset + 8] + struct.pack(">I", adjustment) + font[head_offset + 12:]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--output", required=True)
    arguments = parser.parse_args()
    with open(arguments.output, "wb") as output:
        output.write(build_font())


if __name__ == "__main__":
    main()
