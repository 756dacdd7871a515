#!/usr/bin/env bash
# Installs what the project needs, builds it and runs every test.
#
#   scripts/test.sh               build without optimisation in build-test/
#   scripts/test.sh --sanitize    AddressSanitizer + UndefinedBehaviorSanitizer build in build-asan/
#   scripts/test.sh --tsan        ThreadSanitizer build in build-tsan/, threaded tests only
#
# Tests labelled "net" run inside a private network namespace (scripts/netns-run.sh) and are
# reported as skipped where none can be made.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

"$top/scripts/install-deps.sh"

mode=plain
case "${1:-}" in
  "") ;;
  --sanitize) mode=asan ;;
  --tsan) mode=tsan ;;
  *) echo "unknown option: $1" >&2; exit 2 ;;
esac

jobs=$(nproc 2>/dev/null || echo 2)
case "$mode" in
  plain) "$top/scripts/build.sh" --tests; dir="$top/build-test"; select=() ;;
  asan)  "$top/scripts/build.sh" --sanitize; dir="$top/build-asan"; select=() ;;
  tsan)  "$top/scripts/build.sh" --tsan; dir="$top/build-tsan"; select=(-L threads) ;;
esac

cd "$dir"
ctest --output-on-failure -j "$jobs" "${select[@]}" </dev/null
