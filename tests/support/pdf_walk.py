#!/usr/bin/python3
"""Reference-integrity walk of a PDF file.

Every indirect reference reachable from the trailer must name an object that the
cross-reference data lists; every Pages node's /Count must equal the leaves below it
and every kid's /Parent must point back to its node. Prints each finding and exits 1
when there is any.

usage: pdf_walk.py FILE [PASSWORD]
"""
import re
import subprocess
import sys

import pikepdf


CONTAINERS = (pikepdf.ObjectType.dictionary, pikepdf.ObjectType.array, pikepdf.ObjectType.stream)


def xref_objects(path, password):
    args = ["qpdf", "--show-xref"]
    if password:
        args.append("--password=" + password)
    out = subprocess.run(args + [path], capture_output=True, text=True).stdout
    listed = set()
    for line in out.splitlines():
        m = re.match(r"(\d+)/(\d+): ", line)
        if m:
            listed.add((int(m.group(1)), int(m.group(2))))
    return listed


def main():
    path = sys.argv[1]
    password = sys.argv[2] if len(sys.argv) > 2 else ""
    findings = []
    listed = xref_objects(path, password)
    pdf = pikepdf.open(path, password=password)

    seen = set()
    stack = [(pdf.trailer, "trailer")]
    while stack:
        obj, where = stack.pop()
        if not isinstance(obj, pikepdf.Object) or obj._type_code not in CONTAINERS:
            continue
        if obj._type_code == pikepdf.ObjectType.array:
            items = [(v, "%s[%d]" % (where, i)) for i, v in enumerate(obj)]
        else:
            d = obj.stream_dict if obj._type_code == pikepdf.ObjectType.stream else obj
            items = [(d.get(k), "%s%s" % (where, k)) for k in d.keys()]
        for value, place in items:
            if not isinstance(value, pikepdf.Object):
                continue
            if value.is_indirect:
                og = value.objgen
                if og not in listed:
                    findings.append("%s refers to %d %d R, which the file does not hold" %
                                    (place, og[0], og[1]))
                    continue
                if og in seen:
                    continue
                seen.add(og)
                stack.append((value, "%d %d R" % og))
            else:
                stack.append((value, place))

    def count_leaves(node, where, depth):
        if depth > 64:
            findings.append("%s: page tree deeper than 64 levels" % where)
            return 0
        if node.get("/Type") == "/Page" or "/Kids" not in node:
            return 1
        total = 0
        for i, kid in enumerate(node.Kids):
            parent = kid.get("/Parent")
            if parent is None or parent.objgen != node.objgen:
                findings.append("%s/Kids[%d] has no /Parent pointing back" % (where, i))
            total += count_leaves(kid, "%s/Kids[%d]" % (where, i), depth + 1)
        count = node.get("/Count")
        if count is None or int(count) != total:
            findings.append("%s: /Count %s but %d leaves" % (where, count, total))
        return total

    count_leaves(pdf.Root.Pages, "/Root/Pages", 0)
    for f in findings:
        print(f)
    return 1 if findings else 0


if __name__ == "__main__":
    sys.exit(main())
