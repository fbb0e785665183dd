#!/usr/bin/python3
"""Writes small font files the tests draw with: faces users install whose glyphs are
not plain static outlines (colour faces, variable faces, CFF2 outlines).

  font_fixtures.py KIND OUT [--source FACE]

KIND is one of:
  bitmap-only   colour bitmaps (CBDT/CBLC) and no outlines at all, embedding allowed,
                as Debian's colour emoji face is; family "Zq Bitmap Emoji"
  cbdt-outlined colour bitmaps (CBDT/CBLC) over outlined glyphs: U+1F600 a square under
                its bitmap, and the letters; family "Zq Bitmap Outlined"
  ebdt-only     black-and-white bitmap strikes (EBDT/EBLC), no colour table and an empty
                glyf table, as OpenType bitmap faces (.otb) are; family "Zq Screen Bitmaps"
  colr-empty    COLR/CPAL colour glyphs over empty base glyphs (U+2764, U+2B50, U+1F600), and
                outlined letters; family "Zq Colour Layers"
  variable-thin a variable TrueType face (fvar, weight 100-900) whose default instance
                is Thin: name ID 1 "Zq Varia Thin", ID 16 "Zq Varia"
  cff2          box-shaped letters in CFF2 outlines; family "Zq Second Outlines"
  fstype-1, fstype-101, fstype-2
                box-shaped letters whose OS/2 fsType is 0x0001 (the reserved bit alone, as
                released colour faces have it), 0x0101 (and no subsetting) or 0x0002
                (restricted licence); families "Zq Fs 0001", "Zq Fs 0101", "Zq Fs 0002"
  letters       box-shaped letters and nothing wrong; family "Zq Plain Letters"

Damaged faces the font service lists (the folder scan reads the table directory, OS/2,
name, head and cmap) but cannot use, each of box-shaped letters:
  no-hmtx       no hmtx table; family "Zq No Hmtx"
  bad-mort      a mort table of 78 bytes, which no mort table has; family "Zq Bad Mort"
  no-advances   hhea's numberOfHMetrics 0: no advance widths; family "Zq No Advances"
  zeroed-hmtx   an hmtx table of zeros: every advance width 0; family "Zq Zeroed Hmtx"
  zero-cell     OS/2 usWinAscent and usWinDescent 0: no cell height; family "Zq Zero Cell"
  damaged-cff   CFF outlines whose CFF table holds bytes no CFF program has; family
                "Zq Damaged Cff"
  short-loca    a loca table one entry short of maxp's glyph count: every glyph is read
                but no subset of the face can be made; family "Zq Short Loca"
  cff-no-advances
                CFF outlines and hhea's numberOfHMetrics 0; family "Zq Cff No Advances"
  cut-short     a whole table directory over a file cut off at two thirds (an interrupted
                download): its later tables, its names among them, are not all there;
                family "Zq Cut Short"

Faces whose glyph data is damaged, which the font service lists and whose text it can
place, but whose outlines cannot be read (each letter's glyph, .notdef and space whole):
  random-glyf   the letters' glyf bytes random; family "Zq Random Glyf"
  zero-glyf     the letters' glyf bytes zero; family "Zq Zero Glyf"
  zero-loca     every loca offset zero, so that every glyph is empty; family "Zq Zero Loca"
  flipped-loca  head's indexToLocFormat flipped, so that loca is read in the other
                format; family "Zq Flipped Loca"

  foreign-name  letters whose Windows family "Zq \u014Aame" (U+014A) no Shift_JIS name holds,
                without a Windows PostScript name

Faces in which every glyph shown is .notdef:
  one-glyph     maxp's numGlyphs 1; family "Zq One Glyph"
  cff-one-glyph CFF outlines and maxp's numGlyphs 1; family "Zq Cff One Glyph"
  cff-garbled-cmap
                CFF outlines and a cmap whose every character maps far beyond the face's
                glyphs; family "Zq Cff Garbled Cmap"

Faces whose file FreeType cannot open at all, each of box-shaped letters (readers name
them by their files):
  cut-directory the face cut off just past its table directory
  cff-cut-half  CFF outlines, the file cut off halfway
  cff-zeroed    CFF outlines whose CFF table is all zeros
  zeroed-head   a head table of zeros
  em-0, em-1    head's unitsPerEm 0, 1
  ttc-past-end  a collection of one face whose offset lies past the file's end

A copy of an installed face, given with --source:
  cut-copy      the face's tables with glyf, name and post last, cut off halfway through
                glyf (an interrupted download): its outlines and its names are not all
                there, so that readers name it by its file
"""
import argparse
import struct
import sys
import zlib

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTFont, newTable


