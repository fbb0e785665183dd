#!/usr/bin/python3
"""Generates cmapstore's constant tables from the Adobe CMap resource files.

Reads the CMap list and the per-set overrides (cmap_manifest.txt), parses each CMap's
resource file (cidrange and cidchar entries, usecmap, CIDSystemInfo, WMode) and writes
C++ sources holding the range runs, the range index, the CmapInfo records and the name
entries. The runs are spread over several files so that they compile in parallel.
"""

import argparse
import os
import re
import sys

SETS = (1, 2, 4)
NAME_LENGTH = 32
IDENTITY_RANGES = [(0x0000, 0xFFFF, 0)]


class CmapFile:
    """What one CMap resource file defines."""

    def __init__(self, name):
        self.name = name
        self.registry = None
        self.ordering = None
        self.supplement = None
        self.wmode = 0
        self.usecmap = None
        self.ranges = []  # (codeLo, codeHi, cidOfLo)


def fail(message):
    sys.exit(f"gen_cmap_tables: {message}")


def tokens(text):
    """PostScript tokens of a CMap body: names, strings, hex strings, numbers, words."""
    text = re.sub(r"%[^\n]*", "", text)
    return re.findall(r"\([^)]*\)|<[0-9A-Fa-f]*>|/[^\s/<>()\[\]{}]+|[^\s/<>()\[\]{}]+|[\[\]{}]", text)


def hex_code(token, path):
    if not (token.startswith("<") and token.endswith(">")) or len(token) < 4 or len(token) % 2:
        fail(f"{path}: bad code {token}")
    digits = token[1:-1]
    if len(digits) > 8:
        fail(f"{path}: code longer than four bytes {token}")
    return int(digits, 16)


def parse_cmap_file(path, name):
    with open(path, encoding="latin-1") as f:
        toks = tokens(f.read())
    cmap = CmapFile(name)
    i = 0
    n = len(toks)
    while i < n:
        t = toks[i]
        if t == "begincidrange":
            i += 1
            while toks[i] != "endcidrange":
                lo = hex_code(toks[i], path)
                hi = hex_code(toks[i + 1], path)
                if len(toks[i]) != len(toks[i + 1]) or hi < lo:
                    fail(f"{path}: bad range {toks[i]} {toks[i + 1]}")
                cmap.ranges.append((lo, hi, int(toks[i + 2])))
                i += 3
        elif t == "begincidchar":
            i += 1
            while toks[i] != "endcidchar":
                code = hex_code(toks[i], path)
                cmap.ranges.append((code, code, int(toks[i + 1])))
                i += 2
        elif t == "usecmap" and i > 0 and toks[i - 1].startswith("/"):
            cmap.usecmap = toks[i - 1][1:]
        elif t == "/Registry":
            cmap.registry = toks[i + 1].strip("()")
        elif t == "/Ordering":
            cmap.ordering = toks[i + 1].strip("()")
        elif t == "/Supplement":
            cmap.supplement = int(toks[i + 1])
        elif t == "/WMode":
            cmap.wmode = int(toks[i + 1])
        i += 1
    if cmap.registry is None or cmap.ordering is None or cmap.supplement is None:
        fail(f"{path}: no CIDSystemInfo")
    return cmap


class CmapDir:
    """The CMap resource folder: Adobe-<Ordering>/<name>, or <name> at the top."""

    def __init__(self, root):
        self.root = root
        self.files = {}
        self.last_cids = {}

    def path_of(self, name):
        for sub in sorted(os.listdir(self.root)):
            candidate = os.path.join(self.root, sub, name)
            if os.path.isfile(candidate):
                return candidate
        candidate = os.path.join(self.root, name)
        if os.path.isfile(candidate):
            return candidate
        fail(f"no CMap file for {name} under {self.root}")

    def cmap(self, name):
        if name not in self.files:
            self.files[name] = parse_cmap_file(self.path_of(name), name)
        return self.files[name]

    def last_cid(self, ordering, supplement):
        """The last CID of a supplement, from the CIDCount of its Adobe-<O>-<S> CMap."""
        key = (ordering, supplement)
        if key not in self.last_cids:
            path = os.path.join(self.root, f"Adobe-{ordering}", f"Adobe-{ordering}-{supplement}")
            with open(path, encoding="latin-1") as f:
                m = re.search(r"/CIDCount\s+(\d+)\s+def", f.read())
            if not m:
                fail(f"{path}: no CIDCount")
            self.last_cids[key] = int(m.group(1)) - 1
        return self.last_cids[key]


