#!/usr/bin/python3
"""Independent reading of an OpenType CFF face with fontTools, one fact a line.

usage: cff_oracle.py FONT [FACE_INDEX]              facts of the face
       cff_oracle.py FONT FACE_INDEX SUBSET GLYPHS  checks a CID-keyed subset: GLYPHS is
       the comma-separated source glyph ids of output glyphs 1.. (ascending)
"""
import io
import sys

from fontTools.cffLib import CFFFontSet
from fontTools.ttLib import TTFont


def open_face(path, index):
    return TTFont(path, fontNumber=index, lazy=True) if index >= 0 else TTFont(path, lazy=True)


def facts(font):
    cff = font["CFF "].cff
    top = cff.topDictIndex[0]
    out = ["glyphs %d" % len(top.charset)]
    if hasattr(top, "ROS"):
        out.append("ros %s %s %d" % top.ROS)
        out.append("cids " + ",".join(str(int(n[3:])) if n.startswith("cid") else "0" for n in top.charset))
    else:
        out.append("sids " + ",".join(str(cff.strings.getSID(n)) for n in top.charset))
    hmtx = font["hmtx"]
    order = font.getGlyphOrder()
    out.append("advances " + ",".join(str(hmtx[g][0]) for g in order))
    out.append("cfflength %d" % len(font.reader["CFF "]))
    return out


def font_dict(top, index):
    """A Font DICT by what it holds: its name and its Private values but the Subrs offset."""
    fd = top.FDArray[index]
    return fd.FontName, sorted((k, str(v)) for k, v in fd.Private.rawDict.items() if k != "Subrs")


def check_subset(font, subset_path, glyphs):
    source = font["CFF "].cff
    stop = source.topDictIndex[0]
    order = stop.charset
    with open(subset_path, "rb") as f:
        data = f.read()
    sub = CFFFontSet()
    sub.decompile(io.BytesIO(data), None)
    top = sub.topDictIndex[0]
    problems = []
    mapping = [0] + glyphs
    if len(top.charset) != len(top.CharStrings.charStringsIndex):
        problems.append("charset %d charstrings %d" % (len(top.charset), len(top.CharStrings.charStringsIndex)))
    if len(mapping) != len(top.CharStrings.charStringsIndex):
        problems.append("count %d expected %d" % (len(top.CharStrings.charStringsIndex), len(mapping)))
    if top.ROS != stop.ROS:
        problems.append("ros")
    src_index = stop.CharStrings.charStringsIndex
    out_index = top.CharStrings.charStringsIndex
    for k, g in enumerate(mapping[:len(out_index)]):
        if src_index[g].bytecode != out_index[k].bytecode:
            problems.append("charstring %d" % k)
        if top.charset[k] != order[g]:
            problems.append("charset %d: %s vs %s" % (k, top.charset[k], order[g]))
        if font_dict(top, top.FDSelect[k]) != font_dict(stop, stop.FDSelect[g]):
            problems.append("fdselect %d" % k)
    # Only the Font DICTs the kept glyphs use are written.
    if len(set(top.FDSelect[k] for k in range(len(out_index)))) != len(top.FDArray):
        problems.append("unused font dicts")
    print("problems %d" % len(problems))
    for p in problems[:20]:
        print("problem " + p)


def main():
    path = sys.argv[1]
    index = int(sys.argv[2]) if len(sys.argv) > 2 else -1
    font = open_face(path, index)
    if len(sys.argv) > 3:
        check_subset(font, sys.argv[3], [int(g) for g in sys.argv[4].split(",") if g])
    else:
        print("\n".join(facts(font)))


if __name__ == "__main__":
    main()
