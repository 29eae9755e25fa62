#!/usr/bin/env bash
# Runs the first example program on the example model and compares what it
# prints with what the README shows: every line of standard output, and on
# standard error the library's error line for each of the three mistakes.
# Without a model file it stops after the MIP; with an unreadable one it
# ends with the library's line and a nonzero exit.
#
# Usage: lpmip_check.sh <lpmip> <examples directory>
set -u
prog=$1
examples=$2
fail() { echo "FAIL: $*"; exit 1; }
err=$(mktemp /tmp/zelvo-lpmip.XXXXXX)
trap 'rm -f "$err"' EXIT

out=$(cd "$examples" && "$prog" tiny.lp 2>"$err") || fail "exit $?: $out $(cat "$err")"
want='LP: status 1 (optimal), objective 11
  x = 3, y = 1, duals 0 and 0.666667
MIP: status 101 (integer optimal solution), objective 9
  x = 3, y = 0, best bound 9
tiny.lp: 2 rows, 2 columns
File: status 1 (optimal), objective 11
Reading a missing file: status 1423
Asking for column 5 of 2: status 1200
Setting -1 threads: status 1014'
[ "$out" = "$want" ] || fail "output differs:
$(diff <(echo "$want") <(echo "$out"))"
for line in "ZELVO Error  1423: Could not open file 'no-such-model.lp' for reading." \
            "ZELVO Error  1206: ZLVgetx: 'end' value 5 is greater than 1." \
            "ZELVO Error  1014: Parameter value too small."; do
  grep -qxF "$line" "$err" || fail "no error line '$line' in: $(cat "$err")"
done

out=$("$prog" 2>"$err") || fail "no model file: exit $?: $(cat "$err")"
[ "$(wc -l <<<"$out")" -eq 7 ] || fail "no model file: $out"
grep -q '^File:' <<<"$out" && fail "no model file, yet a file solved: $out"

out=$("$prog" "$examples/no-such-model.mps" 2>"$err") && fail "missing model file: exit 0"
grep -q "^ZELVO Error  1423: Could not open file '.*no-such-model.mps' for reading\.$" "$err" \
  || fail "missing model file: $(cat "$err")"
echo "lpmip check passed"
