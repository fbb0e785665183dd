#!/usr/bin/python3
"""Writes the two-by-two images the differential scenes place, into the folder given.

Each further argument is FILE:MASK:P00:P01:P10:P11, the pixels as 0xAARRGGBB in hex, rows
from the top; MASK is "-" or a one-bit mask file whose 1 (white) pixels hide the image.
The file's name decides its form:
  *.bmp          24-bit colours, opaque (the mask, if any, hides the pixels of alpha 0)
  alpha.png      RGBA
  key.png        RGB with the colour of the pixel of alpha 0 as the transparent colour
  indexed.png    a colour table of 256 entries (8 bits a pixel) whose entry of the pixel of
                 alpha 0 is transparent (MuPDF 1.21 draws a colour key on an indexed image
                 of fewer bits a pixel as if there were none)
  gray.png       gray and alpha (the red channel as the gray)"""
import sys

from PIL import Image


def main():
    folder = sys.argv[1]
    for spec in sys.argv[2:]:
        name, mask, *values = spec.split(":")
        argb = [int(v, 16) for v in values]
        rgb = [((p >> 16) & 255, (p >> 8) & 255, p & 255) for p in argb]
        alpha = [p >> 24 for p in argb]
        hidden = [a == 0 for a in alpha]
        path = f"{folder}/{name}"
        if name.endswith(".bmp"):
            image = Image.new("RGB", (2, 2))
            image.putdata(rgb)
            image.save(path)
        elif name == "alpha.png":
            image = Image.new("RGBA", (2, 2))
            image.putdata([c + (a,) for c, a in zip(rgb, alpha)])
            image.save(path)
        elif name == "key.png":
            image = Image.new("RGB", (2, 2))
            image.putdata(rgb)
            image.save(path, transparency=rgb[hidden.index(True)])
        elif name == "indexed.png":
            image = Image.new("P", (2, 2))
            image.putpalette([v for c in rgb for v in c] + [0] * (3 * 252))
            image.putdata(list(range(4)))
            image.save(path, transparency=hidden.index(True))
        elif name == "gray.png":
            image = Image.new("LA", (2, 2))
            image.putdata([(c[0], a) for c, a in zip(rgb, alpha)])
            image.save(path)
        else:
            sys.exit(f"no form for {name}")
        if mask != "-":
            stencil = Image.new("1", (2, 2))
            stencil.putdata([1 if h else 0 for h in hidden])
            stencil.save(f"{folder}/{mask}")


main()
