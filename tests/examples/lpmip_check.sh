#!/usr/bin/env bash
# Runs the first example program as the README's section "A first program"
# does, from the source root on examples/tiny.lp, and compares what it
# prints with the two output blocks of that section: every line of standard
# output, and the library's error lines on standard error. Without a model
# file it stops after the MIP; with a missing one it ends with the
# library's line and a nonzero exit.
#
# Usage: lpmip_check.sh <lpmip> <source directory>
set -u
prog=$1
source=$2
fail() { echo "FAIL: $*"; exit 1; }
work=$(mktemp -d /tmp/zelvo-lpmip.XXXXXX)
trap 'rm -rf "$work"' EXIT

# The section's blocks without a language tag, in order: 1 standard output,
# 2 standard error.
block() {
  awk -v want="$1" '
    /^## / { in_section = ($0 == "## A first program") }
    !in_section { next }
    /^```/ { if (fenced) { fenced = 0; open = 0 } else { fenced = 1; if ($0 == "```") { open = 1; n++ } } ; next }
    open && n == want { print }' "$source/README.md"
}
block 1 >"$work/out.want"
block 2 >"$work/err.want"
[ -s "$work/out.want" ] && [ -s "$work/err.want" ] || fail "no output blocks in the README's section"

(cd "$source" && "$prog" examples/tiny.lp >"$work/out" 2>"$work/err") || fail "exit $?: $(cat "$work/out" "$work/err")"
diff "$work/out.want" "$work/out" >"$work/diff" || fail "standard output differs from the README:
$(cat "$work/diff")"
diff "$work/err.want" "$work/err" >"$work/diff" || fail "standard error differs from the README:
$(cat "$work/diff")"

out=$("$prog" 2>"$work/err") || fail "no model file: exit $?: $(cat "$work/err")"
[ "$(wc -l <<<"$out")" -eq 8 ] || fail "no model file: $out"
grep -q '^File:' <<<"$out" && fail "no model file, yet a file solved: $out"

"$prog" "$work/no-such-model.mps" >/dev/null 2>"$work/err" && fail "missing model file: exit 0"
grep -q "^ZELVO Error  1423: Could not open file '.*no-such-model.mps' for reading\.$" "$work/err" \
  || fail "missing model file: $(cat "$work/err")"
echo "lpmip check passed"
