#!/usr/bin/env bash
# Compiles every library source with clang in syntax-only mode, so code that
# only g++ accepts (a vexing parse, a missing include) fails the test run.
# Usage: clang_syntax.sh <source root> [jobs]
set -euo pipefail
root=$1
jobs=${2:-$(nproc)}
cxx=${CLANG_CXX:-clang++}
command -v "$cxx" >/dev/null || { echo "clang_syntax: $cxx not found" >&2; exit 1; }
jni=()
for d in /usr/lib/jvm/default-java/include /usr/lib/jvm/java-17-openjdk-amd64/include; do
  [ -f "$d/jni.h" ] && { jni=(-I"$d" -I"$d/linux"); break; }
done
export cxx root
jniflags="${jni[*]}"
export jniflags
cd "$root"
find src/zelvo -name '*.cpp' -print0 | sort -z |
  xargs -0 -n 8 -P "$jobs" bash -c '
    fail=0
    for f in "$@"; do
      extra=""
      case "$f" in src/zelvo/jni/*) extra="$jniflags" ;; esac
      "$cxx" -std=c++20 -fsyntax-only -Wno-everything -Iinclude -Isrc \
        -DZELVO_BUILDING_LIBRARY $extra "$f" || { echo "clang_syntax: $f does not compile" >&2; fail=1; }
    done
    exit $fail' _
echo "clang_syntax: every library source compiles with $("$cxx" --version | head -n 1)"