def read_manifest(path):
    """[(name, sets, {set: override})] in file order."""
    entries = []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.split("#", 1)[0].split()
            if not line:
                continue
            if len(line) < 2:
                fail(f"{path}:{number}: a name and its sets expected")
            name = line[0]
            sets = [int(s) for s in line[1].split(",")]
            if any(s not in SETS for s in sets) or len(name) >= NAME_LENGTH:
                fail(f"{path}:{number}: bad entry")
            overrides = {}
            for item in line[2:]:
                key, _, value = item.partition(":")
                if int(key) not in sets or not value:
                    fail(f"{path}:{number}: bad override {item}")
                overrides[int(key)] = value
            entries.append((name, sets, overrides))
    return entries


def cut_ranges(ranges, last_cid):
    """Drops every CID above last_cid, shortening the ranges that cross it."""
    kept = []
    for lo, hi, cid in ranges:
        if cid > last_cid:
            continue
        kept.append((lo, min(hi, lo + (last_cid - cid)), cid))
    return kept


def sorted_run(ranges, name):
    run = sorted(ranges)
    for (lo1, hi1, _), (lo2, _, _) in zip(run, run[1:]):
        if lo2 <= hi1:
            fail(f"{name}: overlapping ranges at 0x{lo2:X}")
    if not run:
        fail(f"{name}: no ranges")
    return tuple(run)


class Record:
    def __init__(self, name, set_mask):
        self.name = name
        self.set_mask = set_mask
        self.id = None
        self.parent = None
        self.registry = None
        self.ordering = None
        self.supplement = None
        self.wmode = None
        self.run = None


def build_records(cmap_dir, manifest):
    records = []
    for set_mask in SETS:
        in_set = [(name, overrides.get(set_mask)) for name, sets, overrides in manifest if set_mask in sets]
        in_set.sort(key=lambda entry: entry[0].lower())
        names = {name for name, _ in in_set}
        for name, override in in_set:
            source = cmap_dir.cmap(name)
            rec = Record(name, set_mask)
            rec.registry, rec.ordering, rec.supplement = source.registry, source.ordering, source.supplement
            rec.wmode = source.wmode
            rec.parent = source.usecmap
            if rec.parent is not None and rec.parent not in names:
                fail(f"{name}: parent {rec.parent} is not in set {set_mask}")
            ranges = source.ranges
            if override is None:
                pass
            elif override == "identity":
                ranges = IDENTITY_RANGES
            elif override.startswith("ranges="):
                ranges = cmap_dir.cmap(override[len("ranges="):]).ranges
            else:
                m = re.fullmatch(r"([A-Za-z]+[0-9]*)-([0-9]+)", override)
                if not m or m.group(1) != source.ordering or int(m.group(2)) > source.supplement:
                    fail(f"{name}: bad label {override} in set {set_mask}")
                rec.supplement = int(m.group(2))
                ranges = cut_ranges(ranges, cmap_dir.last_cid(rec.ordering, rec.supplement))
            rec.run = sorted_run(ranges, name)
            records.append(rec)
    by_key = {}
    for index, rec in enumerate(records):
        rec.id = index
        by_key[(rec.name, rec.set_mask)] = index
    for rec in records:
        rec.parent_id = by_key[(rec.parent, rec.set_mask)] if rec.parent else 0
    return records


