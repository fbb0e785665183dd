"""Checks the content streams of every page and form XObject of a PDF: q and Q
balance, every painting operator ends a path, and no graphics-state operator that a
writer should skip (w d gs g G rg RG k K cs CS) repeats the value already in force.
Prints one line per problem; nothing when the file is clean."""
import sys

import pikepdf

PAINT = {"f", "F", "f*", "n", "S", "s", "b", "b*", "B", "B*"}
CONSTRUCT = {"m", "l", "c", "v", "y", "re", "h"}
CLIP = {"W", "W*"}
# Operators whose value the writer tracks, and the state slot each sets.
TRACKED = {"w": "w", "d": "d", "gs": "gs", "g": "fill", "rg": "fill", "k": "fill", "cs": "fillspace",
           "G": "stroke", "RG": "stroke", "K": "stroke", "CS": "strokespace"}


def text(o):
    try:
        return repr(float(o))
    except (TypeError, ValueError, NotImplementedError):
        pass
    if isinstance(o, pikepdf.Array):
        return str([text(x) for x in o])
    return str(o)


def value(op, operands):
    return (op, tuple(text(o) for o in operands))


def check(name, instructions, problems, form=False):
    depth = 0
    in_path = False
    # A page starts from PDF's initial state; a form from the state where it is drawn,
    # which its content cannot know, so any first value there is needed.
    initial = {"w": ("w", ("1.0",)), "fill": ("g", ("0.0",)), "stroke": ("G", ("0.0",)), "d": ("d", ("[]",))}
    stack = [{} if form else initial]
    for operands, op in instructions:
        op = str(op)
        state = stack[-1]
        if op == "q":
            depth += 1
            stack.append(dict(state))
        elif op == "Q":
            depth -= 1
            if depth < 0:
                problems.append(f"{name}: Q without q")
                depth = 0
            else:
                stack.pop()
        elif op in CONSTRUCT or op in CLIP:
            in_path = True
        elif op in PAINT:
            if not in_path:
                problems.append(f"{name}: {op} without a path")
            in_path = False
        if op in TRACKED:
            slot = TRACKED[op]
            v = value(op, operands)
            if slot == "d":
                arr = [text(x) for x in operands[0]]
                v = ("d", (str(arr),) if not arr else (str(arr), text(operands[1])))
            if state.get(slot) == v:
                problems.append(f"{name}: {op} {v[1]} repeats the value in force")
            state[slot] = v
            if op in ("cs", "CS", "sc", "scn"):
                state.pop("fill" if op == "cs" else "stroke", None)
            if op in ("g", "rg", "k"):
                state.pop("fillspace", None)
            if op in ("G", "RG", "K"):
                state.pop("strokespace", None)
        if op in ("sc", "scn"):
            state.pop("fill", None)
        if op in ("SC", "SCN"):
            state.pop("stroke", None)
    if depth != 0:
        problems.append(f"{name}: {depth} q without Q")


def main():
    pdf = pikepdf.open(sys.argv[1])
    problems = []
    seen = set()
    for index, page in enumerate(pdf.pages, 1):
        check(f"page {index}", pikepdf.parse_content_stream(page), problems)
        xobjects = page.obj.get("/Resources", {}).get("/XObject", {})
        for key in list(xobjects.keys()):
            form = xobjects[key]
            if form.get("/Subtype") == "/Form" and form.objgen not in seen:
                seen.add(form.objgen)
                check(f"form {key}", pikepdf.parse_content_stream(form), problems, form=True)
    print("\n".join(problems), end="")


main()
