#!/usr/bin/env python3
"""Draws the gesture panel's button pictures: the handheld instrument in dark brown with a
yellow-olive band, and a cue for each gesture (arcs for RADIATE, an arrow onto the pad for
PRESS, a turned body for TILT, a double arrow for MOVE). The down picture, shown on the
button's brown tile, is the same drawing filled in yellow-olive with brown details.

Every picture is described in ImageMagick's vector language (MVG) on a 100 x 100 grid,
scaled to the picture's size and rendered with ImageMagick's convert into an RGBA PNG:

    python3 tools/make_gesture_images.py            # writes resources/images/Gesture*.png
"""

import math
import os
import subprocess
import sys

BROWN = "#311d14"
OLIVE = "#bfb546"

# name: (normal size, down size) in pixels, width x height
SIZES = {
    "Radiate": ((288, 288), (315, 315)),
    "Press": ((315, 315), (300, 300)),
    "Tilt": ((328, 329), (328, 329)),
    "Move": ((315, 315), (315, 315)),
}


def instrument(body, detail, angle=0.0, cx=50.0, cy=58.0):
    """The instrument: a rounded upright body with a round pad near its top and a band."""
    return f"""
push graphic-context
  translate {cx},{cy}
  rotate {angle}
  stroke {body}
  stroke-width 2.2
  fill {body}
  roundrectangle -13,-30 13,30 9,9
  fill none
  stroke {detail}
  stroke-width 2.6
  circle 0,-16 0,-9
  stroke none
  fill {detail}
  rectangle -13,4 13,12
  circle 0,22 0,24.5
pop graphic-context
"""


def arrow_head(x, y, dx, dy, colour):
    """A filled triangle pointing along (dx, dy) with its tip at (x, y)."""
    px, py = -dy, dx
    return (f"fill {colour}\nfill-opacity 1\nstroke none\n"
            f"polygon {x},{y} {x - 6 * dx + 4 * px},{y - 6 * dy + 4 * py} "
            f"{x - 6 * dx - 4 * px},{y - 6 * dy - 4 * py}\n")


def arc(cx, cy, r, start_degrees, end_degrees, steps=24):
    """An open arc as short lines (ImageMagick closes arcs drawn as paths with a chord)."""
    points = []
    for i in range(steps + 1):
        a = math.radians(start_degrees + (end_degrees - start_degrees) * i / steps)
        points.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return "".join(f"line {x0:.3f},{y0:.3f} {x1:.3f},{y1:.3f}\n" for (x0, y0), (x1, y1) in zip(points, points[1:]))


def cue(name, colour):
    line = f"fill none\nfill-opacity 0\nstroke {colour}\nstroke-width 3.5\nstroke-linecap round\n"
    if name == "Radiate":
        return line + "".join(arc(50, 26, r, 215, 325) for r in (10, 17, 24))
    if name == "Press":
        return (line + "line 50,4 50,22\n" + arrow_head(50, 28, 0, 1, colour)
                + line + "line 38,30 62,30\n")
    if name == "Tilt":
        return line + arc(50, 58, 44, 222, 268) + arrow_head(54, 14, 1, 0.1, colour)
    if name == "Move":
        return (line + "line 18,93 82,93\n" + arrow_head(12, 93, -1, 0, colour)
                + arrow_head(88, 93, 1, 0, colour)
                + line + "line 16,50 16,66\nline 84,50 84,66\n")
    raise ValueError(name)


def picture(name, down):
    body, detail = (OLIVE, BROWN) if down else (BROWN, OLIVE)
    angle = -22.0 if name == "Tilt" else 0.0
    return instrument(body, detail, angle) + cue(name, OLIVE if down else BROWN)


def render(mvg, size, path):
    w, h = size
    scale = f"affine {w / 100.0},0,0,{h / 100.0},0,0\n"
    convert = "/usr/bin/convert" if os.path.exists("/usr/bin/convert") else "convert"
    subprocess.run([convert, "-size", f"{w}x{h}", "xc:none", "-draw", scale + mvg,
                    "-define", "png:color-type=6", "-strip", "PNG32:" + path], check=True)


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out = os.path.join(root, "resources", "images")
    os.makedirs(out, exist_ok=True)
    for name, (normal_size, down_size) in SIZES.items():
        render(picture(name, False), normal_size, os.path.join(out, f"Gesture{name}Normal.png"))
        render(picture(name, True), down_size, os.path.join(out, f"Gesture{name}Down.png"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
