#!/usr/bin/env bash
# Redraws the pictures of the demo home feed (server/demo/feed/*.jpg) with Qt's painter.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="$(mktemp -d)"
trap 'rm -rf "$build"' EXIT
g++ -std=c++17 -fPIC "$here/render_feed_pictures.cpp" -o "$build/render_feed_pictures" \
    $(pkg-config --cflags --libs Qt6Gui)
QT_QPA_PLATFORM=offscreen "$build/render_feed_pictures" "$here/feed"
ls "$here/feed"
