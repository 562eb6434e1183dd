#!/usr/bin/python3
"""Builds the bundled TTF fonts in assets/fonts from the @fontsource and Font Awesome npm packages.

The npm packages ship each weight as per-script subsets (woff2). Qt cannot draw from those, so each
subset is turned back into a TTF and the subsets of one weight are merged into one file, Arabic and
Latin together. Run once by hand; the results are committed:

    tools/fonts/make_fonts.py            (needs npm, and Debian's python3 with fonttools + brotli)
"""

import pathlib
import shutil
import subprocess
import sys
import tarfile
import tempfile

from fontTools.merge import Merger
from fontTools.ttLib import TTFont

ROOT = pathlib.Path(__file__).resolve().parents[2]
OUT = ROOT / "assets" / "fonts"

PACKAGES = {
    "cairo": "@fontsource/cairo@5.3.0",
    "poppins": "@fontsource/poppins@5.3.0",
    "cormorant": "@fontsource/cormorant-garamond@5.3.0",
    "awesome": "@fortawesome/fontawesome-free@7.3.1",
    "material": "@fontsource/material-icons-outlined@5.3.0",
}

# (package, output file, family to declare, subset files to merge in order)
MERGED = [
    ("cairo", "Cairo-Regular.ttf", "Cairo", [f"cairo-{s}-400-normal" for s in ("arabic", "latin", "latin-ext")]),
    ("cairo", "Cairo-SemiBold.ttf", "Cairo", [f"cairo-{s}-600-normal" for s in ("arabic", "latin", "latin-ext")]),
    ("cairo", "Cairo-Bold.ttf", "Cairo", [f"cairo-{s}-700-normal" for s in ("arabic", "latin", "latin-ext")]),
    ("cairo", "Cairo-ExtraBold.ttf", "Cairo", [f"cairo-{s}-800-normal" for s in ("arabic", "latin", "latin-ext")]),
    ("poppins", "Poppins-Bold.ttf", "Poppins", [f"poppins-{s}-700-normal" for s in ("latin", "latin-ext")]),
    ("cormorant", "CormorantGaramond-Italic.ttf", "Cormorant Garamond",
     [f"cormorant-garamond-{s}-400-italic" for s in ("latin", "latin-ext")]),
    ("cormorant", "CormorantGaramond-SemiBoldItalic.ttf", "Cormorant Garamond",
     [f"cormorant-garamond-{s}-600-italic" for s in ("latin", "latin-ext")]),
    ("material", "MaterialIconsOutlined-Regular.ttf", "Material Icons Outlined",
     ["material-icons-outlined-latin-400-normal"]),
]

# Font Awesome ships whole fonts; only the format changes.
WHOLE = [
    ("awesome", "webfonts/fa-solid-900.woff2", "FontAwesome-Solid.ttf"),
    ("awesome", "webfonts/fa-regular-400.woff2", "FontAwesome-Regular.ttf"),
]

LICENCES = [
    ("cairo", "LICENSE", "OFL-Cairo.txt"),
    ("poppins", "LICENSE", "OFL-Poppins.txt"),
    ("cormorant", "LICENSE", "OFL-CormorantGaramond.txt"),
    ("material", "LICENSE", "LICENSE-MaterialIconsOutlined.txt"),
    ("awesome", "LICENSE.txt", "LICENSE-FontAwesome.txt"),
]


def fetch(work: pathlib.Path) -> dict:
    roots = {}
    for key, spec in PACKAGES.items():
        dest = work / key
        dest.mkdir()
        name = subprocess.run(["npm", "pack", "--silent", spec], cwd=dest, check=True,
                              capture_output=True, text=True).stdout.strip().splitlines()[-1]
        with tarfile.open(dest / name) as archive:
            archive.extractall(dest, filter="data") if sys.version_info >= (3, 12) else archive.extractall(dest)
        roots[key] = dest / "package"
    return roots


def to_ttf(source: pathlib.Path, target: pathlib.Path) -> pathlib.Path:
    font = TTFont(source)
    font.flavor = None
    font.save(target)
    return target


def set_family(path: pathlib.Path, family: str) -> None:
    """Declares one family for every weight, so Qt offers them as weights of one typeface."""
    font = TTFont(path)
    names = font["name"]
    style = names.getDebugName(17) or names.getDebugName(2) or "Regular"
    for record in list(names.names):
        if record.nameID in (1, 16):
            names.setName(family, record.nameID, record.platformID, record.platEncID, record.langID)
        elif record.nameID == 4:
            names.setName(f"{family} {style}", record.nameID, record.platformID, record.platEncID,
                          record.langID)
    font.save(path)


def main() -> None:
    OUT.mkdir(parents=True, exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        work = pathlib.Path(tmp)
        roots = fetch(work)
        for key, output, family, subsets in MERGED:
            parts = [to_ttf(roots[key] / "files" / f"{s}.woff2", work / f"{s}.ttf") for s in subsets]
            target = OUT / output
            if len(parts) == 1:
                shutil.copy(parts[0], target)
            else:
                Merger().merge([str(p) for p in parts]).save(target)
            set_family(target, family)
            print(f"{output}: {', '.join(subsets)}")
        for key, source, output in WHOLE:
            to_ttf(roots[key] / source, OUT / output)
            print(f"{output}: {source}")
        for key, source, output in LICENCES:
            shutil.copy(roots[key] / source, OUT / output)


if __name__ == "__main__":
    main()
