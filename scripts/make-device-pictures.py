#!/usr/bin/env python3
"""Draws the pictures of the bundled instrument models for the recognition
page: images/<product name>.bmp, and images/generic.bmp for models without a
picture of their own. Each picture is a panel instrument whose seven-segment
display shows the model's number, in the model's colour.

Usage: make-device-pictures.py --output-dir DIR
"""
import argparse
import os
import struct

SIZE = 200
BACKGROUND = (255, 255, 255)
BODY_EDGE = (40, 46, 56)
BODY = (70, 78, 92)
DISPLAY = (18, 24, 20)
SEGMENT_OFF = (40, 52, 44)

# Product name, number shown on the display, colour of the lit segments and
# of the front stripe.
MODELS = [
    ("KX-110", "110", (255, 80, 60)),
    ("KT-220", "220", (90, 220, 120)),
    ("KC-340", "340", (255, 190, 40)),
    ("KM-800", "800", (80, 180, 255)),
    ("KL-60", "60", (255, 120, 200)),
    ("KD-20", "20", (200, 255, 120)),
    ("generic", "888", (200, 200, 200)),
]

#   a
# f   b
#   g
# e   c
#   d
SEGMENTS = {
    "0": "abcdef", "1": "bc", "2": "abdeg", "3": "abcdg", "4": "bcfg",
    "5": "acdfg", "6": "acdefg", "7": "abc", "8": "abcdefg", "9": "abcdfg",
}


def new_canvas():
    return [[BACKGROUND] * SIZE for _ in range(SIZE)]


def fill(canvas, left, top, width, height, colour):
    for y in range(max(0, top), min(SIZE, top + height)):
        row = canvas[y]
        for x in range(max(0, left), min(SIZE, left + width)):
            row[x] = colour


def draw_digit(canvas, left, top, digit, lit):
    width, height, thick = 20, 40, 4
    half = height // 2
    places = {
        "a": (left + thick, top, width - 2 * thick, thick),
        "b": (left + width - thick, top + thick, thick, half - thick),
        "c": (left + width - thick, top + half, thick, half - thick),
        "d": (left + thick, top + height - thick, width - 2 * thick, thick),
        "e": (left, top + half, thick, half - thick),
        "f": (left, top + thick, thick, half - thick),
        "g": (left + thick, top + half - thick // 2, width - 2 * thick, thick),
    }
    on = SEGMENTS.get(digit, "")
    for name, (x, y, w, h) in places.items():
        fill(canvas, x, y, w, h, lit if name in on else SEGMENT_OFF)


def draw_instrument(number, colour):
    canvas = new_canvas()
    # Body with a darker edge, seen from the front.
    fill(canvas, 20, 30, 160, 140, BODY_EDGE)
    fill(canvas, 24, 34, 152, 132, BODY)
    # Coloured stripe of the model.
    fill(canvas, 24, 34, 152, 8, colour)
    # Display with the model's number, right-aligned over four digits.
    fill(canvas, 36, 52, 128, 60, DISPLAY)
    digits = number.rjust(4)[-4:]
    for place, digit in enumerate(digits):
        draw_digit(canvas, 44 + place * 29, 62, digit, colour)
    # Four keys under the display.
    for key in range(4):
        fill(canvas, 44 + key * 30, 128, 20, 14, (200, 204, 210))
        fill(canvas, 46 + key * 30, 130, 16, 10, (230, 232, 236))
    # Two status lamps.
    fill(canvas, 44, 150, 8, 6, (90, 220, 120))
    fill(canvas, 58, 150, 8, 6, (255, 80, 60))
    return canvas


def write_bmp(path, canvas):
    row_bytes = SIZE * 3
    padding = (4 - row_bytes % 4) % 4
    image_size = (row_bytes + padding) * SIZE
    header = struct.pack("<2sIHHI", b"BM", 54 + image_size, 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE, 1, 24, 0, image_size, 2835, 2835, 0, 0)
    rows = []
    for row in reversed(canvas):  # bottom-up
        rows.append(b"".join(bytes((b, g, r)) for r, g, b in row) + b"\0" * padding)
    temporary = path + ".tmp"
    with open(temporary, "wb") as out:
        out.write(header + info + b"".join(rows))
    os.replace(temporary, path)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--output-dir", required=True)
    arguments = parser.parse_args()
    os.makedirs(arguments.output_dir, exist_ok=True)
    for name, number, colour in MODELS:
        write_bmp(os.path.join(arguments.output_dir, name + ".bmp"), draw_instrument(number, colour))


if __name__ == "__main__":
    main()