def box_glyph(x0, y0, x1, y1):
    pen = TTGlyphPen(None)
    pen.moveTo((x0, y0))
    pen.lineTo((x0, y1))
    pen.lineTo((x1, y1))
    pen.lineTo((x1, y0))
    pen.closePath()
    return pen.glyph()


def empty_glyph():
    return TTGlyphPen(None).glyph()


def names(family, style, typographic=None, typographic_style=None):
    record = {
        "familyName": family,
        "styleName": style,
        "uniqueFontIdentifier": family + " " + style,
        "fullName": family + " " + style,
        "psName": (family + "-" + style).replace(" ", ""),
        "version": "Version 1.000",
    }
    if typographic:
        record["typographicFamily"] = typographic
        record["typographicSubfamily"] = typographic_style
    return record


def letters_font(family, style, extra, weight=400, typographic=None, typographic_style=None, fs_type=0):
    """A TrueType face with box-shaped letters A-Z and a-z (each its own width, so that
    a page shows where they are), space, and `extra` glyphs: {name: (code, glyph)}."""
    order = [".notdef", "space"]
    cmap = {0x20: "space"}
    glyphs = {".notdef": empty_glyph(), "space": empty_glyph()}
    metrics = {".notdef": (600, 0), "space": (300, 0)}
    for i, c in enumerate("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"):
        name = c if c.isupper() else c + ".lc"
        order.append(name)
        cmap[ord(c)] = name
        top = 700 if c.isupper() else 500
        glyphs[name] = box_glyph(50, 0, 450 + (i % 5) * 20, top)
        metrics[name] = (500 + (i % 5) * 20, 50)
    for name, (code, glyph, advance) in extra.items():
        order.append(name)
        if code is not None:
            cmap[code] = name
        glyphs[name] = glyph
        metrics[name] = (advance, 0)
    fb = FontBuilder(1000, isTTF=True)
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap(cmap)
    fb.setupGlyf(glyphs)
    finish_tables(fb, metrics, names(family, style, typographic, typographic_style), weight, fs_type)
    return fb


def finish_tables(fb, metrics, name_records, weight=400, fs_type=0):
    """The metrics, names, OS/2 (embedding allowed unless fs_type says otherwise) and post
    tables of a fixture face."""
    fb.setupHorizontalMetrics(metrics)
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable(name_records)
    fb.setupOS2(usWeightClass=weight, sTypoAscender=800, sTypoDescender=-200, usWinAscent=800, usWinDescent=200,
                fsType=fs_type, achVendID="ZQZQ")
    fb.setupPost()


