#!/usr/bin/env python3
"""Builds the LALR(1) tables of the grammar LP reader.

The grammar below is the one source of the parser: this script computes the
LALR(1) automaton (canonical LR(1) item sets merged by core), refuses any
conflict, and writes src/zelvo/fileio/zlvlpgram_tables.h, which is committed
so that the build needs no generator. Run it again after changing the
grammar:  python3 src/zelvo/fileio/zlvlpgram_gen.py  (--check compares).
"""
import os
import sys

# Terminals in token-number order (0 is the end of input); the names are
# the scanner's token names of zlvlplex.h.
TERMINALS = [
    "$end", "OBJSENSE", "END", "SUBJECT_TO", "LAZY_CONSTRAINTS", "USER_CUTS",
    "BOUNDS", "GENERALS", "BINARIES", "SEMI_CONTINUOUS", "SOS", "SOS1", "SOS2",
    "FREE", "INF", "MINUS_INF", "NUMBER", "TERM", "SOS_MEMBER", "PWL", "POINT",
    "LABEL", "INDICATOR", "NAME", "EQ", "MINUS", "PLUS", "TIMES", "LBRACKET",
    "RBRACKET", "RBRACKET_HALF", "SQUARE", "LE", "GE", "NEWLINE", "OTHER",
]

