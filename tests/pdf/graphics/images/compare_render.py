#!/usr/bin/python3
"""Compares regions of a page render with the image files placed there.

Usage: compare_render.py RENDER.ppm PLACEMENTS SCALE
PLACEMENTS holds one placement a line: FILE LEFT TOP MAX_MEAN_DIFF MODE [REFERENCE.ppm].
MODE "alpha": the file is composited over white (its alpha, tRNS key or colour-table
transparency applied) and compared pixel by pixel with the render's region at (LEFT,
TOP); "opaque": its alpha channel is left out (colour keys still apply); "reader": the region is compared with
the same region of the reference render (CMYK, whose conversion to RGB belongs to the
reader). Prints one line per failing placement and
exits 1 when any fails. Renders are made at SCALE times 72 dpi (poppler smooths images
drawn near their own size) and read at the centre of each SCALE x SCALE block."""
import sys

from PIL import Image


def composed(path, opaque):
    img = Image.open(path)
    img.load()
    if opaque:  # alpha channels dropped; colour keys still apply
        if img.mode in ("RGBA", "LA", "PA"):
            img = img.convert(img.mode[:-1])
    if img.mode == "CMYK":
        return None
    if img.mode in ("I;16", "I"):
        img = img.point(lambda v: v / 257).convert("L")
    img = img.convert("RGBA")
    white = Image.new("RGBA", img.size, (255, 255, 255, 255))
    return Image.alpha_composite(white, img).convert("RGB")


def main():
    if len(sys.argv) != 4 or sys.argv[1].startswith("-"):
        help = sys.argv[1:] in (["-h"], ["--help"])
        print(__doc__, file=sys.stdout if help else sys.stderr)
        sys.exit(0 if help else 2)
    scale = int(sys.argv[3])

    def at_72_dpi(path):
        img = Image.open(path).convert("RGB")
        return img.resize((img.size[0] // scale, img.size[1] // scale), Image.Resampling.NEAREST)

    render = at_72_dpi(sys.argv[1])
    failures = []
    for line in open(sys.argv[2]):
        parts = line.split()
        if not parts:
            continue
        path, left, top, limit = parts[0], int(parts[1]), int(parts[2]), float(parts[3])
        size = Image.open(path).size
        if parts[4] == "reader":
            src = at_72_dpi(parts[5]).crop((left, top, left + size[0], top + size[1]))
        else:
            src = composed(path, parts[4] == "opaque")
        got = render.crop((left, top, left + size[0], top + size[1]))
        a, b = src.tobytes(), got.tobytes()
        diff = sum(abs(x - y) for x, y in zip(a, b)) / len(a)
        if diff > limit:
            failures.append(f"{path} at {left},{top}: mean difference {diff:.2f} > {limit}")
    for f in failures:
        print(f)
    sys.exit(1 if failures else 0)


main()
