#!/usr/bin/env bash
# Runs a command inside a private network namespace made for it alone:
# loopback up and one veth pair, v0 (10.77.0.1/24, broadcast 10.77.0.255) and its peer v0p.
# With --loopback-only the namespace has loopback up and nothing else: no adapter that can
# broadcast. Nothing the command sends can leave the namespace. Where no namespace can be
# made the command is not run and the script exits with 77, which ctest reports as a skipped
# test.
#
#   scripts/netns-run.sh [--loopback-only] <command> [args...]
#
# Inside, the command sees KZ_HOST_NETNS (the namespace it must not be in) and KZ_NETNS_MODE
# ("veth" or "loopback-only"); with the veth pair also KZ_NETNS_IF, KZ_NETNS_ADDR,
# KZ_NETNS_PREFIX and KZ_NETNS_BROADCAST.
set -u

skip() {
  echo "netns-run: skipped: $*" >&2
  exit 77
}

mode=veth
if [ "${1:-}" = "--loopback-only" ]; then
  mode=loopback-only
  shift
fi
# The stage inside the namespace takes the mode from the stage that made it.
[ "${KZ_NETNS_STAGE:-}" != "inside" ] || mode=${KZ_NETNS_MODE:-veth}

if [ $# -eq 0 ]; then
  echo "usage: $0 [--loopback-only] <command> [args...]" >&2
  exit 2
fi

if [ "${KZ_NETNS_STAGE:-}" != "inside" ]; then
  KZ_HOST_NETNS=$(readlink /proc/self/ns/net) || skip "cannot read this process's network namespace"
  export KZ_HOST_NETNS
  export KZ_NETNS_STAGE=inside KZ_NETNS_MODE=$mode
  command -v unshare >/dev/null || skip "unshare is missing (util-linux)"
  command -v ip >/dev/null || skip "ip is missing (iproute2)"
  if unshare -n true 2>/dev/null; then
    exec unshare -n "$0" "$@"
  elif unshare -rn true 2>/dev/null; then
    exec unshare -rn "$0" "$@"
  fi
  skip "no network namespace can be made here (unshare -n and unshare -rn both failed)"
fi

# Inside the new namespace from here on.
[ "$(readlink /proc/self/ns/net)" != "$KZ_HOST_NETNS" ] || skip "still in the host's network namespace"

ip link set lo up || skip "cannot bring loopback up"
if [ "$KZ_NETNS_MODE" = loopback-only ]; then
  unset KZ_NETNS_STAGE
  exec "$@"
fi

export KZ_NETNS_IF=v0 KZ_NETNS_ADDR=10.77.0.1 KZ_NETNS_PREFIX=24 KZ_NETNS_BROADCAST=10.77.0.255
ip link add v0 type veth peer name v0p || skip "cannot make a veth pair"
ip link set v0p up || skip "cannot bring v0p up"
ip addr add "$KZ_NETNS_ADDR/$KZ_NETNS_PREFIX" brd + dev v0 || skip "cannot address v0"
ip link set v0 up || skip "cannot bring v0 up"

# A veth end reports LOWER_UP only once both ends are up; wait for it before anything is sent.
for _ in $(seq 1 100); do
  if ip -o link show dev v0 | grep -q 'LOWER_UP'; then
    unset KZ_NETNS_STAGE
    exec "$@"
  fi
  sleep 0.02
done
skip "v0 never came up"
