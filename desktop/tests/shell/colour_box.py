#!/usr/bin/env python3
"""Where a colour stands in a screenshot: prints "count minx miny maxx maxy" of the pixels within a
small distance of the colour inside a crop rectangle (screen coordinates), or "0" when none.

Usage: colour_box.py SCREENSHOT.png '#rrggbb' X Y WIDTH HEIGHT
"""
import subprocess
import sys


def read_ppm(path):
    data = subprocess.run(["convert", path, "-depth", "8", "ppm:-"], check=True, capture_output=True).stdout
    # The header is "P6\n<width> <height>\n<max>\n"; ImageMagick writes no comments.
    fields = []
    at = 0
    while len(fields) < 4:
        while data[at : at + 1].isspace():
            at += 1
        start = at
        while not data[at : at + 1].isspace():
            at += 1
        fields.append(data[start:at])
    width, height = int(fields[1]), int(fields[2])
    return width, height, data[at + 1 :]


def main():
    path, colour = sys.argv[1], sys.argv[2]
    x0, y0, w, h = (int(value) for value in sys.argv[3:7])
    r, g, b = (int(colour[i : i + 2], 16) for i in (1, 3, 5))
    width, height, pixels = read_ppm(path)
    count, box = 0, [None, None, None, None]
    for y in range(max(0, y0), min(height, y0 + h)):
        row = y * width * 3
        for x in range(max(0, x0), min(width, x0 + w)):
            at = row + x * 3
            if abs(pixels[at] - r) + abs(pixels[at + 1] - g) + abs(pixels[at + 2] - b) <= 12:
                count += 1
                box = [
                    x if box[0] is None else min(box[0], x),
                    y if box[1] is None else min(box[1], y),
                    x if box[2] is None else max(box[2], x),
                    y if box[3] is None else max(box[3], y),
                ]
    print(count if count == 0 else f"{count} {box[0]} {box[1]} {box[2]} {box[3]}")


if __name__ == "__main__":
    main()
