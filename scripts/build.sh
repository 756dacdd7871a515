#!/usr/bin/env bash
# Configures and builds the project with CMake and Ninja.
#
#   scripts/build.sh [--tests | --sanitize | --tsan] [--target <name>] [--dir <build directory>]
#
# The program's build (optimised, with debug information) goes to build/. The test builds are
# made for a short build rather than speed: --tests builds without optimisation in build-test/,
# --sanitize and --tsan with AddressSanitizer and UndefinedBehaviorSanitizer or ThreadSanitizer in
# build-asan/ or build-tsan/. --dir chooses another directory.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

dir="$top/build"
flags=()
targets=()
chosen_dir=
while [ $# -gt 0 ]; do
  case "$1" in
    --tests)    dir="$top/build-test"; flags+=(-DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O0") ;;
    --sanitize) dir="$top/build-asan"; flags+=(-DKZ_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O0 -g1") ;;
    --tsan)     dir="$top/build-tsan"; flags+=(-DKZ_TSAN=ON -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1") ;;
    --target)   shift; targets+=(--target "$1") ;;
    --dir)      shift; chosen_dir="$1" ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
  esac
  shift
done
[ -z "$chosen_dir" ] || dir="$chosen_dir"

cmake -S "$top" -B "$dir" -G Ninja "${flags[@]}" >/dev/null
cmake --build "$dir" "${targets[@]}"