# Rules: (left side, right side, action name or None). The action names
# become LPRULE_ constants that the parser's reduction switch handles.
RULES = [
    ("lp_file", "objective opt_csecs opt_bounds opt_bin opt_gen opt_semi opt_sos opt_pwl END", "FILE"),
    ("lp_file", "line_ends objective opt_csecs opt_bounds opt_bin opt_gen opt_semi opt_sos opt_pwl END", "FILE"),
    ("opt_csecs", "", None), ("opt_csecs", "constraint_sections", None),
    ("opt_bounds", "", None), ("opt_bounds", "bounds_section", None),
    ("opt_bin", "", None), ("opt_bin", "binaries_section", None),
    ("opt_gen", "", None), ("opt_gen", "generals_section", None),
    ("opt_semi", "", None), ("opt_semi", "semis_section", None),
    ("opt_sos", "", None), ("opt_sos", "sos_section", None),
    ("opt_pwl", "", None), ("opt_pwl", "pwl_section", None),
    ("line_ends", "NEWLINE", None), ("line_ends", "line_ends NEWLINE", None),
    ("objective", "objsense", None),
    ("objective", "objsense objective_body", "END_OBJECTIVE"),
    ("objsense", "OBJSENSE", "OBJSENSE"),
    ("label", "LABEL", "LABEL"),
    ("objective_body", "label", None),
    ("objective_body", "label objective_expr", None),
    ("objective_body", "objective_expr", None),
    ("objective_expr", "linear_expr", None),
    ("objective_expr", "linear_expr sign NUMBER line_ends", "OBJCONST_3"),
    ("objective_expr", "NUMBER line_ends", "OBJCONST_1"),
    ("objective_expr", "sign NUMBER line_ends", "OBJCONST_2"),
    ("objective_expr", "objective_quad", None),
    ("objective_expr", "objective_quad sign NUMBER line_ends", "OBJCONST_3"),
    ("objective_expr", "linear_expr sign objective_quad", "OBJQUAD_SIGN"),
    ("objective_expr", "linear_expr sign objective_quad sign NUMBER line_ends", "OBJQUAD_SIGN_CONST"),
    ("objective_quad", "LBRACKET RBRACKET_HALF", None),
    ("objective_quad", "LBRACKET RBRACKET", None),
    ("objective_quad", "LBRACKET quad_terms RBRACKET_HALF", None),
    ("objective_quad", "LBRACKET quad_terms RBRACKET", None),
    ("constraint_quad", "LBRACKET RBRACKET", None),
    ("constraint_quad", "LBRACKET quad_terms RBRACKET", None),
    ("quad_terms", "quad_term", "QTERM_1"),
    ("quad_terms", "sign quad_term", "QTERM_2"),
    ("quad_terms", "quad_terms sign quad_term", "QTERM_3"),
    ("quad_terms", "quad_terms NEWLINE", None),
    ("quad_term", "term TIMES term", "PRODUCT"),
    ("quad_term", "term SQUARE", "SQUARE"),
    ("linear_expr", "term", "LTERM_1"),
    ("linear_expr", "sign term", "LTERM_2"),
    ("linear_expr", "linear_expr sign term", "LTERM_3"),
    ("linear_expr", "linear_expr NEWLINE", None),
    ("term", "NAME", "TERM_NAME"),
    ("term", "TERM", None),
    ("sign", "PLUS", "PLUS"),
    ("sign", "MINUS", "MINUS"),
    ("sign", "sign NEWLINE", None),
    ("constraint_sections", "constraint_section", None),
    ("constraint_sections", "constraint_sections constraint_section", None),
    ("constraint_section", "section_head", None),
    ("constraint_section", "constraint_section constraint", None),
    ("section_head", "SUBJECT_TO", "SECTION_ST"),
    ("section_head", "LAZY_CONSTRAINTS", "SECTION_LAZY"),
    ("section_head", "USER_CUTS", "SECTION_CUTS"),
    ("constraint", "constraint_body", None),
    ("constraint", "label constraint_body", None),
    ("constraint_body", "linear_expr rhs line_ends", "ROW_2"),
    ("constraint_body", "indicator_head linear_expr rhs line_ends", "INDICATOR_3"),
    ("constraint_body", "indicator_head rhs line_ends", "INDICATOR_2"),
    ("constraint_body", "constraint_quad rhs line_ends", "QCONSTR_2"),
    ("constraint_body", "linear_expr sign constraint_quad rhs line_ends", "QCONSTR_4"),
    ("constraint_body", "rhs line_ends", "ROW_1"),
    ("indicator_head", "INDICATOR", "INDICATOR_HEAD"),
    ("rhs", "sense NUMBER", "RHS_1"),
    ("rhs", "sense sign NUMBER", "RHS_2"),
    ("sense", "LE", "SENSE_L"),
    ("sense", "GE", "SENSE_G"),
    ("sense", "EQ", "SENSE_E"),
    ("bounds_section", "BOUNDS line_ends", None),
    ("bounds_section", "bounds_section bound_line", None),
    ("bound_line", "bound_value sense NAME sense bound_value line_ends", "BOUND_RANGE"),
    ("bound_line", "bound_value sense NAME line_ends", "BOUND_VALUE_FIRST"),
    ("bound_line", "NAME sense bound_value line_ends", "BOUND_NAME_FIRST"),
    ("bound_line", "NAME FREE line_ends", "BOUND_FREE"),
    ("bound_value", "NUMBER", None),
    ("bound_value", "sign NUMBER", "SIGNED_NUMBER"),
    ("bound_value", "INF", "INF"),
    ("bound_value", "MINUS_INF", "MINUS_INF"),
    ("binaries_section", "BINARIES line_ends", None),
    ("binaries_section", "BINARIES line_ends name_list", "TYPES_B"),
    ("generals_section", "GENERALS line_ends", None),
    ("generals_section", "GENERALS line_ends name_list", "TYPES_I"),
    ("semis_section", "SEMI_CONTINUOUS line_ends", None),
    ("semis_section", "SEMI_CONTINUOUS line_ends name_list", "TYPES_S"),
    ("name_list", "NAME", "LISTED_1"),
    ("name_list", "name_list NAME", "LISTED_2"),
    ("name_list", "name_list NEWLINE", None),
    ("sos_section", "SOS line_ends", None),
    ("sos_section", "sos_section sos_set", None),
    ("sos_set", "sos_head line_ends", "SOS_SET"),
    ("sos_set", "sos_head sos_members", "SOS_SET"),
    ("sos_head", "sos_type", None),
    ("sos_head", "label sos_type", None),
    ("sos_type", "SOS1", "SOS_TYPE_1"),
    ("sos_type", "SOS2", "SOS_TYPE_2"),
    ("sos_members", "SOS_MEMBER", "MEMBER_1"),
    ("sos_members", "sos_members SOS_MEMBER", "MEMBER_2"),
    ("pwl_section", "PWL line_ends", None),
    ("pwl_section", "pwl_section pwl_constraint", None),
    ("pwl_constraint", "pwl_body", None),
    ("pwl_constraint", "label pwl_body", None),
    ("pwl_body", "NAME EQ x_name pre_slope points slope line_ends", "PWL"),
    ("x_name", "NAME", None),
    ("x_name", "x_name NEWLINE", None),
    ("pre_slope", "slope", None),
    ("pre_slope", "pre_slope NEWLINE", None),
    ("slope", "NUMBER", None),
    ("slope", "sign NUMBER", "SIGNED_NUMBER"),
    ("points", "POINT", "POINT_1"),
    ("points", "points POINT", "POINT_2"),
]

