#!/usr/bin/env bash
# The simulated station for trying the program (try-demo.sh) and for its screenshots
# (screenshots.sh).
#
#   scripts/demo-station.sh firmware <file.REL> <size in bytes>
#       Writes a sample firmware file that the station takes: the .REL header (8 free bytes, the
#       model code 0x5262 little-endian, the version "1.01.01", the modify time
#       "2024-06-01 08:30:00") and then <size> bytes of image, for the station that "run" starts
#       (controller type 0x5262, firmware 1.00.01 of 2024-03-01 12:00:00): the upgrade page
#       offers it (same model, another version with the same last two characters).
#
#   scripts/netns-run.sh scripts/demo-station.sh run <kzstation> [station options...] -- <command> [args...]
#       Inside the private network namespace that netns-run.sh makes: starts the station on TCP
#       10.77.0.1:5005, answering the broadcast search on UDP 5009 with that address, runs the
#       command once the station listens, stops the station when the command ends and returns the
#       command's exit status. Exit 77 outside a private namespace (nothing is started).
#       Its password and other settings are the station options given (kzstation --help).
set -u

# What the sample firmware says about itself; the station's defaults are in KzStationState.h.
model_code=0x5262
station_version=1.00.01
file_version=1.01.01
file_modify_time="2024-06-01 08:30:00"

if [ "${1:-}" = firmware ]; then
  if [ $# -ne 3 ]; then
    echo "usage: $0 firmware <file.REL> <size in bytes>" >&2
    exit 2
  fi
  {
    printf 'KZDEMO\0\0'
    printf '%b' "\\x$(printf %02x $((model_code & 0xFF)))\\x$(printf %02x $((model_code >> 8)))"
    printf '%-8.8s' "$file_version" | tr ' ' '\0'
    printf '%-19.19s' "$file_modify_time"
    head -c "$3" /dev/urandom
  } >"$2"
  exit 0
fi
if [ "${1:-}" != run ]; then
  echo "usage: $0 firmware <file.REL> <size> | run <kzstation> [options...] -- <command> [args...]" >&2
  exit 2
fi
shift

if [ -z "${KZ_HOST_NETNS:-}" ] || [ -z "${KZ_NETNS_ADDR:-}" ] ||
   [ "$(readlink /proc/self/ns/net)" = "$KZ_HOST_NETNS" ]; then
  echo "demo-station: not inside a private network namespace (run it through scripts/netns-run.sh)" >&2
  exit 77
fi
if [ $# -lt 3 ]; then
  echo "usage: $0 <kzstation> [station options...] -- <command> [args...]" >&2
  exit 2
fi

station=$1
shift
station_args=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  station_args+=("$1")
  shift
done
if [ $# -lt 2 ]; then
  echo "demo-station: no command after --" >&2
  exit 2
fi
shift

# The protocol's own port inside the namespace (the search reports it).
port=5005
log=$(mktemp "${TMPDIR:-/tmp}/kzstation.XXXXXX.log")
"$station" --tcp-address "$KZ_NETNS_ADDR" --tcp-port "$port" --udp-port 5009 \
  --controller-type "$model_code" --firmware-version "$station_version" "${station_args[@]}" \
  >"$log" 2>&1 &
station_pid=$!

stop_station() {
  if kill -0 "$station_pid" 2>/dev/null; then
    kill -TERM "$station_pid" 2>/dev/null
    wait "$station_pid" 2>/dev/null
  fi
  rm -f "$log"
}
trap stop_station EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Wait until it listens (it prints "listening tcp <address>:<port>" then).
ready=no
for _ in $(seq 1 200); do
  if grep -q '^listening tcp' "$log"; then
    ready=yes
    break
  fi
  kill -0 "$station_pid" 2>/dev/null || break
  sleep 0.05
done
if [ "$ready" != yes ]; then
  echo "demo-station: the station did not start:" >&2
  cat "$log" >&2
  exit 1
fi
grep -q '^listening udp .*:5009' "$log" || {
  echo "demo-station: the station does not answer the search (no UDP 5009):" >&2
  cat "$log" >&2
  exit 1
}

"$@"
status=$?
exit "$status"
