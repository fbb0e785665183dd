#!/usr/bin/python3
"""Independent reading of a TrueType face with fontTools, printed as one fact a line.

usage: font_oracle.py FONT [FACE_INDEX]
"""
import struct
import sys
from fractions import Fraction

from fontTools.ttLib import TTFont


def round_half_away(value):
    return int(value + Fraction(1, 2)) if value >= 0 else -int(-value + Fraction(1, 2))


def main():
    path = sys.argv[1]
    index = int(sys.argv[2]) if len(sys.argv) > 2 else -1
    font = TTFont(path, fontNumber=index, lazy=True)
    out = []
    offset = 0
    if index >= 0:
        with open(path, "rb") as f:
            header = f.read(12 + 4 * (index + 1))
        offset = struct.unpack(">I", header[12 + 4 * index:16 + 4 * index])[0]
    upem = font["head"].unitsPerEm
    os2 = font["OS/2"]
    glyph_id = font.getReverseGlyphMap()
    out.append(f"faceoffset {offset}")
    out.append(f"upem {upem}")
    out.append(f"numglyphs {font['maxp'].numGlyphs}")
    out.append(f"ascent32 {round_half_away(Fraction(os2.usWinAscent * 32, upem))}")
    out.append(f"descent32 {round_half_away(Fraction(os2.usWinDescent * 32, upem))}")

    names = {}
    local_family = None
    for rec in font["name"].names:
        if rec.platformID != 3 or rec.platEncID not in (0, 1):
            continue
        if rec.nameID == 1 and rec.langID != 0x409:
            local_family = rec.toUnicode()
        if rec.langID == 0x409 and rec.nameID in (1, 4, 6):
            names.setdefault(rec.nameID, rec.toUnicode())
    for key, nid in (("family", 1), ("full", 4), ("ps", 6)):
        out.append(f"{key} {names.get(nid, '')}")
    out.append(f"localfamily {local_family or ''}")

    advances = [font["hmtx"][name][0] for name in font.getGlyphOrder()]
    cmap = font["cmap"].getcmap(3, 1) or font["cmap"].getcmap(3, 0)
    mapping = {code: glyph_id[name] for code, name in cmap.cmap.items() if glyph_id[name] != 0}
    for code in sorted(mapping):
        gid = mapping[code]
        width = round_half_away(Fraction(advances[gid] * 1000, upem))
        out.append(f"cmap {code} {gid} {width}")

    # Most frequent advance of the long metrics (the smallest on ties); glyphs beyond
    # the long metrics repeat the last one.
    long_metrics = font["hhea"].numberOfHMetrics
    counts = {}
    for adv in advances[:long_metrics]:
        counts[adv] = counts.get(adv, 0) + 1
    best = min(counts, key=lambda a: (-counts[a], a))
    beyond = font["maxp"].numGlyphs - long_metrics
    default = best if beyond <= counts[best] else advances[long_metrics - 1]
    out.append(f"defaultwidth {round_half_away(Fraction(default * 1000, upem))}")

    if "GSUB" in font:
        gsub = font["GSUB"].table
        vert = next((r for r in gsub.FeatureList.FeatureRecord if r.FeatureTag == "vert"), None)
        if vert is not None:
            lookups = [gsub.LookupList.Lookup[i] for i in vert.Feature.LookupListIndex]
            singles = []
            for lookup in lookups:
                subs = []
                for st in lookup.SubTable:
                    if lookup.LookupType == 7:
                        if st.ExtensionLookupType != 1:
                            subs = None
                            break
                        st = st.ExtSubTable
                    elif lookup.LookupType != 1:
                        subs = None
                        break
                    subs.append({glyph_id[a]: glyph_id[b] for a, b in st.mapping.items()})
                if subs is not None:
                    singles.append(subs)
            for code in sorted(mapping):
                gid = mapping[code]
                for subs in singles:
                    for sub in subs:
                        if sub.get(gid):
                            gid = sub[gid]
                            break
                if gid != mapping[code]:
                    out.append(f"vert {code} {gid}")
        arabic = {}
        for first, last in ((0x0600, 0x06FF), (0xFB50, 0xFDFC), (0xFE70, 0xFEFF)):
            for code in range(first, last + 1):
                if code in mapping:
                    arabic.setdefault(mapping[code], code)
        for gid in sorted(arabic):
            out.append(f"arabic {gid} {arabic[gid]}")
    print("\n".join(out))


if __name__ == "__main__":
    main()
