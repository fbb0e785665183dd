"""Writes the faces scripts/font-sweep makes beside the wild-fonts folder into FOLDER:
`make_wild_faces.py FOLDER`. Each stands for faces from the wild that readers have had
trouble with, each glyph a bar of its own height:

  Sweep Odd Names   name-keyed CFF whose glyph names lie outside the Standard Encoding
                    and the glyph list ('.space', 'g_263a', 'g_23'), as subsetters and
                    font tools name glyphs
  Sweep Sequences   name-keyed CFF with a format 14 cmap subtable of variation sequences
                    (a default one and one with a glyph of its own), like HarfBuzz's
                    TestCMAP14.otf, and glyph names of the 'uniXXXX_uXXXXX' form
  Sweep Empty Notdef  TrueType whose .notdef has no outline
  Sweep No OS2      TrueType without an OS/2 table, as older Mac faces and test faces come
"""
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.t2CharStringPen import T2CharStringPen
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib.tables import _c_m_a_p


def outline(pen, index):
    top = 200 + 40 * index
    pen.moveTo((50, 0))
    pen.lineTo((50, top))
    pen.lineTo((550, top))
    pen.lineTo((550, 0))
    pen.closePath()


def cff_glyph(index):
    pen = T2CharStringPen(600, None)
    outline(pen, index)
    return pen.getCharString()


def tt_glyph(index):
    pen = TTGlyphPen(None)
    if index >= 0:
        outline(pen, index)
    return pen.glyph()


def finish(fb, family, names, os2=True):
    fb.setupHorizontalMetrics({name: (600, 50) for name in names})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({'familyName': family, 'styleName': 'Regular', 'psName': family.replace(' ', '')})
    if os2:
        fb.setupOS2(fsType=0, sTypoAscender=800, sTypoDescender=-200, usWinAscent=800, usWinDescent=200,
                    ulCodePageRange1=1)
    fb.setupPost()


def cff_face(path, family, names, cmap, sequences=None):
    fb = FontBuilder(1000, isTTF=False)
    fb.setupGlyphOrder(names)
    fb.setupCharacterMap(cmap, uvs=sequences)
    ps = family.replace(' ', '')
    fb.setupCFF(ps, {'FullName': family, 'FamilyName': family, 'Weight': 'Regular'},
                {name: cff_glyph(i) for i, name in enumerate(names)}, {})
    finish(fb, family, names)
    fb.save(path)


folder = sys.argv[1]
latin = {ord(c): c for c in 'ABCDEFGHabcdefgh'}
odd = ['.notdef', '.space', 'g_263a', 'g_23', 'g_2708'] + sorted(latin.values())
cff_face(folder + '/SweepOddNames.otf', 'Sweep Odd Names', odd,
         {0x20: '.space', 0x263A: 'g_263a', 0x23: 'g_23', 0x2708: 'g_2708', **latin})

sequences = ['.notdef', 'space', 'uni82A6', 'uni82A6_uE0100', 'uni2269', 'uni2269_uFE00'] + sorted(latin.values())
cff_face(folder + '/SweepSequences.otf', 'Sweep Sequences', sequences,
         {0x20: 'space', 0x82A6: 'uni82A6', 0x2269: 'uni2269', **latin},
         [(0x82A6, 0xE0100, 'uni82A6_uE0100'), (0x82A6, 0xE0101, None), (0x2269, 0xFE00, 'uni2269_uFE00')])

names = ['.notdef', 'space'] + sorted(latin.values())
for family, file, os2 in (('Sweep Empty Notdef', 'SweepEmptyNotdef.ttf', True), ('Sweep No OS2', 'SweepNoOs2.ttf', False)):
    fb = FontBuilder(1000, isTTF=True)
    fb.setupGlyphOrder(names)
    fb.setupCharacterMap({0x20: 'space', **latin})
    fb.setupGlyf({name: tt_glyph(-1 if name in ('.notdef', 'space') else i) for i, name in enumerate(names)})
    finish(fb, family, names, os2)
    fb.save(folder + '/' + file)
