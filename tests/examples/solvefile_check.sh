#!/usr/bin/env bash
# Runs the solve command as a new user does: its usage text; an LP, a MIP
# (with a time limit, threads, a parameter file and the solution and model
# written), a QP, a QCP and a MIQCP to their optima with the library's log;
# values that do not exist, and no solution to write; files named without a
# model extension and a network file; a truncated gzip, a missing file and
# a directory (the library's text, on standard error too, with the system's
# reason, and a nonzero exit). The QCP and MIQCP are written here in the LP format, as
# the shared data holds none.
#
# Usage: solvefile_check.sh <solvefile> <shared data directory>
set -u
prog=$1
data=$2
work=$(mktemp -d /tmp/zelvo-solvefile.XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
optimum() { awk -v m="$2" '$1 == m { print $2 }' "$data/$1/optimal.tsv"; }
# The objective line within a relative 1e-6 of the known optimum.
near() {
  awk -v got="$1" -v want="$2" 'BEGIN {
    d = got - want; if (d < 0) d = -d; s = want < 0 ? -want : want; if (s < 1) s = 1;
    exit !(d <= 1e-6 * s) }'
}
objective() { sed -n 's/^Objective value: //p' <<<"$1"; }

# Usage.
out=$("$prog" -h 2>&1) || fail "-h: exit $?"
for opt in -t -j -p -s -w; do grep -q "^  $opt " <<<"$out" || fail "usage names no $opt: $out"; done
out=$("$prog" 2>&1) && fail "no model: exit 0"
grep -q '^Usage: solvefile ' <<<"$out" || fail "no model: no usage: $out"
out=$("$prog" -t soon "$data/netlib/afiro.mps.gz" 2>&1) && fail "bad -t: exit 0"
grep -q -- "-t takes a number" <<<"$out" || fail "bad -t: $out"

# LP.
out=$("$prog" "$data/netlib/afiro.mps.gz" 2>&1) || fail "afiro: exit $?: $out"
grep -q '^zelvo library version ' <<<"$out" || fail "afiro: no version line"
grep -q '^Iteration log \. \. \.' <<<"$out" || fail "afiro: no log: $out"
grep -q '^Solution status: 1 ' <<<"$out" || fail "afiro: status: $out"
near "$(objective "$out")" "$(optimum netlib afiro)" || fail "afiro: objective: $out"

# MIP with the options: a parameter file (a node limit, one thread), a time
# limit and threads from the command line (which win over the file), the
# solution and the model written. The log lists the changed parameters.
printf 'ZELVO Parameter File Version 22.1.0.0\nZLVPARAM_MIP_Limits_Nodes 1000000\nZLVPARAM_Threads 1\n' >"$work/p.prm"
out=$("$prog" -p "$work/p.prm" -t 300 -j 2 -s "$work/p0201.sol" -w "$work/p0201.lp" \
  "$data/miplib3/p0201.mps.gz" 2>&1) || fail "p0201: exit $?: $out"
grep -q '^Solution status: 10[12] ' <<<"$out" || fail "p0201: status: $out"
near "$(objective "$out")" "$(optimum miplib3 p0201)" || fail "p0201: objective: $out"
grep -Eq '^Best bound: [-0-9]' <<<"$out" || fail "p0201: no best bound: $out"
grep -Eq '^Relative gap: [0-9]' <<<"$out" || fail "p0201: no gap: $out"
grep -q 'Total (root+branch&cut)' <<<"$out" || fail "p0201: no search log: $out"
grep -Eq '^ZLVPARAM_MIP_Limits_Nodes +1000000$' <<<"$out" || fail "p0201: -p not applied: $out"
grep -Eq '^ZLVPARAM_Threads +2$' <<<"$out" || fail "p0201: -j 2 not applied: $out"
grep -Eq '^ZLVPARAM_TimeLimit +300$' <<<"$out" || fail "p0201: -t 300 not applied: $out"
grep -q 'using up to 2 threads' <<<"$out" || fail "p0201: not at 2 threads: $out"
[ -s "$work/p0201.sol" ] || fail "p0201: no solution file"
grep -qi 'objectiveValue\|objective' "$work/p0201.sol" || fail "p0201: solution file: $(head -5 "$work/p0201.sol")"
out=$("$prog" "$work/p0201.lp" 2>&1) || fail "p0201 as written: exit $?: $out"
near "$(objective "$out")" "$(optimum miplib3 p0201)" || fail "p0201 as written: objective: $out"

