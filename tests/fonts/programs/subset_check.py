#!/usr/bin/python3
"""Judges a TrueType subset against its source with fontTools and ttx.

usage: subset_check.py SOURCE FACE_INDEX SUBSET GLYPH_ID...
Prints one problem a line; nothing when the subset is sound.
"""
import subprocess
import sys

from fontTools.ttLib import TTFont

KEPT = {"OS/2", "cvt ", "fpgm", "glyf", "head", "hhea", "hmtx", "loca", "maxp", "post", "prep"}


def raw_glyphs(font):
    data = font.reader["glyf"]
    loca = list(font["loca"])
    return [data[loca[i]:loca[i + 1]] for i in range(len(loca) - 1)]


def main():
    source_path, index, subset_path = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    requested = {int(g) for g in sys.argv[4:]}
    problems = []
    source = TTFont(source_path, fontNumber=index, lazy=True)
    subset = TTFont(subset_path, lazy=True)

    listing = subprocess.run([sys.executable, "-m", "fontTools.ttx", "-l", subset_path],
                             capture_output=True, text=True, check=True)
    tags = set()
    for line in listing.stdout.splitlines():
        if line[10:12] == "0x":  # "    tag   0xchecksum  length  offset"
            tags.add(line[4:8])
    expected_tags = {t for t in source.reader.keys() if t in KEPT}
    if tags != expected_tags:
        problems.append(f"tables {sorted(tags)} != {sorted(expected_tags)}")

    if subset["maxp"].numGlyphs != source["maxp"].numGlyphs:
        problems.append("numGlyphs changed")

    order = source.getGlyphOrder()
    glyf = source["glyf"]
    closure = set(requested) | {0}
    pending = list(closure)
    while pending:
        g = glyf[order[pending.pop()]]
        if g.isComposite():
            for comp in g.components:
                cid = source.getGlyphID(comp.glyphName)
                if cid not in closure:
                    closure.add(cid)
                    pending.append(cid)

    src = raw_glyphs(source)
    out = raw_glyphs(subset)
    for gid in range(len(src)):
        want = src[gid] if gid in closure else b""
        if out[gid] != want:
            problems.append(f"glyph {gid}: {len(out[gid])} bytes, want {len(want)}")
            if len(problems) > 20:
                break
    composites = sum(1 for g in closure if glyf[order[g]].isComposite())
    print(f"closure {len(closure)} composites {composites}")
    for p in problems:
        print("problem", p)


if __name__ == "__main__":
    main()
