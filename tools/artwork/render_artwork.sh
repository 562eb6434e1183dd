#!/usr/bin/env bash
# Rebuilds assets/svg and the sources with make_artwork.py, then renders logo.png and
# auth_side.jpg with Qt's SVG renderer (the same one the program uses), and the Windows program's
# icon, host/windows/resources/quillara.ico, from the logo.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
/usr/bin/python3 "$here/make_artwork.py"
build="$(mktemp -d)"
trap 'rm -rf "$build"' EXIT
g++ -std=c++17 -fPIC "$here/render_artwork.cpp" -o "$build/render_artwork" \
    $(pkg-config --cflags --libs Qt6Gui Qt6Svg)
QT_QPA_PLATFORM=offscreen "$build/render_artwork" "$here" "$root/assets/images"
g++ -std=c++17 -fPIC "$here/make_windows_icon.cpp" -o "$build/make_windows_icon" \
    $(pkg-config --cflags --libs Qt6Gui Qt6Svg)
QT_QPA_PLATFORM=offscreen "$build/make_windows_icon" "$here/logo.svg" \
    "$root/host/windows/resources/quillara.ico"
echo "assets/images/logo.png assets/images/auth_side.jpg host/windows/resources/quillara.ico"
