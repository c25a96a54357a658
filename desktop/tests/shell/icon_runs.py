#!/usr/bin/env python3
"""How many dark icons stand side by side in a strip of a screenshot: prints the number of runs of
columns that hold a dark pixel, runs closer than 5 px counting as one icon.

Usage: icon_runs.py SCREENSHOT.png X Y WIDTH HEIGHT
"""
import subprocess
import sys


def main():
    path = sys.argv[1]
    x0, y0, width, height = (int(value) for value in sys.argv[2:6])
    pixels = subprocess.run(
        ["convert", path, "-crop", f"{width}x{height}+{x0}+{y0}", "+repage", "-depth", "8", "rgb:-"],
        check=True,
        capture_output=True,
    ).stdout
    runs, last = 0, None
    for x in range(width):
        dark = any(sum(pixels[(y * width + x) * 3 : (y * width + x) * 3 + 3]) < 300 for y in range(height))
        if not dark:
            continue
        if last is None or x - last > 5:
            runs += 1
        last = x
    print(runs)


main()
