#!/usr/bin/env bash
# Smoke test of the real program: starts it on the X display in DISPLAY (the test runs it under
# xvfb-run), waits for its main window to be mapped, checks that the window is 400 pixels wide,
# and ends the program again.
set -u

program=$1
export QT_QPA_PLATFORM=xcb

"$program" &
pid=$!
cleanup() {
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
}
trap cleanup EXIT

for _ in $(seq 1 300); do
  if ! kill -0 "$pid" 2>/dev/null; then
    echo "FAIL: the program ended before its window appeared"
    exit 1
  fi
  # Top-level windows of the program (its WM_CLASS carries the program's name).
  for id in $(xwininfo -root -tree | awk 'tolower($0) ~ /"kzsensortool"/ {print $1}'); do
    info=$(xwininfo -id "$id" 2>/dev/null) || continue
    grep -q 'Map State: IsViewable' <<<"$info" || continue
    width=$(awk '/^ *Width:/ {print $2}' <<<"$info")
    height=$(awk '/^ *Height:/ {print $2}' <<<"$info")
    echo "main window $id: ${width} x ${height}"
    if [ "$width" = 400 ]; then
      echo "PASS"
      exit 0
    fi
    echo "FAIL: the main window is ${width} pixels wide, not 400"
    exit 1
  done
  sleep 0.1
done
echo "FAIL: no main window within 30 seconds"
exit 1