def png(width, height, rgba):
    raw = b"".join(b"\x00" + bytes(rgba) * width for _ in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def one_bit_rows(width, height):
    """A solid black glyph image of a 1-bit strike, each row padded to whole bytes."""
    return b"\xff" * (((width + 7) // 8) * height)


def add_strikes(font, out, colour, outlines):
    """Saves `font` to `out` with one 109 ppem strike of every glyph from glyph 2 on:
    colour PNG images (CBDT/CBLC) or black-and-white bitmaps (EBDT/EBLC). `outlines` keeps
    the glyf table; False drops it, "empty" leaves it empty (a loca of zeros), so that
    the face draws with its bitmaps alone."""
    order = font.getGlyphOrder()
    first, last = 2, len(order) - 1
    ppem = 109
    version = 3 if colour else 2
    data = bytearray(struct.pack(">HH", version, 0))
    offsets = []
    for gid in range(first, last + 1):
        offsets.append(len(data))
        if colour:
            image = png(8, 8, (0xE0, 0x30, 0x30, 0xFF))
            data += struct.pack(">BBbbB", 136, 136, 0, 101, 136) + struct.pack(">I", len(image)) + image
        else:
            data += struct.pack(">BBbbB", 8, 8, 0, 8, 9) + one_bit_rows(8, 8)
    offsets.append(len(data))
    # Index format 1 (a 32-bit offset per glyph); image format 17 (small metrics and PNG
    # data) or 1 (small metrics and byte-aligned rows).
    subtable = struct.pack(">HHI", 1, 17 if colour else 1, 0) + b"".join(struct.pack(">I", o) for o in offsets)
    array = struct.pack(">HHI", first, last, 8)
    line = struct.pack(">bbBbbbbbbbbb", 101, -35, 136, 0, 0, 0, 0, 0, 0, 0, 0, 0)
    header_size = 8
    size_record = 48
    array_offset = header_size + size_record
    index_size = len(array) + len(subtable)
    locations = (struct.pack(">HHI", version, 0, 1) +
                 struct.pack(">IIII", array_offset, index_size, 1, 0) + line + line +
                 struct.pack(">HHBBBb", first, last, ppem, ppem, 32 if colour else 1, 1) + array + subtable)
    if outlines is not True:
        del font["glyf"]
        del font["loca"]
        font["maxp"].tableVersion = 0x00005000
    font.save(out)
    raw = TTFont(out)
    raw_tables = {tag: raw.reader[tag] for tag in raw.reader.keys()}
    if outlines == "empty":
        raw_tables["glyf"] = b""
        raw_tables["loca"] = b"\0\0" * (len(order) + 1)
    raw_tables["CBLC" if colour else "EBLC"] = locations
    raw_tables["CBDT" if colour else "EBDT"] = bytes(data)
    write_sfnt(out, raw_tables)


def bitmap_only(out):
    # Glyphs 2 on: U+1F600 and the letters, each a 136-pixel colour bitmap.
    fb = letters_font("Zq Bitmap Emoji", "Regular", {"u1F600": (0x1F600, empty_glyph(), 1275)})
    fb.font["head"].unitsPerEm = 2048
    add_strikes(fb.font, out, colour=True, outlines=False)


def cbdt_outlined(out):
    # The colour twin of a face whose glyphs all have outlines: the emoji's is a square.
    fb = letters_font("Zq Bitmap Outlined", "Regular", {"u1F600": (0x1F600, box_glyph(100, 0, 900, 800), 1000)})
    add_strikes(fb.font, out, colour=True, outlines=True)


def ebdt_only(out):
    fb = letters_font("Zq Screen Bitmaps", "Regular", {})
    add_strikes(fb.font, out, colour=False, outlines="empty")


def write_sfnt(out, tables, last=()):
    """Writes tables (tag: bytes) as an sfnt file, with checksums and head's adjustment;
    the tables `last` names come last, in that order. Returns where each table starts."""
    tags = sorted(t for t in tables if t not in last) + [t for t in last if t in tables]
    count = len(tags)
    entry_selector = max(i for i in range(16) if 2 ** i <= count)
    search_range = 16 * 2 ** entry_selector
    # CFF outlines are announced by 'OTTO', TrueType ones by version 1.0.
    version = 0x4F54544F if "CFF " in tables else 0x00010000
    header = struct.pack(">IHHHH", version, count, search_range, entry_selector, count * 16 - search_range)
    offset = 12 + 16 * count
    directory = b""
    body = b""

    def checksum(data):
        padded = data + b"\0" * (-len(data) % 4)
        return sum(struct.unpack(">%dI" % (len(padded) // 4), padded)) & 0xFFFFFFFF

    head = bytearray(tables["head"])
    head[8:12] = b"\0\0\0\0"
    tables = dict(tables, head=bytes(head))
    for tag in tags:
        data = tables[tag]
        directory += struct.pack(">4sIII", tag.encode("latin-1"), checksum(data), offset + len(body), len(data))
        body += data + b"\0" * (-len(data) % 4)
    whole = header + directory + body
    adjustment = (0xB1B0AFBA - checksum(whole)) & 0xFFFFFFFF
    head_at = 12 + 16 * count + sum(len(tables[t]) + (-len(tables[t]) % 4) for t in tags[:tags.index("head")])
    whole = whole[:head_at + 8] + struct.pack(">I", adjustment) + whole[head_at + 12:]
    with open(out, "wb") as f:
        f.write(whole)
    starts, at = {}, 12 + 16 * count
    for tag in tags:
        starts[tag] = at
        at += len(tables[tag]) + (-len(tables[tag]) % 4)
    return starts


def colr_empty(out):
    from fontTools.colorLib.builder import buildCOLR, buildCPAL
    extra = {
        "heart": (0x2764, empty_glyph(), 1000),
        "star": (0x2B50, empty_glyph(), 1000),
        "grin": (0x1F600, empty_glyph(), 1000),
        "heart.layer": (None, box_glyph(100, 0, 900, 800), 1000),
        "star.layer": (None, box_glyph(200, 100, 800, 700), 1000),
        "grin.layer": (None, box_glyph(150, 50, 850, 750), 1000),
    }
    fb = letters_font("Zq Colour Layers", "Regular", extra)
    font = fb.font
    font["COLR"] = buildCOLR({"heart": [("heart.layer", 0)], "star": [("star.layer", 1)],
                              "grin": [("grin.layer", 1)]})
    font["CPAL"] = buildCPAL([[(0.9, 0.1, 0.1, 1.0), (0.9, 0.8, 0.1, 1.0)]])
    font.save(out)


def variable_thin(out):
    from fontTools.ttLib.tables._f_v_a_r import Axis, NamedInstance
    fb = letters_font("Zq Varia Thin", "Regular", {}, weight=100, typographic="Zq Varia", typographic_style="Thin")
    font = fb.font
    fvar = newTable("fvar")
    axis = Axis()
    axis.axisTag, axis.minValue, axis.defaultValue, axis.maxValue = "wght", 100.0, 100.0, 900.0
    axis.axisNameID = font["name"].addName("Weight")
    fvar.axes = [axis]
    fvar.instances = []
    for weight, style in ((100, "Thin"), (400, "Regular"), (700, "Bold")):
        instance = NamedInstance()
        instance.subfamilyNameID = font["name"].addName(style)
        instance.coordinates = {"wght": float(weight)}
        fvar.instances.append(instance)
    font["fvar"] = fvar
    font.save(out)


def box_charstrings(cff2):
    """The glyph order, cmap, metrics and charstrings of box-shaped letters in CFF (or,
    with `cff2`, CFF2) outlines; CFF charstrings carry their advance, CFF2 ones do not."""
    from fontTools.pens.t2CharStringPen import T2CharStringPen

    def pen(advance):
        return T2CharStringPen(None, None, CFF2=True) if cff2 else T2CharStringPen(advance, None)

    order = [".notdef", "space"]
    cmap = {0x20: "space"}
    metrics = {".notdef": (600, 0), "space": (300, 0)}
    charstrings = {name: pen(metrics[name][0]).getCharString() for name in order}
    for i, c in enumerate("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"):
        name = c if c.isupper() else c + ".lc"
        order.append(name)
        cmap[ord(c)] = name
        advance = 500 + (i % 5) * 20
        metrics[name] = (advance, 50)
        box = pen(advance)
        top = 700 if c.isupper() else 500
        box.moveTo((50, 0))
        box.lineTo((50, top))
        box.lineTo((advance - 50, top))
        box.lineTo((advance - 50, 0))
        box.closePath()
        charstrings[name] = box.getCharString()
    return order, cmap, metrics, charstrings


def cff2(out):
    order, cmap, metrics, charstrings = box_charstrings(cff2=True)
    fb = FontBuilder(1000, isTTF=False)
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap(cmap)
    fb.setupCFF2(charstrings)
    finish_tables(fb, metrics, names("Zq Second Outlines", "Regular"))
    fb.save(out)


def cff_letters(family, out):
    """Box-shaped letters in CFF (version 1) outlines."""
    order, cmap, metrics, charstrings = box_charstrings(cff2=False)
    fb = FontBuilder(1000, isTTF=False)
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap(cmap)
    fb.setupCFF(family.replace(" ", "") + "-Regular", {"FullName": family}, charstrings, {})
    finish_tables(fb, metrics, names(family, "Regular"))
    fb.save(out)


def fs_type_face(fs_type):
    def make(out):
        letters_font("Zq Fs %04X" % fs_type, "Regular", {}, fs_type=fs_type).save(out)
    return make


def damaged(family, edit, cff=False):
    """A face of box-shaped letters whose tables (tag: bytes) `edit` changes."""
    def make(out):
        if cff:
            cff_letters(family, out)
        else:
            letters_font(family, "Regular", {}).save(out)
        font = TTFont(out)
        tables = {tag: font.reader[tag] for tag in font.reader.keys()}
        edit(tables)
        write_sfnt(out, tables)
    return make


def patched(data, at, value):
    return data[:at] + value + data[at + len(value):]


def drop_hmtx(tables):
    del tables["hmtx"]


def bad_mort(tables):
    tables["mort"] = b"\0\1\0\0" + b"\0" * 74


def no_advances(tables):
    tables["hhea"] = patched(tables["hhea"], 34, b"\0\0")  # numberOfHMetrics


def zero_hmtx(tables):
    tables["hmtx"] = b"\0" * len(tables["hmtx"])


def zero_cell(tables):
    tables["OS/2"] = patched(tables["OS/2"], 74, b"\0" * 4)  # usWinAscent, usWinDescent


def garble_cff(tables):
    tables["CFF "] = b"\x01\x00\x04\x04" + b"\xff" * (len(tables["CFF "]) - 4)


def short_loca(tables):
    step = 4 if struct.unpack(">h", tables["head"][50:52])[0] else 2
    tables["loca"] = tables["loca"][:-step]


def cff_no_advances(tables):
    no_advances(tables)


def cut_short(make):
    def cut(out):
        make(out)
        with open(out, "rb") as f:
            data = f.read()
        with open(out, "wb") as f:
            f.write(data[:len(data) * 2 // 3])
    return cut


def cut_to(make, length):
    """The face `make` writes, cut off after length(size of the whole) bytes."""
    def cut(out):
        make(out)
        with open(out, "rb") as f:
            data = f.read()
        with open(out, "wb") as f:
            f.write(data[:length(len(data))])
    return cut


def zero_cff(tables):
    tables["CFF "] = b"\0" * len(tables["CFF "])


def zero_head(tables):
    tables["head"] = b"\0" * len(tables["head"])


def units_per_em(units):
    def edit(tables):
        tables["head"] = patched(tables["head"], 18, struct.pack(">H", units))
    return edit


def ttc_past_end(out):
    """A collection header whose one face starts past the end of the file."""
    letters_font("Zq Ttc Past End", "Regular", {}).save(out)
    with open(out, "rb") as f:
        face = f.read()
    with open(out, "wb") as f:
        f.write(struct.pack(">4sIII", b"ttcf", 0x00010000, 1, 16 + len(face) + 4096) + face)


def loca_offsets(tables):
    """loca's offsets in bytes, and whether they are stored long."""
    long = struct.unpack(">h", tables["head"][50:52])[0] == 1
    loca = tables["loca"]
    if long:
        return list(struct.unpack(">%dI" % (len(loca) // 4), loca)), long
    return [2 * o for o in struct.unpack(">%dH" % (len(loca) // 2), loca)], long


def letters_glyf_span(tables):
    """Where the letters' glyph data lies in glyf: after .notdef and space (glyphs 0 and
    1, both empty), to the end."""
    offsets, _ = loca_offsets(tables)
    return offsets[2], offsets[-1]


def random_glyf(tables):
    first, last = letters_glyf_span(tables)
    noise = bytes((i * 7919 + 13) * 104729 % 251 for i in range(last - first))
    tables["glyf"] = tables["glyf"][:first] + noise + tables["glyf"][last:]


def zero_glyf(tables):
    first, last = letters_glyf_span(tables)
    tables["glyf"] = tables["glyf"][:first] + b"\0" * (last - first) + tables["glyf"][last:]


def zero_loca(tables):
    tables["loca"] = b"\0" * len(tables["loca"])


def flipped_loca(tables):
    _, long = loca_offsets(tables)
    tables["head"] = patched(tables["head"], 50, struct.pack(">h", 0 if long else 1))


def one_glyph(tables):
    tables["maxp"] = patched(tables["maxp"], 4, struct.pack(">H", 1))  # numGlyphs


def garble_cmap(tables):
    """Every format 4 segment's delta moved, so that each character maps to a glyph far
    beyond the face's."""
    cmap = bytearray(tables["cmap"])
    for i in range(struct.unpack(">H", cmap[2:4])[0]):
        at = struct.unpack(">I", cmap[8 + 8 * i:12 + 8 * i])[0]
        if struct.unpack(">H", cmap[at:at + 2])[0] != 4:
            continue
        seg_x2 = struct.unpack(">H", cmap[at + 6:at + 8])[0]
        deltas = at + 16 + 2 * seg_x2  # after endCode[], reservedPad and startCode[]
        for s in range(seg_x2 // 2 - 1):  # the closing 0xFFFF segment stays
            d = deltas + 2 * s
            cmap[d:d + 2] = struct.pack(">H", (struct.unpack(">H", cmap[d:d + 2])[0] + 0x7000) & 0xFFFF)
    tables["cmap"] = bytes(cmap)


def foreign_name(out):
    """Letters whose Windows family holds a character Shift_JIS lacks, with no Windows
    PostScript name."""
    fb = letters_font("Zq \u014Aame", "Regular", {})
    fb.font["name"].names = [r for r in fb.font["name"].names if not (r.nameID == 6 and r.platformID == 3)]
    fb.save(out)


def cut_copy(source, out):
    font = TTFont(source, lazy=True)
    tables = {tag: font.reader[tag] for tag in font.reader.keys()}
    starts = write_sfnt(out, tables, last=("glyf", "name", "post"))
    with open(out, "rb") as f:
        data = f.read()
    with open(out, "wb") as f:
        f.write(data[:starts["glyf"] + len(tables["glyf"]) // 2])


KINDS = {"bitmap-only": bitmap_only, "cbdt-outlined": cbdt_outlined, "ebdt-only": ebdt_only,
         "colr-empty": colr_empty, "variable-thin": variable_thin, "cff2": cff2,
         "fstype-1": fs_type_face(0x0001), "fstype-101": fs_type_face(0x0101), "fstype-2": fs_type_face(0x0002),
         "letters": lambda out: letters_font("Zq Plain Letters", "Regular", {}).save(out),
         "no-hmtx": damaged("Zq No Hmtx", drop_hmtx), "bad-mort": damaged("Zq Bad Mort", bad_mort),
         "no-advances": damaged("Zq No Advances", no_advances), "zero-cell": damaged("Zq Zero Cell", zero_cell),
         "zeroed-hmtx": damaged("Zq Zeroed Hmtx", zero_hmtx),
         "damaged-cff": damaged("Zq Damaged Cff", garble_cff, cff=True),
         "short-loca": damaged("Zq Short Loca", short_loca),
         "cff-no-advances": damaged("Zq Cff No Advances", cff_no_advances, cff=True),
         "cut-short": cut_short(lambda out: letters_font("Zq Cut Short", "Regular", {}).save(out)),
         "random-glyf": damaged("Zq Random Glyf", random_glyf), "zero-glyf": damaged("Zq Zero Glyf", zero_glyf),
         "zero-loca": damaged("Zq Zero Loca", zero_loca), "flipped-loca": damaged("Zq Flipped Loca", flipped_loca),
         "foreign-name": foreign_name, "one-glyph": damaged("Zq One Glyph", one_glyph),
         "cff-one-glyph": damaged("Zq Cff One Glyph", one_glyph, cff=True),
         "cff-garbled-cmap": damaged("Zq Cff Garbled Cmap", garble_cmap, cff=True),
         "cut-directory": cut_to(lambda out: letters_font("Zq Cut Directory", "Regular", {}).save(out),
                                lambda n: 256),
         "cff-cut-half": cut_to(lambda out: cff_letters("Zq Cff Cut Half", out), lambda n: n // 2),
         "cff-zeroed": damaged("Zq Cff Zeroed", zero_cff, cff=True),
         "zeroed-head": damaged("Zq Zeroed Head", zero_head),
         "em-0": damaged("Zq Em 0", units_per_em(0)), "em-1": damaged("Zq Em 1", units_per_em(1)),
         "ttc-past-end": ttc_past_end}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("kind", choices=sorted(KINDS) + ["cut-copy"])
    parser.add_argument("out", help="the font file to write")
    parser.add_argument("--source", help="the installed face cut-copy copies")
    args = parser.parse_args()
    if args.kind == "cut-copy":
        if not args.source:
            parser.error("cut-copy needs --source")
        cut_copy(args.source, args.out)
    else:
        KINDS[args.kind](args.out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