START = "lp_file"


def build():
    rules = [("$accept", [START], None)] + [(l, r.split(), a) for l, r, a in RULES]
    nonterms = []
    for l, _, _ in rules:
        if l not in nonterms:
            nonterms.append(l)
    tset = set(TERMINALS)
    for _, r, _ in rules:
        for s in r:
            if s not in tset and s not in nonterms:
                raise SystemExit("unknown symbol " + s)
    by_lhs = {n: [i for i, r in enumerate(rules) if r[0] == n] for n in nonterms}

    # Nullable and FIRST sets.
    nullable = set()
    first = {n: set() for n in nonterms}
    changed = True
    while changed:
        changed = False
        for l, r, _ in rules:
            if l not in nullable and all(s in nullable for s in r):
                nullable.add(l)
                changed = True
            for s in r:
                add = {s} if s in tset else first[s]
                if not add <= first[l]:
                    first[l] |= add
                    changed = True
                if s in tset or s not in nullable:
                    break

    def first_seq(seq, la):
        out = set()
        for s in seq:
            if s in tset:
                out.add(s)
                return out
            out |= first[s]
            if s not in nullable:
                return out
        out.add(la)
        return out

    def closure(items):
        items = set(items)
        work = list(items)
        while work:
            ri, dot, la = work.pop()
            r = rules[ri][1]
            if dot < len(r) and r[dot] not in tset:
                for b in first_seq(r[dot + 1:], la):
                    for rj in by_lhs[r[dot]]:
                        it = (rj, 0, b)
                        if it not in items:
                            items.add(it)
                            work.append(it)
        return frozenset(items)

    def goto(items, sym):
        moved = [(ri, d + 1, la) for ri, d, la in items
                 if d < len(rules[ri][1]) and rules[ri][1][d] == sym]
        return closure(moved) if moved else None

    # Canonical LR(1) collection, then merge states with equal cores.
    start = closure([(0, 0, "$end")])
    states = [start]
    index = {start: 0}
    edges = {}
    k = 0
    symbols = TERMINALS + nonterms
    while k < len(states):
        for sym in symbols:
            g = goto(states[k], sym)
            if g is None:
                continue
            if g not in index:
                index[g] = len(states)
                states.append(g)
            edges[(k, sym)] = index[g]
        k += 1

    def core(st):
        return frozenset((ri, d) for ri, d, _ in st)

    core_ids = {}
    merged_of = []
    for st in states:
        c = core(st)
        if c not in core_ids:
            core_ids[c] = len(core_ids)
        merged_of.append(core_ids[c])
    # Number merged states in order of first appearance (state 0 first).
    lalr_items = [set() for _ in core_ids]
    for i, st in enumerate(states):
        lalr_items[merged_of[i]] |= st
    lalr_edges = {}
    for (s, sym), t in edges.items():
        key = (merged_of[s], sym)
        if key in lalr_edges and lalr_edges[key] != merged_of[t]:
            raise SystemExit("inconsistent merge")
        lalr_edges[key] = merged_of[t]

    n = len(lalr_items)
    action = [[0] * len(TERMINALS) for _ in range(n)]  # 0 error, >0 shift s+1, <0 reduce -(r+1)
    gotos = [[-1] * len(nonterms) for _ in range(n)]
    accept_state = lalr_edges[(0, START)]
    conflicts = []
    for s in range(n):
        for ti, t in enumerate(TERMINALS):
            if (s, t) in lalr_edges:
                action[s][ti] = lalr_edges[(s, t)] + 1
        for ni, nt in enumerate(nonterms):
            if (s, nt) in lalr_edges:
                gotos[s][ni] = lalr_edges[(s, nt)]
        for ri, d, la in lalr_items[s]:
            if d == len(rules[ri][1]) and ri != 0:
                ti = TERMINALS.index(la)
                want = -(ri + 1)
                if action[s][ti] != 0 and action[s][ti] != want:
                    conflicts.append((s, la, action[s][ti], want))
                action[s][ti] = want
    if conflicts:
        for c in conflicts:
            print("conflict", c, file=sys.stderr)
        raise SystemExit("grammar is not LALR(1)")
    # A state whose only action is one reduction reduces without looking
    # at the next token (so the end keyword is accepted without reading on).
    default = []
    for s in range(n):
        acts = set(a for a in action[s] if a != 0)
        only = acts.pop() if len(acts) == 1 else 0
        default.append(-only - 1 if only < 0 else -1)
    return rules, nonterms, action, gotos, default, accept_state


