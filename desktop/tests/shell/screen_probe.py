#!/usr/bin/env python3
"""Reads the studio's picture from a screenshot for the desktop tests. Each command prints what it
found on one line and exits with 0, or with 1 when the picture does not show it.

  screen_probe.py nodes SHOT X Y W H '#rrggbb' ...
      The node glyphs of the given colours inside the rectangle: connected patches of one colour
      of at least 25 pixels. Prints "count per colour; box" ("12 3; 410 260 900 590"); fails when
      a patch reaches within 3 px of the rectangle's edge (a node cut by it).
  screen_probe.py patch SHOT X Y W H '#rrggbb' [TOLERANCE]
      The largest patch of the colour: "pixels cx cy", or fails when there is none.
  screen_probe.py count SHOT X Y W H '#rrggbb' [TOLERANCE]
      How many pixels of the colour there are.
  screen_probe.py form SHOT X Y W H
      The first open dialog form inside the rectangle (the window): its head's divider line, the
      first field's top edge and the label between them. Fails unless the form shows from its
      top (the padding, the empty alert line and a label between the divider and the first field)
      or when there is no dialog.
  screen_probe.py head SHOT X Y W H
      The first open dialog inside the rectangle: its head's divider line, "y left right", or
      fails when there is none.
  screen_probe.py viewer SHOT X Y W H
      The attachment viewer: its full-width divider lines (under the heading, above the pager).
      Fails unless the pager's line and the 30 px buttons under it lie inside the rectangle.
"""
import sys

from colour_box import read_ppm

DIVIDER = (0xD6, 0xE7, 0xEF)


def load(path):
    width, height, pixels = read_ppm(path)

    def pixel(x, y):
        at = (y * width + x) * 3
        return pixels[at], pixels[at + 1], pixels[at + 2]

    return width, height, pixel


def rgb(text):
    return tuple(int(text[i : i + 2], 16) for i in (1, 3, 5))


def near(a, b, tolerance):
    return abs(a[0] - b[0]) + abs(a[1] - b[1]) + abs(a[2] - b[2]) <= tolerance


def crop(width, height, x, y, w, h):
    return max(0, x), max(0, y), min(width, x + w), min(height, y + h)


def patches(pixel, box, colour, tolerance):
    """Connected patches (4-neighbourhood) of pixels near `colour` inside `box`."""
    return connected(matching(pixel, box, [colour], tolerance)[0])


def matching(pixel, box, colours, tolerance):
    """For each colour, the set of pixels near it inside `box`, read in one pass."""
    x0, y0, x1, y1 = box
    sets = [set() for _ in colours]
    for y in range(y0, y1):
        for x in range(x0, x1):
            value = pixel(x, y)
            for index, colour in enumerate(colours):
                if near(value, colour, tolerance):
                    sets[index].add((x, y))
                    break
    return sets


def connected(inside):
    found = []
    while inside:
        start = inside.pop()
        stack, members = [start], [start]
        while stack:
            x, y = stack.pop()
            for other in ((x + 1, y), (x - 1, y), (x, y + 1), (x, y - 1)):
                if other in inside:
                    inside.remove(other)
                    stack.append(other)
                    members.append(other)
        found.append(members)
    return found


def nodes(pixel, box, colours):
    x0, y0, x1, y1 = box
    counts, cut, extent = [], [], [None, None, None, None]
    for colour, inside in zip(colours, matching(pixel, box, [rgb(c) for c in colours], 12)):
        glyphs = [p for p in connected(inside) if len(p) >= 25]
        counts.append(str(len(glyphs)))
        for glyph in glyphs:
            xs = [x for x, _ in glyph]
            ys = [y for _, y in glyph]
            left, top, right, bottom = min(xs), min(ys), max(xs), max(ys)
            # Within 3 px of the edge: a glyph that the edge (or the line drawn along it) cuts.
            if left <= x0 + 2 or top <= y0 + 2 or right >= x1 - 3 or bottom >= y1 - 3:
                cut.append(f"{colour} at {left},{top}..{right},{bottom}")
            extent = [
                left if extent[0] is None else min(extent[0], left),
                top if extent[1] is None else min(extent[1], top),
                right if extent[2] is None else max(extent[2], right),
                bottom if extent[3] is None else max(extent[3], bottom),
            ]
    print(" ".join(counts) + "; " + " ".join(str(v) for v in extent) + ("; cut: " + ", ".join(cut) if cut else ""))
    return not cut


