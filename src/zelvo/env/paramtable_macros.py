#!/usr/bin/env python3
"""Writes the parameter-number macros of include/zelvo.h from the catalogue.

The rows between "// BEGIN CATALOGUE" and "// END CATALOGUE" of
src/zelvo/env/paramtable.cpp are the only source of parameter numbers and
names; this script copies the public ones into the header section
"parameters", each after the line of src/zelvo/env/paramdoc.txt that says
what it governs. A public parameter without a line, or a line for a number
that is no public parameter, stops the script. With --check it only
compares and exits 1 on a difference.
"""
import textwrap
import os
import re
import sys

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
TABLE = os.path.join(ROOT, "src", "zelvo", "env", "paramtable.cpp")
DOCS = os.path.join(ROOT, "src", "zelvo", "env", "paramdoc.txt")
HEADER = os.path.join(ROOT, "include", "zelvo.h")
BEGIN = "/* --- begin section: parameters (parameter owner; generated from the catalogue) --- */"
END = "/* --- end section: parameters --- */"
ROW = re.compile(r'^\s*P(INT|INTS|LONG|DBL|STR)\((\d+),\s*\d,\s*(nullptr|"(\w+)"),\s*(nullptr|"(\w+)"),\s*(.*)\),?\s*$')
# The symbolic limits of the catalogue, as the library resolves them.
SYMBOLS = {"IBIG": "2100000000", "LBIG": "9223372036800000000"}
TYPES = {"INT": "int", "INTS": "int", "LONG": "long", "DBL": "double", "STR": "string"}


def value(text):
    text = text.strip()
    return SYMBOLS.get(text, text)


def describe(kind, rest):
    """Type, default and range of a row, as the header comment gives them."""
    if kind == "STR":
        return "string, default %s" % rest.strip()
    dflt, lo, hi = [value(v) for v in rest.split(",")]
    if kind == "INTS":
        hi = SYMBOLS["IBIG"]
    if kind == "DBL" and float(lo) == 0 and float(hi) == 0:
        return "double, default %s, any value" % dflt
    return "%s, default %s, range %s to %s" % (TYPES[kind], dflt, lo, hi)


def rows():
    text = open(TABLE, encoding="utf-8").read()
    body = text.split("// BEGIN CATALOGUE", 1)[1].split("// END CATALOGUE", 1)[0]
    out = []
    for line in body.splitlines():
        m = ROW.match(line)
        if m and m.group(4):
            out.append((int(m.group(2)), m.group(4), m.group(6), describe(m.group(1), m.group(7))))
    return out


def docs():
    """Number -> line of the documentation file; '#' lines are comments."""
    out = {}
    for line in open(DOCS, encoding="utf-8"):
        line = line.rstrip("\n")
        if not line.strip() or line.startswith("#"):
            continue
        num, _, text = line.partition(" ")
        if not num.isdigit() or not text.strip() or int(num) in out:
            sys.exit("paramdoc.txt: bad or repeated line: %s" % line)
        out[int(num)] = text.strip()
    return out


def comment(text):
    """A C comment of lines of at most 80 columns."""
    body = textwrap.wrap(text, 74)
    if len(body) == 1 and len(body[0]) <= 74:
        return ["/* %s */" % body[0]]
    return ["/* " + body[0]] + [" * " + b for b in body[1:-1]] + [" * %s */" % body[-1]]


def section():
    lines = [BEGIN,
             "/* Parameter numbers under both public names: ZLV_PARAM_... (old-style)",
             " * and ZLVPARAM_... (hierarchical), each pair after what it governs and",
             " * its type, default and range. Algorithm codes: 0 automatic, 1 primal",
             " * simplex, 2 dual simplex, 3 network simplex, 4 barrier, 5 sifting,",
             " * 6 concurrent. Cut levels: -1 off, 0 automatic, higher values separate",
             " * more. Written by src/zelvo/env/paramtable_macros.py from the catalogue",
             " * and src/zelvo/env/paramdoc.txt; do not edit. */"]
    doc = docs()
    table = rows()
    extra = sorted(set(doc) - set(r[0] for r in table))
    if extra:
        sys.exit("paramdoc.txt: no public parameter %s" % ", ".join(map(str, extra)))
    for num, old, hier, what in table:
        if num not in doc:
            sys.exit("paramdoc.txt: no line for parameter %d (%s)" % (num, old))
        lines.extend(comment("%s (%s)." % (doc[num], what)))
        lines.append("#define %-44s %d" % (old, num))
        lines.append("#define %-44s %d" % (hier, num))
    lines.append(END)
    return "\n".join(lines)


def main():
    header = open(HEADER, encoding="utf-8").read()
    start = header.index(BEGIN)
    stop = header.index(END) + len(END)
    new = header[:start] + section() + header[stop:]
    if "--check" in sys.argv:
        if new != header:
            print("include/zelvo.h parameter section differs from the catalogue")
            return 1
        return 0
    if new != header:
        with open(HEADER, "w", encoding="utf-8") as f:
            f.write(new)
    return 0


if __name__ == "__main__":
    sys.exit(main())
