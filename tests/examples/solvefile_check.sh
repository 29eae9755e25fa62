#!/usr/bin/env bash
# Runs examples/solvefile as a new user does: an LP and a MIP of the shared
# data (status, objective, log lines; best bound and gap for the MIP) and a
# missing file (its failure text).
set -u
prog=$1
data=$2
fail() { echo "FAIL: $*"; exit 1; }

out=$("$prog" "$data/netlib/afiro.mps.gz" 2>&1) || fail "afiro: exit $?: $out"
grep -q '^zelvo library version ' <<<"$out" || fail "afiro: no version line"
grep -q '^Iteration log \. \. \.' <<<"$out" || fail "afiro: no log: $out"
grep -q '^Solution status: 1 ' <<<"$out" || fail "afiro: status: $out"
grep -q '^Objective value: -464\.753142' <<<"$out" || fail "afiro: objective: $out"

out=$("$prog" "$data/miplib3/p0201.mps.gz" 2>&1) || fail "p0201: exit $?: $out"
grep -q '^Solution status: 10[12] ' <<<"$out" || fail "p0201: status: $out"
grep -q '^Objective value: 7615$' <<<"$out" || fail "p0201: objective: $out"
grep -q '^Best bound: ' <<<"$out" || fail "p0201: no best bound: $out"
grep -q '^Relative gap: ' <<<"$out" || fail "p0201: no gap: $out"
grep -q 'Total (root+branch&cut)' <<<"$out" || fail "p0201: no search log: $out"

out=$("$prog" "$data/no-such-model.lp" 2>&1) && fail "missing file: exit 0"
grep -q 'failed with status 1423: .*Could not open file' <<<"$out" || fail "missing file: text: $out"
echo "solvefile checks passed"
