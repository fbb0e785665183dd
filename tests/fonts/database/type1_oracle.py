#!/usr/bin/python3
"""Independent readings of Type 1 files for the tests, through fontTools.

afm-widths AFM      one "name width" line per character metric of the AFM
glyphs PROGRAM      the CharStrings names of a .pfb/.pfa program, sorted, one a line
"""
import sys

from fontTools import afmLib, t1Lib


def main(argv):
    if argv[1] == "afm-widths":
        afm = afmLib.AFM(argv[2])
        for name, (code, width, box) in afm._chars.items():
            print(name, width)
    elif argv[1] == "glyphs":
        font = t1Lib.T1Font(argv[2])
        font.parse()
        for name in sorted(font["CharStrings"].keys()):
            print(name)
    else:
        sys.exit("unknown mode")


if __name__ == "__main__":
    main(sys.argv)
