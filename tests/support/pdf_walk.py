#!/usr/bin/python3
"""Reference-integrity walk of a PDF file.

Every indirect reference reachable from the trailer must name an object that the file
holds; every Pages node's /Count must equal the leaves below it and every kid's /Parent
must point back to its node. The objects are read as qpdf's JSON gives them, exactly as
written (no inherited attributes pushed down, no repair). Prints each finding and exits
1 when there is any.

usage: pdf_walk.py FILE [PASSWORD]
"""
import json
import re
import subprocess
import sys

REF = re.compile(r"^(\d+) (\d+) R$")


def load(path, password):
    args = ["qpdf", "--json=2", "--json-key=qpdf", "--decode-level=none"]
    if password:
        args.append("--password=" + password)
    run = subprocess.run(args + [path], capture_output=True, text=True)
    if run.returncode not in (0, 3):
        raise SystemExit("qpdf could not read the file: " + run.stderr.strip())
    doc = json.loads(run.stdout)
    objects = {}
    trailer = None
    for key, entry in doc["qpdf"][1].items():
        if key == "trailer":
            trailer = entry["value"]
            continue
        m = re.match(r"obj:(\d+) (\d+) R$", key)
        if not m:
            continue
        value = entry["stream"]["dict"] if "stream" in entry else entry.get("value")
        objects["%s %s R" % m.groups()] = value
    return objects, trailer


def references(value):
    if isinstance(value, str):
        if REF.match(value):
            yield value
    elif isinstance(value, list):
        for item in value:
            yield from references(item)
    elif isinstance(value, dict):
        for item in value.values():
            yield from references(item)


def main():
    path = sys.argv[1]
    password = sys.argv[2] if len(sys.argv) > 2 else ""
    objects, trailer = load(path, password)
    findings = []
    if trailer is None:
        findings.append("no trailer")
        trailer = {}

    seen = set()
    stack = [("trailer", trailer)]
    while stack:
        where, value = stack.pop()
        for ref in references(value):
            if ref not in objects or objects[ref] is None:
                findings.append("%s refers to %s, which the file does not hold" % (where, ref))
            elif ref not in seen:
                seen.add(ref)
                stack.append((ref, objects[ref]))

    def count_leaves(ref, depth):
        node = objects.get(ref)
        if not isinstance(node, dict):
            findings.append("%s is not a dictionary in the page tree" % ref)
            return 0
        if depth > 64:
            findings.append("%s: page tree deeper than 64 levels" % ref)
            return 0
        if node.get("/Type") == "/Page" or "/Kids" not in node:
            return 1
        total = 0
        for kid in node.get("/Kids", []):
            kid_node = objects.get(kid)
            if not isinstance(kid_node, dict) or kid_node.get("/Parent") != ref:
                findings.append("%s (kid of %s) has no /Parent pointing back" % (kid, ref))
            total += count_leaves(kid, depth + 1)
        if node.get("/Count") != total:
            findings.append("%s: /Count %s but %d leaves" % (ref, node.get("/Count"), total))
        return total

    root = objects.get(trailer.get("/Root")) if isinstance(trailer.get("/Root"), str) else None
    if not isinstance(root, dict) or not isinstance(root.get("/Pages"), str):
        findings.append("no /Root with /Pages")
    else:
        count_leaves(root["/Pages"], 0)
    for f in findings:
        print(f)
    return 1 if findings else 0


if __name__ == "__main__":
    sys.exit(main())
