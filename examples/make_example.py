#!/usr/bin/env python3
"""Writes the example's height field and colour image: mandel.pot and mandel.gif.

Both come from one picture of the Mandelbrot set, 160 by 120 points over the same 4:3 field
that the scene scales to 640 by 480:

mandel.pot: the height field as the fractal program saves it and the ray tracer reads it
(its `pot` type): a GIF of twice the field's width, whose left half holds the high byte
and whose right half holds the low byte of each point's 16-bit height. The height is the
smoothed escape count, rising towards the set; the set itself is a flat top.
mandel.gif: the colour image laid over the field, one pixel per point of the field.

Both are plain, non-interlaced GIF87a images with a 256-entry colour table and ordinary
variable-width LZW codes (gif_image.py, which the tests' images are written with too). Only the basic arithmetic of floating point and the square root
are used (the logarithm is worked out here, not taken from the C library), so every run on every
machine writes the same bytes:

    python3 examples/make_example.py          # writes both files next to this script
"""

import math
import os

from gif_image import gif

WIDTH, HEIGHT = 160, 120
CENTRE_X, CENTRE_Y, SPAN_X = -0.6, 0.0, 3.0   # the field's window onto the complex plane
MAX_ITERATIONS = 96
BAILOUT = 256.0                               # large, so the smoothing is smooth
LN2 = 0.6931471805599453


def ln(x):
    """Natural logarithm of x > 0 with + - * / only: x = m * 2^e, then the atanh series."""
    e = 0
    while x >= 1.0:
        x *= 0.5
        e += 1
    while x < 0.5:
        x *= 2.0
        e -= 1
    s = (x - 1.0) / (x + 1.0)
    s2, term, total = s * s, s, 0.0
    for k in range(1, 40, 2):
        total += term / k
        term *= s2
    return e * LN2 + 2.0 * total


def escape(cx, cy):
    """The smoothed escape count of c, or None inside the set."""
    x = y = 0.0
    for n in range(MAX_ITERATIONS):
        x2, y2 = x * x, y * y
        if x2 + y2 > BAILOUT * BAILOUT:
            return n + 1.0 - ln(0.5 * ln(x2 + y2) / ln(2.0)) / LN2
        x, y = x2 - y2 + cx, 2.0 * x * y + cy
    return None


def height_of(nu):
    """The set is a flat top; outside it the ground rises with the escape count."""
    if nu is None:
        return 24000.0
    t = min(1.0, max(0.0, nu / 32.0))
    return 1500.0 + 21000.0 * math.sqrt(t) * math.sqrt(math.sqrt(t))  # t to the power 3/4


def field():
    """Height (0-65535) and colour index (0-255) of every point, row by row. Each height is
    the mean of four samples inside the point, which keeps the set's rim from bristling."""
    heights, colours = [], []
    step = SPAN_X / WIDTH
    for row in range(HEIGHT):
        cy = CENTRE_Y + (HEIGHT / 2 - row - 0.5) * step
        for column in range(WIDTH):
            cx = CENTRE_X + (column - WIDTH / 2 + 0.5) * step
            samples = [height_of(escape(cx + dx * step, cy + dy * step))
                       for dx in (-0.25, 0.25) for dy in (-0.25, 0.25)]
            heights.append(int(sum(samples) / 4.0))
            nu = escape(cx, cy)
            colours.append(255 if nu is None else min(254, int(nu * 7.0)))
    return heights, colours


def palette():
    """Colour 255 is the set; 0-254 run from deep blue through green and gold to white."""
    stops = [(0, (10, 20, 90)), (60, (30, 120, 60)), (130, (200, 170, 60)), (200, (240, 240, 230)),
             (254, (120, 60, 30))]
    colours = []
    for i in range(255):
        for (a, ca), (b, cb) in zip(stops, stops[1:]):
            if a <= i <= b:
                f = (i - a) / (b - a)
                colours.append(tuple(int(ca[k] + (cb[k] - ca[k]) * f + 0.5) for k in range(3)))
                break
    colours.append((110, 35, 45))
    return colours


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    heights, colours = field()
    pot = []
    for row in range(HEIGHT):
        line = heights[row * WIDTH:(row + 1) * WIDTH]
        pot += [h >> 8 for h in line] + [h & 0xFF for h in line]
    grey = [(i, i, i) for i in range(256)]
    with open(os.path.join(here, "mandel.pot"), "wb") as f:
        f.write(gif(2 * WIDTH, HEIGHT, grey, pot))
    with open(os.path.join(here, "mandel.gif"), "wb") as f:
        f.write(gif(WIDTH, HEIGHT, palette(), colours))


if __name__ == "__main__":
    main()
