#!/usr/bin/env bash
# Saves screenshots of the program's pages, taken against the simulated station on a virtual X
# display: the search dialog with the station found, the password dialog, the main window with
# its cards, a sensor type page with history charts, the settings menu, the sensing quantity page,
# the Modbus page with its address popup, and the firmware upgrade page during a transfer: the
# pages a user reaches, opened as a user opens them.
#
#   scripts/screenshots.sh [--out <folder>] [--build-dir <dir>] [--no-build]
#
# --out        where the PNG files go (default out/screenshots/; the folder is made)
# --build-dir  build directory to build in and take the programs from (default build/)
# --no-build   use the programs already built there (nothing installed or built)
#
# As scripts/try-demo.sh does, the station and the program run inside a private network
# namespace (scripts/netns-run.sh); the virtual display (Xvfb) runs outside it and the program
# reaches it through its socket file in /tmp/.X11-unix. The pages are driven by the screenshot
# driver tools/screenshots (kzscreenshots), which starts the program's own main window.
# Exit status 77 (skipped) where no namespace can be made or Xvfb is missing.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

out="$top/out/screenshots"
build="$top/build"
do_build=yes
while [ $# -gt 0 ]; do
  case "$1" in
    --out) shift; out="$1" ;;
    --build-dir) shift; build="$1" ;;
    --no-build) do_build=no ;;
    -h|--help) sed -n '2,/^set -e/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
  esac
  shift
done
case "$out" in /*) ;; *) out="$PWD/$out" ;; esac
case "$build" in /*) ;; *) build="$PWD/$build" ;; esac

if [ "$do_build" = yes ]; then
  "$top/scripts/install-deps.sh"
  "$top/scripts/build.sh" --dir "$build" --target kzscreenshots --target kzstation_program
fi
driver="$build/tools/screenshots/kzscreenshots"
station="$build/tests/station/kzstation"
for program in "$driver" "$station"; do
  if [ ! -x "$program" ]; then
    echo "screenshots: $program is missing (build the targets kzscreenshots and kzstation_program)" >&2
    exit 1
  fi
done
if ! command -v Xvfb >/dev/null; then
  echo "screenshots: skipped: Xvfb is missing (package xvfb)" >&2
  exit 77
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/kzscreenshots.XXXXXX")
xvfb=
cleanup() {
  if [ -n "$xvfb" ]; then
    kill "$xvfb" 2>/dev/null
    wait "$xvfb" 2>/dev/null
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# A sample firmware for the upgrade page; the station answers each chunk 30 ms late, so that the
# transfer (128 chunks of 768 bytes) lasts a few seconds and is caught part-way.
firmware="$work/update.REL"
"$top/scripts/demo-station.sh" firmware "$firmware" $((96 * 1024))
password=123456

shots=(01-search.png 02-password.png 03-main-cards.png 04-type-page.png 05-settings.png
       06-sensing-quantity.png 07-modbus-popup.png 08-firmware-transfer.png)
mkdir -p "$out"
for shot in "${shots[@]}" failed.png; do
  rm -f "$out/$shot"
done

# The virtual display: Xvfb takes a free display number itself and writes it to descriptor 3 once
# it accepts connections (-displayfd), so that servers started at the same moment (this script
# beside the other tests that start one) never share a display. A screen a little higher than the
# window (848 pixels at most), so that the window gets its full height; the program's start-up
# takes it from the screen.
: >"$work/display"  # there before the server starts, so that the wait below can read it
Xvfb -displayfd 3 -screen 0 800x900x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
for _ in $(seq 1 300); do
  [ "$(wc -l <"$work/display")" -lt 1 ] || break
  if ! kill -0 "$xvfb" 2>/dev/null; then
    echo "screenshots: Xvfb ended before it took a display:" >&2
    cat "$work/xvfb.log" >&2
    exit 1
  fi
  sleep 0.1
done
if [ "$(wc -l <"$work/display")" -lt 1 ]; then
  echo "screenshots: Xvfb took no display within 30 seconds" >&2
  exit 1
fi

set +e
DISPLAY=:$(head -n 1 "$work/display") QT_QPA_PLATFORM=xcb \
  "$top/scripts/netns-run.sh" \
  "$top/scripts/demo-station.sh" run "$station" --password "$password" --chunk-delay-ms 30 -- \
  "$driver" --out "$out" --password "$password" --firmware "$firmware"
status=$?
set -e
if [ "$status" -ne 0 ]; then
  [ "$status" -eq 77 ] || echo "screenshots: failed (exit $status)" >&2
  exit "$status"
fi

# A picture of a blank 400 x 848 window packs into a few kilobytes; one of the pages takes more.
missing=0
for shot in "${shots[@]}"; do
  if [ ! -f "$out/$shot" ]; then
    echo "screenshots: $out/$shot was not saved" >&2
    missing=1
  elif [ "$(stat -c %s "$out/$shot")" -lt 12000 ]; then
    echo "screenshots: $out/$shot looks blank ($(stat -c %s "$out/$shot") bytes)" >&2
    missing=1
  fi
done
[ "$missing" -eq 0 ] || exit 1
echo "Screenshots in $out:"
for shot in "${shots[@]}"; do
  echo "  $out/$shot"
done
