#!/usr/bin/env bash
# Installs what the program needs, builds it and starts it. Arguments go to the program, which
# takes only Qt's own options (such as -platform or -style) and ignores any other.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

"$top/scripts/install-deps.sh"
"$top/scripts/build.sh" --target kzsensortool

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display found: start the program from a desktop session (or set DISPLAY)." >&2
  exit 1
fi
exec "$top/build/app/kzsensortool" "$@"
