"""Writes two Type 1 faces made from the Type 1 program and AFM given, into the folder argv[3]:
"Seac Sans" (SeacSans-Regular.t1 and .afm), whose "Agrave" and "Aacute" are accented glyphs by
reference (seac to "A" with "grave" or "acute"); and "Broken Sans" (BrokenSans-Regular.t1 and
.afm), whose glyphs readers stop on: "B" gives rlineto one operand, "C" calls a subroutine the
program lacks, "D" runs off its end, "E" calls a subroutine that calls itself; "a" is made by
reference to "o" and "acute" and draws, as does "Agrave"; "Aacute" names "B" as its base,
"Acircumflex" names the composite "a", and "Atilde" names code 0, which has no glyph. "Broken Pfm"
(BrokenPfm.pfb and .pfm) is the same program registered through PFM metrics."""
import re, subprocess, sys
src, afm, folder = sys.argv[1:4]
source = subprocess.run(['t1disasm', src], capture_output=True, check=True).stdout.decode('latin-1')
source_metrics = open(afm, encoding='latin-1').read()


def write(face, family, glyphs, text=source, pfm=False):
    for name, body in glyphs.items():
        text, n = re.subn('/%s \\{.*?\\}ND' % name, lambda _: '/%s {\n\t%s\n\t}ND' % (name, '\n\t'.join(body)),
                          text, count=1, flags=re.S)
        assert n == 1, name
    text = text.replace('NimbusSans-Regular', face).replace('(Nimbus Sans)', '(%s)' % family)
    with open('%s/%s.txt' % (folder, face), 'w', encoding='latin-1') as f:
        f.write(text)
    subprocess.run(['t1asm', '-a', '%s/%s.txt' % (folder, face), '%s/%s.t1' % (folder, face)], check=True)
    if pfm:
        # FontForge writes the PFM and a program of its own, which the glyphs as written replace.
        pfm_text = text.replace(face, 'BrokenPfm-Regular').replace('(%s)' % family, '(Broken Pfm)')
        with open(folder + '/BrokenPfm.txt', 'w', encoding='latin-1') as f:
            f.write(pfm_text)
        subprocess.run(['fontforge', '-quiet', '-lang=ff', '-c',
                        'Open($1); SetFontNames("BrokenPfm-Regular", "Broken Pfm", "Broken Pfm"); Generate($2, "", 0x02)',
                        '%s/%s.t1' % (folder, face), folder + '/BrokenPfm.pfb'], check=True, capture_output=True)
        subprocess.run(['t1asm', '-b', folder + '/BrokenPfm.txt', folder + '/BrokenPfm.pfb'], check=True)
    metrics = source_metrics.replace('NimbusSans-Regular', face).replace('Nimbus Sans', family)
    with open('%s/%s.afm' % (folder, face), 'w', encoding='latin-1') as f:
        f.write(metrics)


def seac(width, base, accent):
    return ['17 %d hsbw' % width, '0 150 150 %d %d seac' % (base, accent)]


write('SeacSans-Regular', 'Seac Sans', {'Agrave': seac(667, 65, 193), 'Aacute': seac(667, 65, 194)})
# One more subroutine, number 5, which calls itself.
count = int(re.search(r'/Subrs (\d+) array', source).group(1))
recursive = source.replace('/Subrs %d array' % count, '/Subrs %d array' % (count + 1), 1)
recursive = recursive.replace('ND\n2 index /CharStrings', 'dup %d {\n\t%d callsubr\n\treturn\n\t}NP\nND\n2 index /CharStrings'
                              % (count, count), 1)
write('BrokenSans-Regular', 'Broken Sans', {
    'B': ['17 667 hsbw', '0 100 rmoveto', '100 rlineto', 'endchar'],
    'C': ['17 722 hsbw', '9999 callsubr', 'endchar'],
    'D': ['17 722 hsbw', '0 100 rmoveto', '100 0 rlineto', 'closepath'],
    'E': ['17 667 hsbw', '%d callsubr' % count, 'endchar'],
    'a': seac(556, 111, 194),
    'Agrave': seac(667, 65, 193),
    'Aacute': seac(667, 66, 194),
    'Acircumflex': seac(667, 97, 195),
    'Atilde': seac(667, 65, 0),
}, recursive, pfm=True)
