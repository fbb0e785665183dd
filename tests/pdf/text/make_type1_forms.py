"""Writes Type 1 faces as type-design tools write them, each a program and an AFM made from
the Type 1 program and AFM given, into the folder argv[3]:

- "Same Line Sans" (SameLineSans-Regular.pfa): a .pfa whose hexadecimal eexec data begins
  on the "currentfile eexec" line itself;
- "Empty Encoding Sans" (EmptyEncodingSans-Regular.pfb): its encoding is built by
  "/Encoding 256 array 0 1 255 {1 index exch /.notdef put} for def" on one line, with no
  "dup" line behind it;
- "Ligature Sans" (LigatureSans-Regular.pfb): "onesuperior" is renamed "lam_meem_jeem", a
  ligature name whose parts are glyphs of no face, and its own encoding puts that glyph
  at code 185 and "A" at 65."""
import os, subprocess, sys

src, afm, folder = sys.argv[1:4]
source = subprocess.run(['t1disasm', src], capture_output=True, check=True).stdout.decode('latin-1')
source_metrics = open(afm, encoding='latin-1').read()


def write(face, family, text, form, metrics=source_metrics):
    text = text.replace('NimbusSans-Regular', face).replace('(Nimbus Sans)', '(%s)' % family)
    path = '%s/%s.txt' % (folder, face)
    with open(path, 'w', encoding='latin-1') as f:
        f.write(text)
    program = '%s/%s.%s' % (folder, face, form)
    subprocess.run(['t1asm', '-a' if form == 'pfa' else '-b', path, program], check=True)
    os.remove(path)
    with open('%s/%s.afm' % (folder, face), 'w', encoding='latin-1') as f:
        f.write(metrics.replace('NimbusSans-Regular', face).replace('Nimbus Sans', family))
    return program


# t1asm starts the hexadecimal data on the line after "currentfile eexec"; the tools
# this face stands for start it on that line, behind one space.
pfa = write('SameLineSans-Regular', 'Same Line Sans', source, 'pfa')
data = open(pfa, 'rb').read()
marker = b'currentfile eexec'
at = data.index(marker) + len(marker)
end = at
while data[end:end + 1] in (b'\r', b'\n'):
    end += 1
open(pfa, 'wb').write(data[:at] + b' ' + data[end:])

empty = source.replace('/Encoding StandardEncoding def',
                       '/Encoding 256 array 0 1 255 {1 index exch /.notdef put} for def')
write('EmptyEncodingSans-Regular', 'Empty Encoding Sans', empty, 'pfb')

ligature = source.replace('/onesuperior ', '/lam_meem_jeem ').replace(
    '/Encoding StandardEncoding def',
    '/Encoding 256 array\n0 1 255 {1 index exch /.notdef put} for\n'
    'dup 65 /A put\ndup 185 /lam_meem_jeem put\nreadonly def')
write('LigatureSans-Regular', 'Ligature Sans', ligature, 'pfb',
      source_metrics.replace('N onesuperior ;', 'N lam_meem_jeem ;'))
