"""Prints every annotation of a PDF, one line each, as the link tests expect them:
page number, subtype, rectangle, then the action: URI, Launch, GoTo or GoToR with its
target, or "none". Destinations name their page by its 1-based number.

    dump_annots.py file.pdf [password]
"""
import sys

import pikepdf


def num(x):
    v = float(x)
    return str(int(v)) if v == int(v) else ("%.3f" % v).rstrip("0")


def dest_text(pdf, d):
    if isinstance(d, (pikepdf.String, bytes, str)):
        return "name=" + str(d)
    items = list(d)
    first = items[0]
    if isinstance(first, pikepdf.Dictionary):
        idx = [i for i, p in enumerate(pdf.pages) if p.objgen == first.objgen]
        page = "page%d" % (idx[0] + 1) if idx else "missing"
    else:
        page = "index%d" % int(first)
    rest = ["null" if x is None else (str(x) if isinstance(x, pikepdf.Name) else num(x))
            for x in items[1:]]
    return " ".join([page] + rest)


def action_text(pdf, annot):
    a = annot.get("/A")
    if a is None:
        return "none"
    if not isinstance(a, pikepdf.Dictionary):
        return "A=" + str(a)
    s = str(a.S)
    parts = [s[1:]]
    if s == "/URI":
        # URIs are 8-bit bytes; a cut through a character would show as U+FFFD.
        parts.append(bytes(a.URI).decode("utf-8", "replace"))
    elif s == "/Launch":
        parts.append("F=" + str(a.F.F))
    elif s == "/GoTo":
        parts.append(dest_text(pdf, a.D))
    elif s == "/GoToR":
        parts.append("F=" + str(a.F.F))
        parts.append(dest_text(pdf, a.D))
    if "/NewWindow" in a:
        parts.append("NewWindow=" + str(bool(a.NewWindow)).lower())
    return " ".join(parts)


def main():
    password = sys.argv[2] if len(sys.argv) > 2 else ""
    with pikepdf.open(sys.argv[1], password=password) as pdf:
        for n, page in enumerate(pdf.pages, 1):
            for annot in page.obj.get("/Annots", []):
                rect = " ".join(num(v) for v in annot.Rect) if "/Rect" in annot else "-"
                print("p%d %s [%s] %s" % (n, str(annot.Subtype)[1:], rect, action_text(pdf, annot)))


main()
