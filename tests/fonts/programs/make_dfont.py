#!/usr/bin/python3
"""Writes a resource-fork font (data-fork suitcase) holding one 'sfnt' resource per
given TrueType file, and prints the file offset of each resource's font data. Each stored face is also written beside OUT as OUT.N.ttf (N from
0), so that tests can compare a face with the very sfnt it holds.

usage: make_dfont.py OUT FONT... ; a font given as PATH:MACFULLNAME gets that Macintosh
full name (name id 4, script 0, encoded as Mac Roman) before it is stored, and one given
as PATH:MACFULLNAME:LOCALFAMILY (the full name may be empty) also a Japanese family name
(name id 1, script 1, language 11).
"""
import io
import struct
import sys

from fontTools.ttLib import TTFont


def sfnt_bytes(spec):
    path, _, rest = spec.partition(":")
    full, _, local = rest.partition(":")
    font = TTFont(path)
    if full:
        font["name"].setName(full, 4, 1, 0, 0)
    if local:
        font["name"].setName(local, 1, 1, 1, 11)
    out = io.BytesIO()
    font.save(out)
    return out.getvalue()


def main():
    out_path, specs = sys.argv[1], sys.argv[2:]
    data = b""
    refs = []
    for n, spec in enumerate(specs):
        body = sfnt_bytes(spec)
        with open("%s.%d.ttf" % (out_path, n), "wb") as f:
            f.write(body)
        refs.append(len(data))
        data += struct.pack(">I", len(body)) + body
    data_offset = 256
    type_list = struct.pack(">H", 0) + b"sfnt" + struct.pack(">HH", len(refs) - 1, 2 + 8)
    ref_list = b"".join(struct.pack(">HHB", 128 + i, 0xFFFF, 0) + struct.pack(">I", off)[1:] + b"\0" * 4
                        for i, off in enumerate(refs))
    map_offset = data_offset + len(data)
    map_body = b"\0" * 16 + b"\0" * 4 + b"\0" * 2 + struct.pack(">HHH", 0, 28, 28 + len(type_list) + len(ref_list))
    resource_map = map_body + type_list + ref_list
    header = struct.pack(">IIII", data_offset, map_offset, len(data), len(resource_map))
    with open(out_path, "wb") as f:
        f.write(header + b"\0" * (data_offset - 16) + data + resource_map)
    print(" ".join(str(data_offset + off + 4) for off in refs))


if __name__ == "__main__":
    main()
