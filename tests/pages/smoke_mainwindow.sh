#!/usr/bin/env bash
# Smoke test of the real program: starts a virtual X display of its own (Xvfb), starts the
# program on it, waits for its main window to be mapped, checks that the window is 400 pixels
# wide and that the start printed no complaint of the forms' by-name slot connection, and ends
# the program and the display again.
#
#   smoke_mainwindow.sh <program> [argument...]
#
# The arguments go to the program. The platform is xcb unless KZ_SMOKE_PLATFORM names another;
# a test that names offscreen there and passes "-platform xcb" sees the window only when the
# program honours Qt's own arguments.
set -u

program=$1
shift
export QT_QPA_PLATFORM=${KZ_SMOKE_PLATFORM:-xcb}

work=$(mktemp -d "${TMPDIR:-/tmp}/kzsmoke.XXXXXX")
log=$work/program.log
pid=
xvfb=
cleanup() {
  for p in $pid $xvfb; do
    kill "$p" 2>/dev/null
    wait "$p" 2>/dev/null
  done
  rm -rf "$work"
}
trap cleanup EXIT

# The display: Xvfb takes a free display number itself and writes it to descriptor 3 once it
# accepts connections (-displayfd). Tests that start their servers at the same moment thus never
# share a display, as two "xvfb-run -a" can (each sees the same number free and takes it).
# -noreset: by default the server resets when its last client leaves and drops every connection
# still being set up. The xwininfo calls below come and go while the program connects, so one
# leaving at that moment would drop the program's connection ("could not connect to display").
: >"$work/display"  # there before the server starts, so that the wait below can read it
Xvfb -displayfd 3 -noreset -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
for _ in $(seq 1 300); do
  [ "$(wc -l <"$work/display")" -ge 1 ] && break
  if ! kill -0 "$xvfb" 2>/dev/null; then
    echo "FAIL: Xvfb ended before it took a display; its output:"
    cat "$work/xvfb.log"
    exit 1
  fi
  sleep 0.1
done
if [ "$(wc -l <"$work/display")" -lt 1 ]; then
  echo "FAIL: Xvfb took no display within 30 seconds"
  exit 1
fi
DISPLAY=:$(head -n 1 "$work/display")
export DISPLAY

"$program" "$@" >"$log" 2>&1 &
pid=$!

# The window is shown at the end of the start-up; the form's connections were made before that.
quiet_start() {
  if grep -n 'connectSlotsByName' "$log"; then
    echo "FAIL: the start complained of a slot without its widget or signal (above)"
    return 1
  fi
  return 0
}

for _ in $(seq 1 300); do
  if ! kill -0 "$pid" 2>/dev/null; then
    echo "FAIL: the program ended before its window appeared; its output:"
    cat "$log"
    if kill -0 "$xvfb" 2>/dev/null; then
      echo "The X server on $DISPLAY still runs; its output:"
    else
      echo "The X server on $DISPLAY has ended; its output:"
    fi
    cat "$work/xvfb.log"
    exit 1
  fi
  # Top-level windows of the program (its WM_CLASS carries the program's name).
  for id in $(xwininfo -root -tree | awk 'tolower($0) ~ /"kzsensortool"/ {print $1}'); do
    info=$(xwininfo -id "$id" 2>/dev/null) || continue
    grep -q 'Map State: IsViewable' <<<"$info" || continue
    width=$(awk '/^ *Width:/ {print $2}' <<<"$info")
    height=$(awk '/^ *Height:/ {print $2}' <<<"$info")
    echo "main window $id: ${width} x ${height}"
    if [ "$width" != 400 ]; then
      echo "FAIL: the main window is ${width} pixels wide, not 400"
      exit 1
    fi
    quiet_start || exit 1
    echo "PASS"
    exit 0
  done
  sleep 0.1
done
echo "FAIL: no main window within 30 seconds; the program's output:"
cat "$log"
exit 1
