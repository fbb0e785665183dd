#!/usr/bin/python3
"""Writes a copy of a TrueType font renamed to "ZZ Heavy" with the OS/2 weight class
1000, a weight that no request can reach: the fixture of the "no matching face" case."""
import sys

from fontTools.ttLib import TTFont

source, target = sys.argv[1], sys.argv[2]
font = TTFont(source)
font["OS/2"].usWeightClass = 1000
names = {1: "ZZ Heavy", 4: "ZZ Heavy", 6: "ZZHeavy", 16: "ZZ Heavy"}
for record in font["name"].names:
    if record.nameID in names:
        record.string = names[record.nameID]
font.save(target)
