#!/usr/bin/env bash
# Tries the program without a real station: installs and builds what is needed, then starts the
# simulated station and the program together inside a private network namespace, on the desktop
# in DISPLAY. Search, connect (the station asks for a password, which the script prints), open
# the cards and the type pages, and try the settings the menu offers: the sensor types shown,
# Modbus, and a firmware upgrade with a sample .REL file made for the station. Closing the
# program's window ends the demo: the station stops and the namespace goes away.
#
#   scripts/try-demo.sh [--password <text>] [--build-dir <dir>] [--no-build]
#
# --password   the station's communication password (default 123456)
# --build-dir  build directory to build in and take the programs from (default build/)
# --no-build   use the programs already built there (nothing installed or built)
#
# The search is a UDP broadcast, so it only ever runs inside the namespace (its one network,
# 10.77.0.0/24, reaches nowhere); where no namespace can be made the demo does not start. The
# program reaches the X server through the server's socket file /tmp/.X11-unix/X<n>, which a
# network namespace shares; an X server reached over TCP, or only through its abstract socket,
# cannot be used from inside.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

password=123456
build="$top/build"
do_build=yes
while [ $# -gt 0 ]; do
  case "$1" in
    --password) shift; password="$1" ;;
    --build-dir) shift; build="$1" ;;
    --no-build) do_build=no ;;
    -h|--help) sed -n '2,/^set -e/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
  esac
  shift
done
case "$build" in /*) ;; *) build="$PWD/$build" ;; esac
if [ -z "$password" ] || [ "${#password}" -gt 32 ]; then
  echo "try-demo: the password must have 1 to 32 characters" >&2
  exit 2
fi

if [ -z "${DISPLAY:-}" ]; then
  echo "try-demo: no X display (DISPLAY is not set). Start it from a desktop session (on Wayland," >&2
  echo "XWayland sets DISPLAY); without a desktop, scripts/screenshots.sh shows the pages as pictures." >&2
  exit 1
fi

if [ "$do_build" = yes ]; then
  "$top/scripts/install-deps.sh"
  "$top/scripts/build.sh" --dir "$build" --target kzsensortool --target kzstation_program
fi
program="$build/app/kzsensortool"
station="$build/tests/station/kzstation"
for file in "$program" "$station"; do
  if [ ! -x "$file" ]; then
    echo "try-demo: $file is missing (build the targets kzsensortool and kzstation_program)" >&2
    exit 1
  fi
done

# Can a process in a private network namespace reach the display? (A namespace of its own, made
# and gone for this one check.)
set +e
"$top/scripts/netns-run.sh" sh -c 'xdpyinfo >/dev/null 2>&1' 2>/dev/null
check=$?
set -e
if [ "$check" -eq 77 ]; then
  echo "try-demo: no private network namespace can be made here (it needs root, or unprivileged" >&2
  echo "user namespaces for 'unshare -rn'). The demo searches by UDP broadcast and never does that" >&2
  echo "on this machine's own network, so it stops." >&2
  exit 1
elif [ "$check" -ne 0 ]; then
  host=${DISPLAY%%:*}
  number=${DISPLAY#*:}
  number=${number%%.*}
  echo "try-demo: the X display $DISPLAY cannot be reached from inside a network namespace." >&2
  if [ -n "$host" ] && [ "$host" != unix ]; then
    echo "  It is reached over TCP ($host), as with ssh -X; a namespace has no route to it." >&2
    echo "  Run the demo on the desktop itself, or use scripts/screenshots.sh." >&2
  elif [ ! -S "/tmp/.X11-unix/X$number" ]; then
    echo "  Its server offers no socket file /tmp/.X11-unix/X$number (only the abstract socket, which" >&2
    echo "  belongs to the machine's own network namespace). Start the X server without" >&2
    echo "  '-nolisten unix', or use scripts/screenshots.sh." >&2
  else
    echo "  xdpyinfo (package x11-utils) could not open it; check XAUTHORITY and that xdpyinfo works" >&2
    echo "  outside the namespace." >&2
  fi
  exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/kzdemo.XXXXXX")
trap 'rm -rf "$work"' EXIT
firmware="$work/update.REL"
"$top/scripts/demo-station.sh" firmware "$firmware" $((192 * 1024))
log="$work/program.log"

cat <<EOF

  KZ sensor tool: demo with a simulated station
  ---------------------------------------------
  The station "KZ station" (model KZ-USWD, barcode KZSIM00000000001) listens on 10.77.0.1:5005
  inside a private network namespace; nothing the demo sends leaves it. The program is in Chinese.

  1. Press the round + button: the search finds the station. Press 添加 (Add).
  2. The station asks for its communication password:   $password
     Type it and press 确定 (OK). One card per sensor type appears.
  3. Press a card: its page shows the values and history charts (< returns).
  4. The gear opens the settings: 传感量 (which sensor types are shown), 固件维护 (firmware
     maintenance) and Modbus (address and baud rate). In 固件维护 the folder button opens a
     firmware file; choose the sample
        $firmware
     (version 1.01.01; the station runs 1.00.01) and press 确定 to upgrade.

  Close the program's window to end the demo.

EOF

set +e
QT_QPA_PLATFORM=xcb "$top/scripts/netns-run.sh" \
  "$top/scripts/demo-station.sh" run "$station" --password "$password" --chunk-delay-ms 10 -- \
  sh -c 'exec "$0" >"$1" 2>&1' "$program" "$log"
status=$?
set -e
case "$status" in
  0) echo "try-demo: ended; the station has stopped." ;;
  77) echo "try-demo: no private network namespace could be made; nothing was started." >&2 ;;
  *)
    echo "try-demo: ended with status $status; the last program messages:" >&2
    tail -n 20 "$log" >&2 || true
    ;;
esac
exit "$status"