# A model of a given type solved to its optimum: file, type, status
# pattern, optimum, a line of the optimiser's log.
solves() {
  local name
  name=$(basename "$1")
  out=$("$prog" "$1" 2>&1) || fail "$name: exit $?: $out"
  grep -q ", $2, " <<<"$out" || fail "$name: type: $out"
  grep -Eq "^Solution status: $3 " <<<"$out" || fail "$name: status: $out"
  near "$(objective "$out")" "$4" || fail "$name: objective: $out"
  grep -q "$5" <<<"$out" || fail "$name: no log: $out"
}

# QP, and a QCP and a MIQCP: max x + y on a disc, without and with
# integrality.
solves "$data/qp/dual1.qps.gz" QP 1 "$(optimum qp dual1)" 'Itn'
printf 'Maximize\n obj: x + y\nSubject To\n q1: [ x^2 + y^2 ] <= 2\nBounds\n 0 <= x <= 10\n 0 <= y <= 10\nEnd\n' \
  >"$work/qcp.lp"
solves "$work/qcp.lp" QCP 1 2 'Itn'
printf 'Maximize\n obj: x + y\nSubject To\n q1: [ x^2 + y^2 ] <= 5\nBounds\n 0 <= x <= 10\n 0 <= y <= 10\nGeneral\n x y\nEnd\n' \
  >"$work/miqcp.lp"
solves "$work/miqcp.lp" MIQCP '10[12]' 3 'Total (root+branch'

# Values that do not exist: an unbounded and an infeasible MIP.
printf 'Maximize\n obj: x + y\nSubject To\n c1: x - y <= 1\nGeneral\n x y\nEnd\n' >"$work/unb.lp"
out=$("$prog" "$work/unb.lp" 2>&1) || fail "unbounded: exit $?: $out"
grep -q '^Objective value: none$' <<<"$out" || fail "unbounded: objective: $out"
grep -q '^Best bound: none$' <<<"$out" || fail "unbounded: bound: $out"
grep -q '^Relative gap: -$' <<<"$out" || fail "unbounded: gap: $out"
printf 'Minimize\n obj: x\nSubject To\n c1: x >= 2.5\n c2: x <= 2.7\nGeneral\n x\nEnd\n' >"$work/inf.lp"
out=$("$prog" "$work/inf.lp" 2>&1) || fail "infeasible: exit $?: $out"
grep -q '^Solution status: 103 ' <<<"$out" || fail "infeasible: status: $out"
grep -q '^Objective value: none$' <<<"$out" || fail "infeasible: objective: $out"
grep -q '^Relative gap: -$' <<<"$out" || fail "infeasible: gap: $out"
# With -s and no solution to write: the status still, then exit status 1.
out=$("$prog" -s "$work/inf.sol" "$work/inf.lp" 2>&1) && fail "infeasible with -s: exit 0: $out"
grep -q '^Solution status: 103 ' <<<"$out" || fail "infeasible with -s: status: $out"
grep -q "^No solution to write to .*inf\.sol\.$" <<<"$out" || fail "infeasible with -s: $out"
[ -e "$work/inf.sol" ] && fail "infeasible with -s: a solution file was written"

# A name without a model extension: the kind from the content (MPS, LP).
gzip -dc "$data/netlib/afiro.mps.gz" >"$work/afiro.model"
out=$("$prog" "$work/afiro.model" 2>&1) || fail "afiro.model: exit $?: $out"
near "$(objective "$out")" "$(optimum netlib afiro)" || fail "afiro.model: objective: $out"
cp "$work/unb.lp" "$work/unb.model"
out=$("$prog" "$work/unb.model" 2>&1) || fail "unb.model: exit $?: $out"
grep -q ', MILP, maximisation\.$' <<<"$out" || fail "unb.model: not read as LP: $out"
# A network file, read by its extension as an LP.
printf 'MINIMIZE NETWORK\nSUPPLY s : 5 t : -5\nARCS\na1: s -> t\nOBJECTIVE a1 : 2\nENDNETWORK\n' >"$work/arc.net"
out=$("$prog" "$work/arc.net" 2>&1) || fail "arc.net: exit $?: $out"
grep -q '^Solution status: 1 ' <<<"$out" || fail "arc.net: status: $out"
near "$(objective "$out")" 10 || fail "arc.net: objective: $out"

# A truncated gzip: the library's error text, a nonzero exit.
gzip -dc "$data/miplib3/p0201.mps.gz" | gzip -c | head -c 4000 >"$work/cut.mps.gz"
out=$("$prog" "$work/cut.mps.gz" 2>&1) && fail "truncated gzip: exit 0: $out"
grep -Eq 'ZELVO Error +[0-9]+: ' <<<"$out" || fail "truncated gzip: no error text: $out"
grep -Eq 'Reading .*cut\.mps\.gz failed with status [0-9]+' <<<"$out" || fail "truncated gzip: $out"
grep -q 'cut\.mps\.gz: the data could not be read to its end' <<<"$out" || fail "truncated gzip: no reason: $out"

