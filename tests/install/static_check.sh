#!/bin/bash
# Links tests/install/static/static_program.c fully statically against the
# build's archive with the link line of the build's pkg-config file
# (`pkg-config --static`, its directories pointed at the build tree), checks
# that the program needs no shared library, and runs it in an empty
# directory: it records its calls into an SQLite database there and solves
# a dense LP with the barrier, whose dense blocks call BLAS.
#
# Usage: static_check.sh <build directory> <source directory> <archive directory>
set -euo pipefail
build=$1
source=$2
archives=$3
work=$(mktemp -d /tmp/zelvo-static.XXXXXX)
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

[ -f "$archives/libzelvo2210.a" ] || fail "no libzelvo2210.a in $archives"
flags=$(pkg-config --define-variable=libdir="$archives" --define-variable=includedir="$source/include" \
  --static --cflags --libs "$build/zelvo.pc") || fail "pkg-config on $build/zelvo.pc"
# shellcheck disable=SC2086
cc -std=c11 -Wall -Wextra -Werror -static -o "$work/program" \
  "$source/tests/install/static/static_program.c" $flags 2>"$work/link.log" \
  || { cat "$work/link.log"; fail "static link with: $flags"; }
dynamic=$(objdump -p "$work/program")
if grep -q 'NEEDED' <<<"$dynamic"; then fail "not static: $(grep NEEDED <<<"$dynamic")"; fi

mkdir "$work/run"
out=$(cd "$work/run" && "$work/program") || fail "program exited with $?: $out"
grep -q '^barrier: status 1, objective ' <<<"$out" || fail "barrier: $out"
db=$(find "$work/run" -name 'zelvo.db.*' -print -quit)
[ -n "$db" ] || fail "no recording database written"
[ "$(head -c 15 "$db")" = "SQLite format 3" ] || fail "$db is not an SQLite database"
echo "static program passed: $out"
