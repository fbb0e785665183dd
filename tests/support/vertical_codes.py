"""Compares the codes a PDF's Identity-V fonts write for each character with the glyphs
the face's own 'vert' feature gives: `vertical_codes.py PDF FACE_FILE FAMILY TEXT`.
Prints one line per character: the character, its vertical glyph, its horizontal glyph
and the code the PDF's ToUnicode maps to it (-1 when none does)."""
import re
import sys

import pikepdf
from fontTools.ttLib import TTCollection, TTFont

pdf_path, face_path, family, text = sys.argv[1:5]
faces = TTCollection(face_path).fonts if face_path.endswith('.ttc') else [TTFont(face_path)]
font = next(f for f in faces if f['name'].getDebugName(1) == family)
cmap = font.getBestCmap()
vertical = {}
gsub = font['GSUB'].table
for record in gsub.FeatureList.FeatureRecord:
    if record.FeatureTag != 'vert':
        continue
    for index in record.Feature.LookupListIndex:
        for sub in gsub.LookupList.Lookup[index].SubTable:
            sub = getattr(sub, 'ExtSubTable', sub)
            vertical.update(getattr(sub, 'mapping', {}))

codes = {}
pdf = pikepdf.open(pdf_path)
for page in pdf.pages:
    for _, f in page.Resources.get('/Font', {}).items():
        if f.get('/Encoding') != '/Identity-V' or '/ToUnicode' not in f:
            continue
        cmap_text = f.ToUnicode.read_bytes().decode('latin-1')
        for block in re.findall(r'beginbfchar(.*?)endbfchar', cmap_text, re.S):
            for code, unit in re.findall(r'<([0-9A-Fa-f]+)>\s*<([0-9A-Fa-f]+)>', block):
                codes[chr(int(unit, 16))] = int(code, 16)
        for block in re.findall(r'beginbfrange(.*?)endbfrange', cmap_text, re.S):
            for low, _, targets in re.findall(r'<([0-9A-Fa-f]+)>\s*<([0-9A-Fa-f]+)>\s*\[([^\]]*)\]', block):
                for k, unit in enumerate(re.findall(r'<\s*([0-9A-Fa-f]+)\s*>', targets)):
                    codes[chr(int(unit, 16))] = int(low, 16) + k

for ch in text:
    plain = cmap[ord(ch)]
    print(ch, font.getGlyphID(vertical.get(plain, plain)), font.getGlyphID(plain), codes.get(ch, -1))
