#!/bin/bash
# Every Java native the shipped library exports is declared by the class
# qelt.zelvo.Zelvo of zelvo.jar, every native the class declares is
# exported, and the library exports none of the test natives.
#
# Usage: jar_check.sh <libzelvo2210.so> <zelvo.jar> <java executable>
set -euo pipefail
lib=$1
jar=$2
javap="$(dirname "$3")/javap"
work=$(mktemp -d /tmp/zelvo-jar.XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

symbols=$(nm -D --defined-only "$lib")
grep -o ' Java_[A-Za-z0-9_]*' <<<"$symbols" | sed 's/^ //' >"$work/all" || true
if grep -v '^Java_qelt_zelvo_Zelvo_' "$work/all" >"$work/foreign"; then
  fail "natives of other classes exported: $(head -5 "$work/foreign" | tr '\n' ' ')"
fi
sed -e 's/^Java_qelt_zelvo_Zelvo_//' -e 's/__.*//' "$work/all" | sort -u >"$work/exported"
classes=$("$javap" -p -cp "$jar" qelt.zelvo.Zelvo)
grep ' native ' <<<"$classes" | sed -E 's/.* ([A-Za-z0-9_]+)\(.*/\1/' | sort -u >"$work/declared"
[ -s "$work/exported" ] || fail "no natives exported by $lib"
missing=$(comm -23 "$work/exported" "$work/declared")
[ -z "$missing" ] || fail "exported but not declared in zelvo.jar: $(head -20 <<<"$missing" | tr '\n' ' ')"
unbound=$(comm -13 "$work/exported" "$work/declared")
[ -z "$unbound" ] || fail "declared in zelvo.jar but not exported: $(head -20 <<<"$unbound" | tr '\n' ' ')"
if grep -Eq '^(test|bench|threadHookCounts)' "$work/exported"; then
  fail "test natives in the shipped library: $(grep -E '^(test|bench|threadHookCounts)' "$work/exported" | tr '\n' ' ')"
fi
echo "zelvo.jar declares the $(wc -l <"$work/exported") natives of $(basename "$lib")"
