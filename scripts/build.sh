#!/usr/bin/env bash
# Configures and builds incrementally into build/ (build-asan/ or build-tsan/
# when SANITIZE=1 or SANITIZE=thread), with CMAKE_BUILD_PARALLEL_LEVEL jobs
# (every core when unset).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh" >&2
dir="$root/build" san=OFF
case "${SANITIZE:-}" in
  1|on|ON|address) dir="$root/build-asan" san=ON ;;
  thread) dir="$root/build-tsan" san=thread ;;
esac
if [ ! -f "$dir/build.ninja" ]; then
  cmake -S "$root" -B "$dir" -G Ninja -DZELVO_SANITIZE="$san" >&2
fi
cmake --build "$dir" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" "$@" >&2
echo "$dir"
