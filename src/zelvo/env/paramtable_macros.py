#!/usr/bin/env python3
"""Writes the parameter-number macros of include/zelvo.h from the catalogue.

The rows between "// BEGIN CATALOGUE" and "// END CATALOGUE" of
src/zelvo/env/paramtable.cpp are the only source of parameter numbers and
names; this script copies the public ones into the header section
"parameters". With --check it only compares and exits 1 on a difference.
"""
import os
import re
import sys

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
TABLE = os.path.join(ROOT, "src", "zelvo", "env", "paramtable.cpp")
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


def section():
    lines = [BEGIN,
             "/* Parameter numbers under both public names: ZLV_PARAM_... (old-style)",
             " * and ZLVPARAM_... (hierarchical), each pair after its type, default and",
             " * range. Written by src/zelvo/env/paramtable_macros.py from the",
             " * catalogue; do not edit. */"]
    for num, old, hier, what in rows():
        lines.append("/* %s */" % what)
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
