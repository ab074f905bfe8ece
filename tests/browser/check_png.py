#!/usr/bin/env python3
"""check_png.py PNG [MIN_COLOURS]: fails when the picture is blank, that is
when it has fewer than MIN_COLOURS (default 64) distinct pixel colours or one
colour covers more than 98 percent of it."""
import os
import sys
from collections import Counter

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from png_pixels import read_png  # noqa: E402


def main():
    path = sys.argv[1]
    least = int(sys.argv[2]) if len(sys.argv) > 2 else 64
    width, height, rows, channels = read_png(path)
    colours = Counter()
    for row in rows:
        for x in range(0, len(row), channels):
            colours[row[x:x + channels]] += 1
    top = colours.most_common(1)[0][1] / float(width * height)
    print(f'{path}: {width} x {height}, {len(colours)} colours, the commonest on '
          f'{100 * top:.1f}% of it')
    if len(colours) < least or top > 0.98:
        sys.exit(f'{path} looks blank')


if __name__ == '__main__':
    main()
