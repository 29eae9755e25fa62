#!/bin/bash
# Installs the built library into a temporary prefix, then builds
# examples/solvefile.c outside the tree with pkg-config and with a CMake
# project using find_package(zelvo), each against the shared library and
# statically (`pkg-config --static` with -static, the target
# zelvo::zelvo_static), and with a plain archive line of the kind a user
# writes by hand (the archive and its dependencies, nothing else), and
# runs them on examples/tiny.lp; builds and runs
# the installed example lpmip.c with pkg-config. Also checks the
# installed library's SONAME, that the installed header compiles alone as
# C and as C++, and, with a Java compiler given, compiles the installed Java
# example with plain javac against the installed jar and runs it with
# -Djava.library.path.
#
# The installed solve command runs the checks of
# tests/examples/solvefile_check.sh on the shared data.
#
# Usage: install_check.sh <build directory> <source directory> <shared data> [<javac> <java>]
set -euo pipefail
build=$1
source=$2
data=$3
javac=${4:-}
java=${5:-}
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

# The installed solve command, with nothing of the build tree.
[ -x "$prefix/bin/solvefile" ] || fail "no installed solvefile"
bash "$source/tests/examples/solvefile_check.sh" "$prefix/bin/solvefile" "$data" || fail "installed solvefile"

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
# Strict ISO C with warnings as errors, as a user may compile it.
# shellcheck disable=SC2046
cc -std=c11 -Wall -Wextra -pedantic -Werror -o "$work/pc/solvefile" "$source/examples/solvefile.c" \
  $(pkg-config --cflags --libs zelvo) || fail "build with pkg-config"
check_run "$work/pc/solvefile"
# The installed first example, as its README section builds it.
docdir=$(dirname "$(find "$prefix" -name lpmip.c -print -quit)")
[ -f "$docdir/lpmip.c" ] && [ -f "$docdir/tiny.lp" ] || fail "no installed C example"
# shellcheck disable=SC2046
cc -std=c11 -Wall -Wextra -pedantic -Werror -o "$work/pc/lpmip" "$docdir/lpmip.c" $(pkg-config --cflags --libs zelvo) \
  || fail "build of lpmip.c"
out=$(cd "$docdir" && LD_LIBRARY_PATH="$libdir" "$work/pc/lpmip" tiny.lp 2>/dev/null) || fail "lpmip exited with $?"
grep -q '^MIP: status 101 (integer optimal solution), objective 9$' <<<"$out" || fail "lpmip: $out"
grep -q '^File: status 1 (optimal), objective 11$' <<<"$out" || fail "lpmip file: $out"
# Statically: everything from the archives (the loader warns that dlopen,
# which opens the BLAS library, needs the same C library at run time).
# shellcheck disable=SC2046
cc -static -o "$work/pc/solvefile-static" "$source/examples/solvefile.c" \
  $(pkg-config --static --cflags --libs zelvo) 2>"$work/pc/static.log" \
  || { cat "$work/pc/static.log"; fail "static build with pkg-config"; }
dynamic=$(objdump -p "$work/pc/solvefile-static")
if grep -q 'NEEDED' <<<"$dynamic"; then fail "not static: $(grep NEEDED <<<"$dynamic")"; fi
check_run "$work/pc/solvefile-static"

# A plain archive line: the installed archive and the libraries it needs,
# without pkg-config, the CMake package or any linker option; the archive
# itself pulls in what the library needs at start-up.
mkdir "$work/plain"
cc -std=c11 -o "$work/plain/solvefile" "$source/examples/solvefile.c" -I"$prefix/include" "$libdir/libzelvo2210.a" \
  -lbz2 -licui18n -licuuc -licudata -lexpat -lsqlite3 -lz -lstdc++ -pthread -ldl -lm 2>"$work/plain/link.log" \
  || { cat "$work/plain/link.log"; fail "plain archive link"; }
needed=$(objdump -p "$work/plain/solvefile")
if grep -q 'NEEDED.*libzelvo2210' <<<"$needed"; then fail "the plain archive line links the shared library"; fi
check_run "$work/plain/solvefile"

# find_package.
mkdir "$work/cm" "$work/cm/build"
cp "$source/examples/solvefile.c" "$work/cm/"
cat >"$work/cm/CMakeLists.txt" <<'CM'
cmake_minimum_required(VERSION 3.25)
project(usezelvo C)
find_package(zelvo CONFIG REQUIRED)
add_executable(solvefile solvefile.c)
target_link_libraries(solvefile PRIVATE zelvo::zelvo)
add_executable(solvefile-static solvefile.c)
target_link_libraries(solvefile-static PRIVATE zelvo::zelvo_static)
CM
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
cmake -S "$work/cm" -B "$work/cm/build" "${generator[@]}" -DCMAKE_PREFIX_PATH="$prefix" \
  >"$work/cm.log" 2>&1 || { cat "$work/cm.log"; fail "configure with find_package"; }
cmake --build "$work/cm/build" >>"$work/cm.log" 2>&1 || { cat "$work/cm.log"; fail "build with find_package"; }
check_run "$work/cm/build/solvefile"
needed=$(objdump -p "$work/cm/build/solvefile-static")
if grep -q 'NEEDED.*libzelvo2210' <<<"$needed"; then fail "zelvo::zelvo_static links the shared library"; fi
check_run "$work/cm/build/solvefile-static"

# The Java layer: the installed jar and example, nothing of the build tree.
if [ -n "$javac" ]; then
  jar=$prefix/share/java/zelvo.jar
  example=$(find "$prefix" -name SolveLpMip.java -print -quit)
  [ -f "$jar" ] || fail "no installed zelvo.jar"
  [ -n "$example" ] || fail "no installed Java example"
  mkdir "$work/java"
  "$javac" -cp "$jar" -d "$work/java" "$example" || fail "javac of the example"
  out=$(cd "$work" && "$java" -cp "$jar:$work/java" -Djava.library.path="$libdir" SolveLpMip) \
    || fail "Java example exited with $?: $out"
  grep -q '^LP status 1, objective 11\.0000,' <<<"$out" || fail "Java LP: $out"
  grep -q '^MIP status 101, objective 9\.00000,' <<<"$out" || fail "Java MIP: $out"
  grep -Eq '^Candidates seen by the callback: [1-9][0-9]*, best 9\.00000$' <<<"$out" || fail "Java callback: $out"
fi
echo "install check passed"