def emit(rules, nonterms, action, gotos, default, accept_state):
    acts = sorted(set(a for _, _, a in rules if a))
    out = []
    w = out.append
    w("// Generated by zlvlpgram_gen.py from its grammar; do not edit.")
    w("// LALR(1) tables of the grammar LP reader.")
    w("#pragma once")
    w("")
    w("#include <cstdint>")
    w("")
    w("constexpr int LPGRAM_STATES = %d;" % len(action))
    w("constexpr int LPGRAM_TERMINALS = %d;" % len(TERMINALS))
    w("constexpr int LPGRAM_NONTERMINALS = %d;" % len(nonterms))
    w("constexpr int LPGRAM_RULES = %d;" % len(rules))
    w("constexpr int LPGRAM_ACCEPT = %d;" % accept_state)
    w("")
    w("// Rule actions.")
    w("enum LpRuleAction : int16_t {")
    w("  LPRULE_NONE = 0,")
    for i, a in enumerate(acts):
        w("  LPRULE_%s = %d," % (a, i + 1))
    w("};")
    w("")
    w("// Symbols of the left sides.")
    w("enum LpNonterminal : int16_t {")
    for i, nt in enumerate(nonterms):
        w("  LPSYM_%s = %d," % (nt.lstrip("$").upper(), i))
    w("};")
    w("")
    w("struct LpGramRule {")
    w("  int16_t lhs;")
    w("  int16_t length;")
    w("  int16_t action;")
    w("};")
    w("")
    w("// Rule 0 is the start rule.")
    w("inline constexpr LpGramRule kLpGramRules[LPGRAM_RULES] = {")
    for l, r, a in rules:
        w("    {%d, %d, %s},  // %s: %s" % (nonterms.index(l), len(r),
                                          "LPRULE_" + a if a else "LPRULE_NONE", l,
                                          " ".join(r) if r else "(empty)"))
    w("};")
    w("")
    w("// Action per state and token: 0 error, s > 0 shift to state s - 1,")
    w("// r < 0 reduce by rule -r - 1.")
    w("inline constexpr int16_t kLpGramAction[LPGRAM_STATES][LPGRAM_TERMINALS] = {")
    for row in action:
        w("    {" + ", ".join(str(a) for a in row) + "},")
    w("};")
    w("")
    w("// State after a reduction to a left side; -1 none.")
    w("inline constexpr int16_t kLpGramGoto[LPGRAM_STATES][LPGRAM_NONTERMINALS] = {")
    for row in gotos:
        w("    {" + ", ".join(str(g) for g in row) + "},")
    w("};")
    w("")
    w("// The rule a state reduces by without reading the next token; -1 none.")
    w("inline constexpr int16_t kLpGramDefault[LPGRAM_STATES] = {")
    for i in range(0, len(default), 20):
        w("    " + ", ".join(str(d) for d in default[i:i + 20]) + ",")
    w("};")
    return "\n".join(out) + "\n"


def main():
    text = emit(*build())
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "zlvlpgram_tables.h")
    if "--check" in sys.argv:
        with open(path) as f:
            if f.read() != text:
                raise SystemExit("zlvlpgram_tables.h is out of date")
        return
    with open(path, "w") as f:
        f.write(text)


if __name__ == "__main__":
    main()
