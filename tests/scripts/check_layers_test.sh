#!/bin/sh
# Runs scripts/check_layers on small scratch trees: two roles, "low" below
# "high", and a layer table written the way CONTRIBUTING.md writes it.
# Usage: check_layers_test.sh <check_layers script> <scratch directory>
set -eu
check=$1
work=$2
rm -rf "$work"
mkdir -p "$work"
fail=0

# A table in another section comes first: only the Layers section counts.
table() {
  cat > "$1" <<'T'
# Contributing

## Other
| layer | role | holds |
|---|---|---|
| 1 | high | not the order |
| 2 | low | not the order |

## Layers
| layer | role | holds |
|---|---|---|
| 1 | low | the bottom |
| 2 | high | above it |

## After
T
}

# tree <dir>: a clean fake source tree (each role includes itself and low).
tree() {
  mkdir -p "$1/zelvo/low" "$1/zelvo/high"
  printf '#pragma once\n#include "zelvo.h"\n' > "$1/zelvo/low/a.h"
  printf '#include "zelvo/low/a.h"\n#include <cstdio>\nint a;\n' > "$1/zelvo/low/a.cpp"
  printf '#pragma once\n#include "zelvo/low/a.h"\n' > "$1/zelvo/high/h.h"
  printf '#include "zelvo/high/h.h"\n#include "zelvo/low/a.h"\n' > "$1/zelvo/high/h.cpp"
}

# expect <name> <want status> <want text or -> <script args...>
expect() {
  name=$1 want=$2 text=$3
  shift 3
  set +e
  got=$(sh "$check" "$@" 2>&1)
  rc=$?
  set -e
  if [ "$rc" -ne "$want" ]; then
    echo "FAIL $name: exit $rc, want $want; output:"; printf '%s\n' "$got"; fail=1
  elif [ "$text" != - ] && ! printf '%s\n' "$got" | grep -qF -- "$text"; then
    echo "FAIL $name: no line '$text'; output:"; printf '%s\n' "$got"; fail=1
  else
    echo "ok   $name"
  fi
}

t=$work/CONTRIBUTING.md
table "$t"

tree "$work/clean"
expect clean 0 "points to its own layer or below" -s "$work/clean/zelvo" -c "$t"

# An upward include in a header and one in a source, after other lines and
# written with spaces after the hash: both are named with their lines.
tree "$work/up"
printf '#pragma once\n#include "zelvo.h"\n#  include "zelvo/high/h.h"\n' > "$work/up/zelvo/low/a.h"
printf '#include "zelvo/low/a.h"\n\n#include "zelvo/high/deep/x.h"\n' > "$work/up/zelvo/low/a.cpp"
expect upward-header 1 "$work/up/zelvo/low/a.h:3: low includes high/h.h (layer 2 above 1)" \
  -s "$work/up/zelvo" -c "$t"
expect upward-source 1 "$work/up/zelvo/low/a.cpp:3: low includes high/deep/x.h (layer 2 above 1)" \
  -s "$work/up/zelvo" -c "$t"
n=$(sh "$check" -s "$work/up/zelvo" -c "$t" 2>&1 | grep -c ' includes ' || true)
if [ "$n" -ne 2 ]; then echo "FAIL upward-count: $n lines, want 2"; fail=1; else echo "ok   upward-count"; fi

# Include of a role the table does not name, and a role directory outside it.
tree "$work/unknown"
printf '#include "zelvo/other/o.h"\n' >> "$work/unknown/zelvo/high/h.cpp"
expect unknown-include 1 "high includes other/o.h (role other is not in the layer table)" \
  -s "$work/unknown/zelvo" -c "$t"
tree "$work/extra"
mkdir -p "$work/extra/zelvo/stray"
printf 'int s;\n' > "$work/extra/zelvo/stray/s.cpp"
expect unknown-role 1 "role 'stray' is not in the layer table" -s "$work/extra/zelvo" -c "$t"

# Without a readable table the check refuses to judge.
printf '# Contributing\n\n## Layers\nno table here\n' > "$work/empty.md"
expect no-table 2 "no layer table" -s "$work/clean/zelvo" -c "$work/empty.md"
expect missing-table 2 "cannot read" -s "$work/clean/zelvo" -c "$work/none.md"
expect missing-source 2 "no source directory" -s "$work/none" -c "$t"
expect bad-argument 2 "unknown argument" -x

[ $fail -eq 0 ] && rm -rf "$work"
exit $fail
