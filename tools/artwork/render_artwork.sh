#!/usr/bin/env bash
# Rebuilds assets/svg and the sources with make_artwork.py, then renders logo.png and
# auth_side.jpg with Qt's SVG renderer (the same one the program uses).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
/usr/bin/python3 "$here/make_artwork.py"
build="$(mktemp -d)"
trap 'rm -rf "$build"' EXIT
g++ -std=c++17 -fPIC "$here/render_artwork.cpp" -o "$build/render_artwork" \
    $(pkg-config --cflags --libs Qt6Gui Qt6Svg)
QT_QPA_PLATFORM=offscreen "$build/render_artwork" "$here" "$root/assets/images"
echo "assets/images/logo.png assets/images/auth_side.jpg"
