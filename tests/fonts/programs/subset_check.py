#!/usr/bin/python3
"""Judges a TrueType subset against its source with fontTools and ttx: tables, glyphs
cut at the highest one kept, metrics, post format 3.0, checksums, no warning.

usage: subset_check.py SOURCE FACE_INDEX SUBSET GLYPH_ID...
Prints one problem a line; nothing when the subset is sound.
"""
import io
import logging
import struct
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
    warnings = io.StringIO()
    logging.basicConfig(stream=warnings, level=logging.WARNING)
    source = TTFont(source_path, fontNumber=index, lazy=True)
    # Level 2 turns a wrong table checksum into an exception.
    subset = TTFont(subset_path, lazy=False, checkChecksums=2)

    listing = subprocess.run([sys.executable, "-m", "fontTools.ttx", "-l", subset_path],
                             capture_output=True, text=True, check=True)
    tags = set()
    for line in listing.stdout.splitlines():
        if line[10:12] == "0x":  # "    tag   0xchecksum  length  offset"
            tags.add(line[4:8])
    expected_tags = {t for t in source.reader.keys() if t in KEPT}
    if tags != expected_tags:
        problems.append(f"tables {sorted(tags)} != {sorted(expected_tags)}")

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

    kept = max(closure) + 1
    if subset["maxp"].numGlyphs != kept:
        problems.append(f"numGlyphs {subset['maxp'].numGlyphs}, want {kept}")
    if subset["post"].formatType != 3.0:
        problems.append(f"post format {subset['post'].formatType}")
    if subset["hhea"].numberOfHMetrics > kept:
        problems.append("numberOfHMetrics beyond the glyphs kept")
    source_metrics = source["hmtx"].metrics
    out_metrics = subset["hmtx"].metrics
    last_long = subset["hhea"].numberOfHMetrics - 1
    for gid in range(kept):
        # Glyphs left out have zero metrics, except the last long metric's advance,
        # which later glyphs share.
        want = source_metrics[order[gid]] if gid in closure or gid == last_long else (0, 0)
        if out_metrics[subset.getGlyphOrder()[gid]] != want:
            problems.append(f"metrics of glyph {gid}")
            break
    with open(subset_path, "rb") as f:
        data = f.read()
    if sum(struct.unpack(f">{len(data) // 4}I", data[:len(data) // 4 * 4])) & 0xFFFFFFFF != 0xB1B0AFBA:
        problems.append("whole-font checksum is not 0xB1B0AFBA")

    src = raw_glyphs(source)[:kept]
    out = raw_glyphs(subset)
    if len(out) != kept:
        problems.append(f"{len(out)} glyphs in loca, want {kept}")
    for gid in range(min(len(src), len(out))):
        want = src[gid] if gid in closure else b""
        if out[gid] != want:
            problems.append(f"glyph {gid}: {len(out[gid])} bytes, want {len(want)}")
            if len(problems) > 20:
                break
    composites = sum(1 for g in closure if glyf[order[g]].isComposite())
    print(f"closure {len(closure)} composites {composites}")
    subset.saveXML(io.StringIO())  # every table decompiles
    if warnings.getvalue():
        problems.append("fontTools warned: " + warnings.getvalue().replace("\n", " | "))
    for p in problems:
        print("problem", p)


if __name__ == "__main__":
    main()
