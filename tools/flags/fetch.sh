#!/bin/sh
# Copies the flags of the telephone fields' countries (4:3) from the npm package flag-icons (MIT)
# into assets/flags, with the package's licence. Run by hand when the table of countries changes;
# the build and the tests use the committed files only.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && npm pack --silent flag-icons@7.6.0 >/dev/null && tar xzf flag-icons-*.tgz)
for iso in sy lb jo iq sa ae eg kw qa bh om ye ps tr de fr gb us; do
    cp "$work/package/flags/4x3/$iso.svg" "$root/assets/flags/$iso.svg"
done
cp "$work/package/LICENSE" "$root/assets/flags/LICENSE"
