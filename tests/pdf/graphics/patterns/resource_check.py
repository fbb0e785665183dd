"""Checks that every sh operand, every scn/SCN pattern name and every cs/CS operand in
the content of every page, form XObject and tiling pattern of a PDF names an entry of
that content's own /Resources. Prints one line per problem; nothing when clean."""
import sys

import pikepdf

NEEDS = {"sh": "/Shading", "cs": "/ColorSpace", "CS": "/ColorSpace", "scn": "/Pattern", "SCN": "/Pattern"}
DEVICE = {"/DeviceGray", "/DeviceRGB", "/DeviceCMYK", "/Pattern"}


def walk(name, holder, problems, seen):
    """holder: a pikepdf.Page, or a form or pattern stream."""
    obj = holder.obj if isinstance(holder, pikepdf.Page) else holder
    if obj.objgen in seen:
        return
    seen.add(obj.objgen)
    resources = obj.get("/Resources", pikepdf.Dictionary())
    for operands, op in pikepdf.parse_content_stream(holder):
        op = str(op)
        if op not in NEEDS or not operands or not isinstance(operands[-1], pikepdf.Name):
            continue
        key = str(operands[-1])
        if op in ("cs", "CS") and key in DEVICE:
            continue
        if key not in resources.get(NEEDS[op], {}):
            problems.append(f"{name}: {op} {key} is not in {NEEDS[op]}")
    for key, xobject in resources.get("/XObject", {}).items():
        if xobject.get("/Subtype") == "/Form":
            walk(f"{name} form {key}", xobject, problems, seen)
    for key, pattern in resources.get("/Pattern", {}).items():
        if pattern.get("/PatternType") == 1:
            walk(f"{name} pattern {key}", pattern, problems, seen)


def main():
    pdf = pikepdf.open(sys.argv[1])
    problems = []
    seen = set()
    for index, page in enumerate(pdf.pages, 1):
        walk(f"page {index}", page, problems, seen)
    print("\n".join(problems), end="")


main()