def c_string(text):
    if not re.fullmatch(r"[A-Za-z0-9_.-]*", text) or len(text) >= NAME_LENGTH:
        fail(f"unexpected text {text!r}")
    return f'"{text}"'


HEADER = "// Generated by gen_cmap_tables.py from the CMap resource files; do not edit.\n"


def write_text(path, text):
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def write_sources(records, out_dir, run_files):
    runs = []  # unique runs in first-use order
    run_number = {}
    for rec in records:
        if rec.run not in run_number:
            run_number[rec.run] = len(runs)
            runs.append(rec.run)

    # Deal the runs out to the files, largest first, to balance their compile times.
    buckets = [[] for _ in range(run_files)]
    sizes = [0] * run_files
    for number in sorted(range(len(runs)), key=lambda k: -len(runs[k])):
        target = sizes.index(min(sizes))
        buckets[target].append(number)
        sizes[target] += len(runs[number])

    decls = [HEADER, "#pragma once\n\n#include \"cmap_tables.h\"\n\nnamespace cmapstore {\n\n"]
    for number, run in enumerate(runs):
        decls.append(f"extern const CidRange kRun{number}[{len(run)}];\n")
    decls.append("\n}  // namespace cmapstore\n")
    write_text(os.path.join(out_dir, "cmap_runs.h"), "".join(decls))

    for file_index, bucket in enumerate(buckets):
        parts = [HEADER, "#include \"cmap_runs.h\"\n\nnamespace cmapstore {\n"]
        for number in sorted(bucket):
            parts.append(f"\nconst CidRange kRun{number}[{len(runs[number])}] = {{\n")
            parts.extend(f"{{0x{lo:X},0x{hi:X},{cid}}},\n" for lo, hi, cid in runs[number])
            parts.append("};\n")
        parts.append("\n}  // namespace cmapstore\n")
        write_text(os.path.join(out_dir, f"cmap_runs_{file_index}.cpp"), "".join(parts))

    parts = [HEADER, "#include \"cmap_runs.h\"\n\nnamespace cmapstore {\n\n"]
    parts.append("const CidRangeIndex kCidRangeIndex[kCmapCount] = {\n")
    for rec in records:
        number = run_number[rec.run]
        parts.append(f"  {{{len(rec.run) * 12}, kRun{number}}},  // {rec.id} {rec.name} set {rec.set_mask}\n")
    parts.append("};\n\nconst CmapInfo kCmapInfo[kCmapCount] = {\n")
    for rec in records:
        parts.append(f"  {{{rec.id}, {c_string(rec.registry)}, {c_string(rec.ordering)}, "
                     f"{rec.supplement}, {rec.wmode}}},\n")
    parts.append("};\n\nconst CmapNameEntry kCmapNames[kCmapCount] = {\n")
    for rec in records:
        parts.append(f"  {{{rec.set_mask}, {c_string(rec.name)}, {rec.id}, {rec.parent_id}}},\n")
    parts.append("};\n\n}  // namespace cmapstore\n")
    write_text(os.path.join(out_dir, "cmap_index.cpp"), "".join(parts))


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--cmap-dir", required=True, help="the CMap resource folder")
    parser.add_argument("--manifest", required=True)
    parser.add_argument("--out-dir", required=True)
    parser.add_argument("--run-files", type=int, default=4)
    parser.add_argument("--summary", action="store_true", help="print each record's range count")
    args = parser.parse_args()

    records = build_records(CmapDir(args.cmap_dir), read_manifest(args.manifest))
    if len(records) != 191:
        fail(f"{len(records)} CMap records, 191 expected")
    if args.summary:
        for rec in records:
            print(f"{rec.id:3} {rec.set_mask} {rec.name:20} {rec.ordering}-{rec.supplement} "
                  f"wmode {rec.wmode} parent {rec.parent_id:3} ranges {len(rec.run)}")
        print("total ranges", sum(len(rec.run) for rec in records))
    os.makedirs(args.out_dir, exist_ok=True)
    write_sources(records, args.out_dir, args.run_files)


if __name__ == "__main__":
    main()
