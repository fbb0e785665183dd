"""Writes the fixture faces of the text face tests into FOLDER: `make_cmap_faces.py SOURCE FOLDER`.

From the TrueType face SOURCE it makes, each under a family name of its own:
  Cmap Format N   the face with one cmap subtable of format N (0, 2, 4, 6, 10, 12, 13),
                  under (3,10) for the 32-bit formats and (3,1) for the others; the CJK
                  characters of the texts reach digit glyphs
  Cmap Mac Roman  one format 6 subtable of Mac Roman codes under (1,0)
  Cmap Big Five   only a (3,4) subtable, which Unicode text cannot use
  Shared Caps     a lower-case letter reaches its capital's glyph
  Restricted Sans fsType 2: the licence allows no embedding
  Bitmap Only     no outlines (no glyf and loca tables), as colour-bitmap faces are made
  Spoiled Sans    the source face renamed, for a test that spoils its file
  Variation Sans  characters beyond the Basic Multilingual Plane in a (3,10) format 12
                  subtable (U+20B9F shows K, U+1D400 shows A) and variation sequences in a
                  format 14 one: A+U+FE00 shows Z, B+U+FE00 is a default sequence,
                  U+20B9F+U+E0100 shows W
  Restricted Variation  the same with fsType 2
  Zero Code Pages the source face with both OS/2 code-page words 0
  Damaged Glyph   the glyphs of B and D damaged as readers refuse them: B's contour end
                  points do not increase, D's instructions run past its bytes
  Empty Notdef    the source face whose .notdef has no outline
"""
import struct
import sys

from fontTools.ttLib import TTFont
from fontTools.ttLib.tables import _c_m_a_p

source, folder = sys.argv[1:3]

LATIN = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 '
CJK = '萲萳萴鈲鈳鈴'


def renamed(name, fs_type=None):
    font = TTFont(source)
    for record in font['name'].names:
        if record.nameID in (1, 4, 16):
            record.string = name
        elif record.nameID in (3, 6):
            record.string = name.replace(' ', '')
    if fs_type is not None:
        font['OS/2'].fsType = fs_type
    return font


def save(font, name):
    font.save(f'{folder}/{name.replace(" ", "")}.ttf')


def format10(mapping):
    """A format 10 subtable (no fontTools class): one trimmed array from the lowest code."""
    first, last = min(mapping), max(mapping)
    glyphs = [mapping.get(c, 0) for c in range(first, last + 1)]
    data = struct.pack('>HHLLLL', 10, 0, 20 + 2 * len(glyphs), 0, first, len(glyphs))
    data += b''.join(struct.pack('>H', g) for g in glyphs)
    sub = _c_m_a_p.cmap_format_unknown(10)
    sub.data = data
    sub.cmap = {}  # what the table's writer asks of every subtable; the bytes above are written
    return sub


for fmt in (0, 2, 4, 6, 10, 12, 13):
    name = f'Cmap Format {fmt}'
    font = renamed(name)
    best = font.getBestCmap()
    chars = LATIN if fmt in (0, 6, 10) else LATIN + CJK
    mapping = {ord(c): best[ord(c)] for c in LATIN}
    if chars != LATIN:
        for i, c in enumerate(CJK):
            mapping[ord(c)] = best[ord(str(4 + i % 6))]
    wide = fmt in (10, 12, 13)
    if fmt == 10:
        order = {n: i for i, n in enumerate(font.getGlyphOrder())}
        sub = format10({c: order[g] for c, g in mapping.items()})
    else:
        sub = _c_m_a_p.CmapSubtable.newSubtable(fmt)
        sub.cmap = mapping
    sub.platformID, sub.platEncID, sub.language = 3, 10 if wide else 1, 0
    font['cmap'].tables = [sub]
    save(font, name)

font = renamed('Cmap Mac Roman')
best = font.getBestCmap()
sub = _c_m_a_p.CmapSubtable.newSubtable(6)
sub.platformID, sub.platEncID, sub.language = 1, 0, 0
sub.cmap = {c.encode('mac_roman')[0]: best[ord(c)] for c in LATIN + '\u00e9\u00fc'}
font['cmap'].tables = [sub]
save(font, 'Cmap Mac Roman')

font = renamed('Cmap Big Five')
sub = _c_m_a_p.CmapSubtable.newSubtable(4)
sub.platformID, sub.platEncID, sub.language = 3, 4, 0
sub.cmap = {0x41: 'A'}
font['cmap'].tables = [sub]
save(font, 'Cmap Big Five')

font = renamed('Shared Caps')
best = font.getBestCmap()
for sub in font['cmap'].tables:
    if sub.isUnicode():
        for c in 'abcdefghijklmnopqrstuvwxyz':
            sub.cmap[ord(c)] = best[ord(c.upper())]
save(font, 'Shared Caps')

save(renamed('Restricted Sans', 0x0002), 'Restricted Sans')
save(renamed('Spoiled Sans'), 'Spoiled Sans')

font = renamed('Bitmap Only')
for tag in ('glyf', 'loca', 'fpgm', 'prep', 'cvt ', 'gasp', 'hdmx', 'kern', 'GPOS', 'GSUB', 'GDEF'):
    if tag in font:
        del font[tag]
save(font, 'Bitmap Only')


def variation_face(name, fs_type=None):
    font = renamed(name, fs_type)
    best = font.getBestCmap()
    wide = _c_m_a_p.CmapSubtable.newSubtable(12)
    wide.platformID, wide.platEncID, wide.language = 3, 10, 0
    wide.cmap = dict(best)
    wide.cmap.update({0x20B9F: best[ord('K')], 0x1D400: best[ord('A')]})
    sequences = _c_m_a_p.CmapSubtable.newSubtable(14)
    sequences.platformID, sequences.platEncID, sequences.language = 0, 5, 0xFF
    sequences.cmap = {}
    sequences.uvsDict = {0xFE00: [(ord('A'), best[ord('Z')]), (ord('B'), None)],
                         0xE0100: [(0x20B9F, best[ord('W')])]}
    font['cmap'].tables = [t for t in font['cmap'].tables if t.format == 4] + [wide, sequences]
    save(font, name)


variation_face('Variation Sans')
variation_face('Restricted Variation', 0x0002)


font = renamed('Zero Code Pages')
font['OS/2'].ulCodePageRange1 = font['OS/2'].ulCodePageRange2 = 0
save(font, 'Zero Code Pages')


def damage_glyphs(name):
    save(renamed(name), name)
    path = f'{folder}/{name.replace(" ", "")}.ttf'
    font = TTFont(path)
    order, best = font.getGlyphOrder(), font.getBestCmap()
    glyf = font.reader.tables['glyf'].offset
    data = bytearray(open(path, 'rb').read())
    for char in 'BD':
        at = glyf + font['loca'][order.index(best[ord(char)])]
        contours = struct.unpack('>h', data[at:at + 2])[0]
        assert contours >= 2, char
        if char == 'B':
            data[at + 10:at + 12] = data[at + 12:at + 14]
        else:
            data[at + 10 + 2 * contours:at + 12 + 2 * contours] = b'\xff\xff'
    with open(path, 'wb') as out:
        out.write(data)


damage_glyphs('Damaged Glyph')


font = renamed('Empty Notdef')
from fontTools.ttLib.tables._g_l_y_f import Glyph
font['glyf']['.notdef'] = Glyph()
save(font, 'Empty Notdef')
