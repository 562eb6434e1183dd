#!/usr/bin/env python3
"""Writes the program's own pictures: the line-art SVGs under assets/svg (the navigation and
empty-state pictures, which the program tints, and the error picture) and the sources of the
logo and the sign-in side picture (tools/artwork/*.svg), which render_artwork turns into
assets/images/logo.png and assets/images/auth_side.jpg.

    /usr/bin/python3 tools/artwork/make_artwork.py
    tools/artwork/render_artwork.sh        # needs the Qt build of the project's machine
"""
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
SVG = ROOT / "assets" / "svg"
HERE = Path(__file__).resolve().parent

DEEP_GREEN = "#0B3D2E"
DARKEST = "#06251C"
GREEN = "#0F5C45"
GOLD = "#D4AF37"
PALE_GOLD = "#F0D890"
DARK_GOLD = "#8B6914"
SAND = "#F7F5EF"
RED = "#C24545"


def icon(body: str) -> str:
    # Single-colour shapes on a 24 grid: the program draws them in one colour of its choice.
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24">'
            f'<g fill="{DEEP_GREEN}" fill-rule="evenodd">{body}</g></svg>\n')


HOME = icon(
    '<path d="M12 2.6 2.4 10.4a1 1 0 0 0 1.27 1.55L4.5 11.3V20a1.5 1.5 0 0 0 1.5 1.5h4V15.5h4V21.5h4'
    'a1.5 1.5 0 0 0 1.5-1.5v-8.7l.83.65a1 1 0 0 0 1.27-1.55Z"/>')

CALENDAR = icon(
    '<path d="M5 4.5h14a2.5 2.5 0 0 1 2.5 2.5v12A2.5 2.5 0 0 1 19 21.5H5A2.5 2.5 0 0 1 2.5 19V7'
    'A2.5 2.5 0 0 1 5 4.5Zm-.5 6V19a.5.5 0 0 0 .5.5h14a.5.5 0 0 0 .5-.5v-8.5Z"/>'
    '<rect x="6.5" y="2" width="2.2" height="5" rx="1.1"/>'
    '<rect x="15.3" y="2" width="2.2" height="5" rx="1.1"/>'
    '<rect x="6.5" y="12.5" width="3" height="2.6" rx=".6"/>'
    '<rect x="10.5" y="12.5" width="3" height="2.6" rx=".6"/>'
    '<rect x="14.5" y="12.5" width="3" height="2.6" rx=".6"/>'
    '<rect x="6.5" y="16.2" width="3" height="2.6" rx=".6"/>'
    '<rect x="10.5" y="16.2" width="3" height="2.6" rx=".6"/>')

ACCOUNTING = icon(
    '<path d="M6 2h12a1.5 1.5 0 0 1 1.5 1.5v18l-2.6-1.6-2.45 1.6-2.45-1.6-2.45 1.6-2.45-1.6-2.6 1.6'
    'v-18A1.5 1.5 0 0 1 6 2Zm2.2 4.2v2h7.6v-2Zm0 4v2h7.6v-2Zm0 4v2h4.6v-2Z"/>')

MEDICAL_RECEIPT = icon(
    '<path d="M9.2 3.2a2.9 2.9 0 0 1 5.6 0H17A2 2 0 0 1 19 5.2v14.3a2 2 0 0 1-2 2H7a2 2 0 0 1-2-2V5.2'
    'a2 2 0 0 1 2-2Zm1.8 5.8v2.6H8.4v2.3H11v2.6h2v-2.6h2.6v-2.3H13V9Z"/>')