# A missing file.
out=$("$prog" "$data/no-such-model.lp" 2>&1) && fail "missing file: exit 0"
grep -q "ZELVO Error  1423: Could not open file '.*no-such-model.lp'" <<<"$out" || fail "missing file: text: $out"
grep -q 'failed with status 1423' <<<"$out" || fail "missing file: status: $out"
grep -q "no-such-model.lp: No such file or directory$" <<<"$out" || fail "missing file: no reason: $out"
# A missing compressed file: the library tries the name with ".mps"
# appended too, and the failure names the file as given.
err=$("$prog" "$work/gone.mps.gz" 2>&1 >/dev/null) && fail "missing .mps.gz: exit 0"
grep -q "^Reading $work/gone.mps.gz failed with status 1423: Could not open file '$work/gone.mps.gz' for reading\.$" \
  <<<"$err" || fail "missing .mps.gz: $err"
# An empty file and a file of no known kind: the library's text and why.
: >"$work/empty.lp"
printf 'hello\n' >"$work/notes.txt"
for case in "empty.lp:1436:the file is empty" "notes.txt:1424:the kind of file is taken from the name's extension"; do
  IFS=: read -r file code why <<<"$case"
  err=$("$prog" "$work/$file" 2>&1 >/dev/null) && fail "$file: exit 0"
  grep -q "^Reading $work/$file failed with status $code: " <<<"$err" || fail "$file: $err"
  grep -q "^$work/$file: $why" <<<"$err" || fail "$file: no reason: $err"
done
# A model to write under a name of no format: the library's text and why.
err=$("$prog" -w "$work/model.xyz" "$data/netlib/afiro.mps.gz" 2>&1 >/dev/null) && fail "-w model.xyz: exit 0"
grep -q "^Writing the model failed with status 1424: Invalid filetype\.$" <<<"$err" || fail "-w model.xyz: $err"
grep -q "^$work/model\.xyz: the format is taken from the name's extension" <<<"$err" || fail "-w model.xyz: $err"
# A directory, as the model and as the parameter file: the system's reason.
out=$("$prog" "$work" 2>&1) && fail "directory: exit 0: $out"
grep -q "^Reading $work failed with status [0-9]*: " <<<"$out" || fail "directory: $out"
grep -q "^$work: Is a directory$" <<<"$out" || fail "directory: no reason: $out"
out=$("$prog" -p "$work" "$data/netlib/afiro.mps.gz" 2>&1) && fail "directory as parameter file: exit 0: $out"
grep -q "^$work: Is a directory$" <<<"$out" || fail "directory as parameter file: no reason: $out"
# Parameter files the library refuses without naming the line: an unknown
# name, an unknown number, values below and above the range. The library's
# text, then the line at fault (after a header, a comment and a good line).
for case in "ZLVPARAM_NoSuchParameter 3:1028:'ZLVPARAM_NoSuchParameter' is not the name of a parameter" \
            "99999 1:1013:99999 is not the number of a parameter" \
            "ZLVPARAM_MIP_Limits_Nodes -3:1014:ZLVPARAM_MIP_Limits_Nodes -3 is below the parameter's range" \
            "ZLVPARAM_Emphasis_MIP 9:1015:ZLVPARAM_Emphasis_MIP 9 is above the parameter's range, 0 to 5"; do
  IFS=: read -r setting code why <<<"$case"
  printf 'ZELVO Parameter File Version 22.1.0.0\n# a comment\nZLVPARAM_Threads 1\n%s\n' "$setting" >"$work/bad.prm"
  err=$("$prog" -p "$work/bad.prm" "$data/netlib/afiro.mps.gz" 2>&1 >/dev/null) && fail "$setting: exit 0"
  grep -q "^Reading the parameter file .*bad\.prm failed with status $code: " <<<"$err" || fail "$setting: $err"
  grep -q "^$work/bad\.prm, line 4: $why" <<<"$err" || fail "$setting: no line: $err"
  # The library's line once on the screen, not again for the search of the line.
  out=$("$prog" -p "$work/bad.prm" "$data/netlib/afiro.mps.gz" 2>/dev/null)
  [ "$(grep -c "^ZELVO Error  $code: " <<<"$out")" = 1 ] || fail "$setting: library lines: $out"
done

# Standard error alone names the file, when the log goes elsewhere.
err=$("$prog" "$data/no-such-model.lp" 2>&1 >/dev/null) && fail "missing file: exit 0"
grep -q "failed with status 1423: Could not open file '.*no-such-model.lp' for reading\.$" <<<"$err" \
  || fail "missing file: standard error: $err"
echo "solvefile checks passed"
