#!/usr/bin/env bash
# Regenerates the program's pictures in app/img/ from the SVG sources in tools/imggen/svg/ and the
# drawing code in tools/imggen/imggen.cpp. The results are kept in the repository, so the program's
# build needs neither this tool nor ImageMagick; run this after changing a source.
#
# Needs: cmake, ninja, g++, Qt 5 (qtbase5-dev, libqt5svg5-dev), ImageMagick (convert).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
img="$repo/app/img"
work="$(mktemp -d "${TMPDIR:-/tmp}/kz-imggen.XXXXXX")"
trap 'rm -rf "$work"' EXIT

cmake -S "$here" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$work/build" >/dev/null

QT_QPA_PLATFORM=offscreen "$work/build/imggen" "$here/svg" "$img" "$work/frames"

# The busy animation: 12 frames of 80 ms, looping; the label's dark background colour is keyed
# transparent, and every frame replaces the previous one.
convert -delay 8 -loop 0 -dispose Background "$work"/frames/frame*.png \
        -transparent 'rgb(25,29,37)' -strip "$img/loading.gif"

echo "pictures written to $img"
