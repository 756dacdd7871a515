#!/usr/bin/env bash
# Installs the Debian packages this project builds, tests and runs with.
# Idempotent: packages already present are left alone. Needs root or sudo.
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ pkg-config
  # Qt 5.15
  qtbase5-dev libqt5charts5-dev qttools5-dev qttools5-dev-tools libqt5svg5-dev
  # Boost 1.74 (PropertyTree, LexicalCast, Algorithm, DateTime and Optional are header-only)
  libboost-dev libboost-program-options-dev libboost-filesystem-dev libboost-date-time-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev openssl python3 iproute2 util-linux
  # fonts, a virtual display, screenshots and window queries (xwininfo)
  fonts-droid-fallback xvfb xauth imagemagick x11-utils
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo=()
if [ "$(id -u)" -ne 0 ]; then
  sudo=(sudo)
fi

export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