def runs(pixel, box, y, colour, tolerance):
    """The longest horizontal run of the colour on row y inside the box: (length, start)."""
    x0, _, x1, _ = box
    best, length, start = (0, 0), 0, 0
    for x in range(x0, x1):
        if near(pixel(x, y), colour, tolerance):
            if length == 0:
                start = x
            length += 1
            best = max(best, (length, start))
        else:
            length = 0
    return best


def head(pixel, box):
    """The first open dialog's head divider: the first long line of the divider colour from the
    top, as (y, left, right), or None."""
    x0, y0, x1, y1 = box
    for y in range(y0, y1):
        length, left = runs(pixel, box, y, DIVIDER, 6)
        if length >= 300:
            return y, left, left + length
    return None


def form(pixel, box):
    x0, y0, x1, y1 = box
    found = head(pixel, box)
    if found is None:
        print("no dialog head found")
        return False
    divider, left, right = found
    inner = (left + 24, right - 24)
    span = inner[1] - inner[0]
    field = None
    for y in range(divider + 2, min(y1, divider + 400)):
        marked = sum(1 for x in range(*inner) if pixel(x, y) != (255, 255, 255))
        if marked >= 0.9 * span:
            field = y
            break
    if field is None:
        print(f"head divider at {divider}; no field below it")
        return False
    ink = 0
    for y in range(divider + 2, field):
        ink += sum(1 for x in range(*inner) if sum(pixel(x, y)) < 330)
    print(f"head divider at y={divider} ({left}..{right}); first field at y={field}; label ink {ink} pixels")
    # From the divider: the form's top padding, its empty alert line, the label and its gap.
    return ink >= 20 and 50 <= field - divider <= 80


def viewer(pixel, box):
    x0, y0, x1, y1 = box
    rows = [(runs(pixel, box, y, DIVIDER, 6), y) for y in range(y0, y1)]
    longest = max(length for (length, _), _ in rows)
    if longest < 300:
        print("no viewer found")
        return False
    full = [y for (length, _), y in rows if length >= longest - 4]
    # Neighbouring rows of one anti-aliased line count once.
    lines = [y for i, y in enumerate(full) if i == 0 or y - full[i - 1] > 2]
    print(f"full-width lines ({longest} px) at y={' '.join(map(str, lines))}; window bottom at {y1}")
    return len(lines) >= 2 and lines[-1] - lines[0] > 100 and lines[-1] + 12 + 30 <= y1


def main():
    command, shot = sys.argv[1], sys.argv[2]
    x, y, w, h = (int(v) for v in sys.argv[3:7])
    width, height, pixel = load(shot)
    box = crop(width, height, x, y, w, h)
    rest = sys.argv[7:]
    if command == "nodes":
        ok = nodes(pixel, box, rest)
    elif command in ("patch", "count"):
        tolerance = int(rest[1]) if len(rest) > 1 else 12
        found = patches(pixel, box, rgb(rest[0]), tolerance)
        if command == "count":
            print(sum(len(p) for p in found))
            ok = True
        else:
            ok = bool(found)
            if ok:
                biggest = max(found, key=len)
                cx = sum(p[0] for p in biggest) // len(biggest)
                cy = sum(p[1] for p in biggest) // len(biggest)
                print(f"{len(biggest)} {cx} {cy}")
            else:
                print(0)
    elif command == "head":
        found = head(pixel, box)
        print(" ".join(map(str, found)) if found else "no dialog head found")
        ok = found is not None
    elif command == "form":
        ok = form(pixel, box)
    elif command == "viewer":
        ok = viewer(pixel, box)
    else:
        raise SystemExit(f"unknown command {command}")
    sys.exit(0 if ok else 1)


main()