ERROR = f'''<svg xmlns="http://www.w3.org/2000/svg" width="176" height="220" viewBox="0 0 176 220">
  <defs>
    <linearGradient id="tooth" x1="0" y1="0" x2="0" y2="1">
      <stop offset="0" stop-color="#FFFFFF"/>
      <stop offset="1" stop-color="{SAND}"/>
    </linearGradient>
    <radialGradient id="halo" cx="0.5" cy="0.5" r="0.5">
      <stop offset="0" stop-color="{GOLD}" stop-opacity="0.30"/>
      <stop offset="1" stop-color="{GOLD}" stop-opacity="0"/>
    </radialGradient>
  </defs>
  <circle cx="88" cy="96" r="84" fill="url(#halo)"/>
  <ellipse cx="88" cy="196" rx="46" ry="7" fill="{DEEP_GREEN}" opacity="0.18"/>
  <path d="M58 44c-18 0-29 15-28 33 1 21 11 34 17 52 5 16 6 36 15 45 8 7 13-5 16-17 3-12
           5-24 10-24s7 12 10 24c3 12 8 24 16 17 9-9 10-29 15-45 6-18 16-31 17-52 1-18-10-33-28-33
           -14 0-20 7-30 7s-16-7-30-7Z"
        fill="url(#tooth)" stroke="{DEEP_GREEN}" stroke-width="4" stroke-linejoin="round"/>
  <path d="M47 74c0-9 5-16 13-17" fill="none" stroke="{PALE_GOLD}" stroke-width="5"
        stroke-linecap="round"/>
  <path d="M70 96l7 -6 7 6 M92 96l7 -6 7 6" fill="none" stroke="{DEEP_GREEN}" stroke-width="3.5"
        stroke-linecap="round" stroke-linejoin="round"/>
  <path d="M76 116c6-5 18-5 24 0" fill="none" stroke="{DEEP_GREEN}" stroke-width="3.5"
        stroke-linecap="round"/>
  <circle cx="132" cy="150" r="22" fill="{RED}"/>
  <circle cx="132" cy="150" r="22" fill="none" stroke="#FFFFFF" stroke-width="4"/>
  <rect x="129.5" y="137" width="5" height="16" rx="2.5" fill="#FFFFFF"/>
  <circle cx="132" cy="160" r="3" fill="#FFFFFF"/>
  <path d="M28 36l3 7 7 3-7 3-3 7-3-7-7-3 7-3Z" fill="{GOLD}"/>
  <path d="M150 48l2 4.5 4.5 2-4.5 2-2 4.5-2-4.5-4.5-2 4.5-2Z" fill="{GOLD}" opacity="0.8"/>
</svg>
'''

TOOTH = ("M180 170C140 170 120 205 122 245C124 290 145 320 160 360C172 395 176 430 196 440"
         "C214 448 222 420 228 395C234 370 242 350 256 350C270 350 278 370 284 395"
         "C290 420 298 448 316 440C336 430 340 395 352 360C367 320 388 290 390 245"
         "C392 205 372 170 332 170C300 170 284 186 256 186C228 186 212 170 180 170Z")

LOGO = f'''<svg xmlns="http://www.w3.org/2000/svg" width="512" height="512" viewBox="0 0 512 512">
  <defs>
    <linearGradient id="bg" x1="0" y1="0" x2="1" y2="1">
      <stop offset="0" stop-color="{GREEN}"/>
      <stop offset="0.55" stop-color="{DEEP_GREEN}"/>
      <stop offset="1" stop-color="{DARKEST}"/>
    </linearGradient>
    <linearGradient id="gold" x1="0" y1="0" x2="1" y2="1">
      <stop offset="0" stop-color="{PALE_GOLD}"/>
      <stop offset="1" stop-color="{GOLD}"/>
    </linearGradient>
    <linearGradient id="leaf" x1="0" y1="1" x2="1" y2="0">
      <stop offset="0" stop-color="{GOLD}"/>
      <stop offset="1" stop-color="{PALE_GOLD}"/>
    </linearGradient>
    <radialGradient id="glow" cx="0.5" cy="0.55" r="0.5">
      <stop offset="0" stop-color="{GOLD}" stop-opacity="0.22"/>
      <stop offset="1" stop-color="{GOLD}" stop-opacity="0"/>
    </radialGradient>
  </defs>
  <rect width="512" height="512" fill="url(#bg)"/>
  <circle cx="256" cy="290" r="210" fill="url(#glow)"/>
  <g transform="translate(0 24)">
    <path d="{TOOTH}" fill="url(#gold)"/>
    <path d="M168 222c0-18 9-30 26-33" fill="none" stroke="#FFFFFF" stroke-opacity="0.55"
          stroke-width="12" stroke-linecap="round"/>
    <path d="M262 182C262 118 312 76 392 72C392 142 342 186 262 182Z" fill="url(#leaf)"
          stroke="{DEEP_GREEN}" stroke-width="8" stroke-linejoin="round"/>
    <path d="M270 176Q318 132 372 92" fill="none" stroke="{DEEP_GREEN}" stroke-width="7"
          stroke-linecap="round"/>
  </g>
</svg>
'''

