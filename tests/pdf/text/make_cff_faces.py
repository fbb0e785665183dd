"""Writes the OpenType faces of the CFF route tests into the folder argv[1]: name-keyed
CFF faces (a Latin one, the same under a .ttf name, and one whose licence and code pages
make it a Japanese face that takes the composite route), a CID-keyed face whose CIDs are
not its glyph ids, a face with CFF2 outlines under both names, faces whose accented
glyphs are built by reference to a base and an accent (a Latin one and a Japanese one),
two with a glyph whose charstring calls a subroutine the program lacks (a Latin one and
a Japanese one), one whose CFF table names two fonts, and one whose glyph names lie
outside the Standard Encoding and the glyph list ('.space', 'glyph263a'). Every glyph is a bar of its own height, so that a reader
drawing another glyph draws another picture; the Latin faces give 'A' and the fullwidth
'Ａ' one glyph."""
import copy
import io
import sys

from fontTools.cffLib import FDArrayIndex, FDSelect, FontDict
from fontTools.fontBuilder import FontBuilder
from fontTools.misc.psCharStrings import T2CharString
from fontTools.pens.t2CharStringPen import T2CharStringPen
from fontTools.ttLib.tables.DefaultTable import DefaultTable


def bar(index, cff2=False):
    pen = T2CharStringPen(None if cff2 else 600, None, CFF2=cff2)
    top = 200 + 40 * index
    pen.moveTo((50, 0))
    pen.lineTo((550, 0))
    pen.lineTo((550, top))
    pen.lineTo((50, top))
    pen.closePath()
    pen.moveTo((100, 100))
    pen.lineTo((100, 150))
    pen.lineTo((500, 150))
    pen.lineTo((500, 100))
    pen.closePath()
    return pen.getCharString()


def build(path, family, names, cmap, japanese=False, ros=None, cff2=False, programs=None, two_fonts=False):
    """`programs` gives some glyphs a charstring program of their own."""
    fb = FontBuilder(1000, isTTF=False)
    fb.setupGlyphOrder(names)
    fb.setupCharacterMap(cmap)
    ps = family.replace(' ', '')
    charstrings = {name: bar(i, cff2) for i, name in enumerate(names)}
    for name, program in (programs or {}).items():
        charstrings[name] = T2CharString(program=program)
    if cff2:
        fb.setupCFF2(charstrings)
    else:
        fb.setupCFF(ps, {'FullName': family, 'FamilyName': family, 'Weight': 'Regular'}, charstrings, {})
    fb.setupHorizontalMetrics({name: (600, 50) for name in names})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({'familyName': family, 'styleName': 'Regular', 'psName': ps})
    os2 = dict(fsType=0, sTypoAscender=800, sTypoDescender=-200, usWinAscent=800, usWinDescent=200,
               ulCodePageRange1=1 << 17 if japanese else 1)
    fb.setupOS2(**os2)
    fb.setupPost()
    if ros:
        # The one Private DICT moves into the one Font DICT of a CID-keyed program.
        top = fb.font['CFF '].cff.topDictIndex[0]
        top.ROS = ros
        top.CIDCount = 65535
        fd = FontDict()
        fd.Private = top.Private
        fd.FontName = ps
        top.FDArray = FDArrayIndex()
        top.FDArray.append(fd)
        top.FDSelect = FDSelect()
        top.FDSelect.format = 3
        top.FDSelect.gidArray = [0] * len(names)
        top.rawDict.pop('Private', None)
        top.__dict__.pop('Private', None)
        for name in names:
            top.CharStrings[name].private = fd.Private
    # fontTools cannot measure a glyph it cannot draw.
    fb.font.recalcBBoxes = not any('callsubr' in program for program in (programs or {}).values())
    if two_fonts:
        cff = fb.font['CFF '].cff
        cff.fontNames.append(ps + 'Two')
        cff.topDictIndex.append(copy.deepcopy(cff.topDictIndex[0]))
        data = io.BytesIO()
        cff.compile(data, fb.font)
        table = DefaultTable('CFF ')
        table.data = data.getvalue()
        fb.font['CFF '] = table
        fb.font.recalcBBoxes = False
    fb.save(path)


