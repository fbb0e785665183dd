"""Renders page 1 of a PDF (800 points high) with and without its annotations and prints,
for poppler and for mupdf, whether each given box shows a difference and where the
differences outside all boxes lie (None when there are none).

    annot_render_diff.py file.pdf x0,y0,x1,y1 [...]
"""
import os
import subprocess
import sys
import tempfile

from PIL import Image, ImageChops


def render(pdf, out, renderer, hide=False):
    if renderer == "poppler":
        subprocess.run(["pdftoppm", "-r", "72", "-png", "-singlefile"] + (["-hide-annotations"] if hide else [])
                       + [pdf, out[:-4]], check=True)
    else:
        subprocess.run(["mutool", "draw", "-q", "-r", "72", "-o", out, pdf, "1"], check=True,
                       stderr=subprocess.DEVNULL)
    return Image.open(out).convert("RGB")


def main():
    pdf = sys.argv[1]
    boxes = [tuple(float(v) for v in b.split(",")) for b in sys.argv[2:]]
    with tempfile.TemporaryDirectory() as d:
        hidden = render(pdf, os.path.join(d, "hidden.png"), "poppler", hide=True)
        for renderer in ("poppler", "mupdf"):
            diff = ImageChops.difference(render(pdf, os.path.join(d, renderer + ".png"), renderer), hidden)
            # Image rows run down from the top of the page.
            pixel_boxes = [(int(x0), int(800 - y1), int(x1 + 1), int(800 - y0 + 1)) for x0, y0, x1, y1 in boxes]
            inside = [diff.crop(b).getbbox() is not None for b in pixel_boxes]
            outside = diff.copy()
            for b in pixel_boxes:
                outside.paste((0, 0, 0), b)
            print(renderer, " ".join(str(i) for i in inside), outside.getbbox())


main()