AUTH_SIDE = f'''<svg xmlns="http://www.w3.org/2000/svg" width="1200" height="1600" viewBox="0 0 1200 1600">
  <defs>
    <linearGradient id="bg" x1="0" y1="0" x2="0.35" y2="1">
      <stop offset="0" stop-color="{GREEN}"/>
      <stop offset="0.5" stop-color="{DEEP_GREEN}"/>
      <stop offset="1" stop-color="{DARKEST}"/>
    </linearGradient>
    <radialGradient id="sun" cx="0.5" cy="0.5" r="0.5">
      <stop offset="0" stop-color="{PALE_GOLD}" stop-opacity="0.55"/>
      <stop offset="0.45" stop-color="{GOLD}" stop-opacity="0.22"/>
      <stop offset="1" stop-color="{GOLD}" stop-opacity="0"/>
    </radialGradient>
    <linearGradient id="band" x1="0" y1="0" x2="1" y2="0">
      <stop offset="0" stop-color="{GOLD}" stop-opacity="0"/>
      <stop offset="0.5" stop-color="{GOLD}" stop-opacity="0.35"/>
      <stop offset="1" stop-color="{PALE_GOLD}" stop-opacity="0.05"/>
    </linearGradient>
    <linearGradient id="deep" x1="0" y1="0" x2="1" y2="1">
      <stop offset="0" stop-color="{GREEN}" stop-opacity="0.9"/>
      <stop offset="1" stop-color="{DARKEST}" stop-opacity="0.9"/>
    </linearGradient>
  </defs>
  <rect width="1200" height="1600" fill="url(#bg)"/>
  <circle cx="820" cy="420" r="520" fill="url(#sun)"/>
  <path d="M-100 980C200 820 420 900 640 820C860 740 1000 560 1320 600V1700H-100Z" fill="url(#deep)"/>
  <path d="M-100 1120C240 980 470 1060 700 980C930 900 1060 760 1320 780V1700H-100Z"
        fill="{DARKEST}" opacity="0.85"/>
  <path d="M-80 900C220 760 440 840 660 760C880 680 1020 500 1300 540" fill="none"
        stroke="url(#band)" stroke-width="60" stroke-linecap="round"/>
  <g fill="none" stroke="{GOLD}" stroke-linecap="round">
    <path d="M-60 1040C260 900 480 980 700 900C920 820 1060 660 1300 690" stroke-width="4" opacity="0.55"/>
    <path d="M-60 1080C260 940 480 1020 700 940C920 860 1060 700 1300 730" stroke-width="2" opacity="0.35"/>
    <path d="M-60 1200C280 1080 500 1150 720 1070C940 990 1080 880 1300 900" stroke-width="2" opacity="0.25"/>
  </g>
  <g fill="{PALE_GOLD}">
    <circle cx="980" cy="240" r="6" opacity="0.7"/>
    <circle cx="1040" cy="310" r="3" opacity="0.6"/>
    <circle cx="240" cy="380" r="4" opacity="0.4"/>
    <circle cx="170" cy="560" r="7" opacity="0.25"/>
    <circle cx="600" cy="200" r="3" opacity="0.5"/>
  </g>
  <g transform="translate(720 300) rotate(-18) scale(1.15)" opacity="0.16">
    <path d="M0 120C0 40 60 -10 160 -14C160 74 100 126 0 120Z" fill="{PALE_GOLD}"/>
  </g>
  <g transform="translate(300 1180) rotate(24) scale(0.9)" opacity="0.12">
    <path d="M0 120C0 40 60 -10 160 -14C160 74 100 126 0 120Z" fill="{GOLD}"/>
  </g>
</svg>
'''


def main() -> None:
    SVG.mkdir(parents=True, exist_ok=True)
    files = {
        SVG / "home.svg": HOME,
        SVG / "calendar.svg": CALENDAR,
        SVG / "accounting.svg": ACCOUNTING,
        SVG / "medical-receipt.svg": MEDICAL_RECEIPT,
        SVG / "error.svg": ERROR,
        HERE / "logo.svg": LOGO,
        HERE / "auth_side.svg": AUTH_SIDE,
    }
    for path, text in files.items():
        path.write_text(text, encoding="utf-8")
        print(path.relative_to(ROOT))


if __name__ == "__main__":
    main()