folder = sys.argv[1]
latin = ['.notdef', 'space', 'R', 'o', 'u', 't', 'e', 'x', 'A', 'B']
latin_cmap = {0x20: 'space', 0x52: 'R', 0x6F: 'o', 0x75: 'u', 0x74: 't', 0x65: 'e', 0x78: 'x', 0x41: 'A', 0x42: 'B',
              0xFF21: 'A'}
build(folder + '/Names.otf', 'CffRoute Names', latin, latin_cmap)
build(folder + '/NamesAsTrueType.ttf', 'CffRoute Ttf', latin, latin_cmap)
kana = ['.notdef', 'space', 'A', 'B', 'uni3042', 'uni3044', 'uni3046']
kana_cmap = {0x20: 'space', 0x41: 'A', 0x42: 'B', 0x3042: 'uni3042', 0x3044: 'uni3044', 0x3046: 'uni3046',
             0xFF21: 'A'}
build(folder + '/Kana.otf', 'CffRoute Kana', kana, kana_cmap, japanese=True)
# CIDs of Adobe-Japan1 in another order than the glyphs.
cids = ['.notdef', 'cid00843', 'cid00844', 'cid00034', 'cid00035', 'cid00001', 'cid00845']
cid_cmap = {0x3042: 'cid00843', 0x3044: 'cid00844', 0x3046: 'cid00845', 0x41: 'cid00034', 0x42: 'cid00035',
            0x20: 'cid00001', 0xFF21: 'cid00034'}
build(folder + '/Cid.otf', 'CffRoute Cid', cids, cid_cmap, japanese=True, ros=('Adobe', 'Japan1', 6))
build(folder + '/Two.otf', 'CffRoute Two', latin, latin_cmap, cff2=True)
build(folder + '/TwoAsTrueType.ttf', 'CffRoute TwoTtf', latin, latin_cmap, cff2=True)
# Accented glyphs by reference: 'A' (Standard Encoding 65) with 'grave' (193) or 'acute'
# (194) above it, drawn at (100, 300).
accents = ['.notdef', 'space', 'A', 'E', 'grave', 'acute', 'Agrave', 'Eacute', 'B']
accents_cmap = {0x20: 'space', 0x41: 'A', 0x45: 'E', 0xC0: 'Agrave', 0xC9: 'Eacute', 0x42: 'B'}
seac = {'Agrave': [600, 100, 300, 65, 193, 'endchar'], 'Eacute': [100, 300, 69, 194, 'endchar']}
build(folder + '/Accents.otf', 'CffRoute Accents', accents, accents_cmap, programs=seac)
build(folder + '/AccentsKana.otf', 'CffRoute AccentsKana', accents + ['uni3042'], {**accents_cmap, 0x3042: 'uni3042'},
      japanese=True, programs=seac)
# 'x' calls local subroutine 0 of a program without local subroutines.
build(folder + '/Broken.otf', 'CffRoute Broken', latin, latin_cmap, programs={'x': [600, -107, 'callsubr', 'endchar']})
# The same fault in a face that takes the composite route: 'い' (U+3044).
build(folder + '/BrokenKana.otf', 'CffRoute BrokenKana', kana, kana_cmap, japanese=True,
      programs={'uni3044': [600, -107, 'callsubr', 'endchar']})
build(folder + '/TwoFonts.otf', 'CffRoute TwoFonts', latin, latin_cmap, two_fonts=True)
# Glyph names with underscores: 'g_23' joins parts that stand for no text, which readers
# take for a ligature they cannot parse; 'A_B' is a ligature of A and B.
build(folder + '/Underscores.otf', 'CffRoute Underscores', ['.notdef', 'space', 'A', 'g_23', 'A_B'],
      {0x20: 'space', 0x41: 'A', 0x2708: 'g_23', 0x2709: 'A_B'})
# Names no reader maps to a code or a character by itself.
odd = ['.notdef', '.space', 'glyph263a', 'A']
build(folder + '/OddNames.otf', 'CffRoute OddNames', odd, {0x20: '.space', 0x263A: 'glyph263a', 0x41: 'A'})
