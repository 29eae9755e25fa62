#!/bin/bash
# Installs the built library into a temporary prefix, then builds
# examples/solvefile.c outside the tree twice, with pkg-config and with a
# CMake project using find_package(zelvo), and runs both on
# examples/tiny.lp with the installed library. Also checks the installed
# library's SONAME and that the installed header compiles alone as C and
# as C++.
#
# Usage: install_check.sh <build directory> <source directory>
set -euo pipefail
build=$1
source=$2
work=$(mktemp -d /tmp/zelvo-install.XXXXXX)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log"; fail "install"; }
libdir=$(dirname "$(find "$prefix" -name libzelvo2210.so -print -quit)")
[ -f "$libdir/libzelvo2210.so" ] || fail "no libzelvo2210.so under $prefix"
[ -f "$prefix/include/zelvo.h" ] || fail "no installed header"

# The headers are read whole first: with pipefail, grep -q leaving early
# can kill objdump with SIGPIPE and fail the pipeline.
headers=$(objdump -p "$libdir/libzelvo2210.so")
grep -Eq '^ *SONAME +libzelvo2210\.so$' <<<"$headers" || fail "SONAME"

# The installed header alone, as C and as C++.
printf '#include <zelvo.h>\nint main(void) { return ZLVgetnumrows(0, 0); }\n' >"$work/alone.c"
cc -std=c11 -Wall -Wextra -Werror -fsyntax-only -I"$prefix/include" "$work/alone.c" || fail "header as C"
c++ -std=c++17 -Wall -Wextra -Werror -fsyntax-only -x c++ -I"$prefix/include" "$work/alone.c" || fail "header as C++"

check_run() {
  local program=$1 out
  out=$(LD_LIBRARY_PATH="$libdir" "$program" "$source/examples/tiny.lp") || fail "$program exited with $?"
  grep -q '^Solution status: 1 ' <<<"$out" || fail "$program: status: $out"
  grep -q '^Objective value: 11$' <<<"$out" || fail "$program: objective: $out"
}

# pkg-config.
mkdir "$work/pc"
export PKG_CONFIG_PATH="$libdir/pkgconfig"
[ "$(pkg-config --modversion zelvo)" != "" ] || fail "pkg-config finds no zelvo"
# shellcheck disable=SC2046
cc -o "$work/pc/solvefile" "$source/examples/solvefile.c" $(pkg-config --cflags --libs zelvo) \
  || fail "build with pkg-config"
check_run "$work/pc/solvefile"

# find_package.
mkdir "$work/cm" "$work/cm/build"
cp "$source/examples/solvefile.c" "$work/cm/"
cat >"$work/cm/CMakeLists.txt" <<'CM'
cmake_minimum_required(VERSION 3.25)
project(usezelvo C)
find_package(zelvo CONFIG REQUIRED)
add_executable(solvefile solvefile.c)
target_link_libraries(solvefile PRIVATE zelvo::zelvo)
CM
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
cmake -S "$work/cm" -B "$work/cm/build" "${generator[@]}" -DCMAKE_PREFIX_PATH="$prefix" \
  >"$work/cm.log" 2>&1 || { cat "$work/cm.log"; fail "configure with find_package"; }
cmake --build "$work/cm/build" >>"$work/cm.log" 2>&1 || { cat "$work/cm.log"; fail "build with find_package"; }
check_run "$work/cm/build/solvefile"
echo "install check passed"
