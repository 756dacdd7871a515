#!/usr/bin/env bash
# Installs what the program needs, builds it and starts it. Arguments go to the program
# (scripts/run.sh --help lists its options; that needs no display).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

"$top/scripts/install-deps.sh"
"$top/scripts/build.sh" --target kzsensortool

for argument in "$@"; do
  case "$argument" in
    -h | --help | --help-all) exec env QT_QPA_PLATFORM=offscreen "$top/build/app/kzsensortool" "$@" ;;
  esac
done
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display found: start the program from a desktop session (or set DISPLAY)." >&2
  exit 1
fi
exec "$top/build/app/kzsensortool" "$@"
