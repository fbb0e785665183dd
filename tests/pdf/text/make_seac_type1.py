"""Writes a Type 1 face whose "Agrave" and "Aacute" are accented glyphs by reference (seac to
"A" with "grave" or "acute"), made from the Type 1 program and AFM given: "Seac Sans"
(SeacSans-Regular.t1 and .afm) in the folder argv[3]."""
import re, subprocess, sys
src, afm, folder = sys.argv[1:4]
text = subprocess.run(['t1disasm', src], capture_output=True, check=True).stdout.decode('latin-1')
for name, accent in (('Agrave', 193), ('Aacute', 194)):
    text = re.sub('/%s \\{.*?\\}ND' % name, '/%s {\n\t17 667 hsbw\n\t0 150 150 65 %d seac\n\t}ND' % (name, accent),
                  text, count=1, flags=re.S)
text = text.replace('NimbusSans-Regular', 'SeacSans-Regular').replace('(Nimbus Sans)', '(Seac Sans)')
with open(folder + '/SeacSans.txt', 'w', encoding='latin-1') as f:
    f.write(text)
subprocess.run(['t1asm', '-a', folder + '/SeacSans.txt', folder + '/SeacSans-Regular.t1'], check=True)
metrics = open(afm, encoding='latin-1').read().replace('NimbusSans-Regular', 'SeacSans-Regular')
metrics = metrics.replace('Nimbus Sans', 'Seac Sans')
with open(folder + '/SeacSans-Regular.afm', 'w', encoding='latin-1') as f:
    f.write(metrics)
