#!/usr/bin/python3
"""Builds the two Benzin WOFF files and their licence from Debian's DejaVu Sans.

Benzin is DejaVu Sans under its own family name: cut down to the Latin letters,
punctuation and symbols that German and English texts use, hinting dropped, and
packed as WOFF 1.0 with TrueType outlines. The Bitstream Vera licence allows
changed fonts only under a name without "Bitstream" or "Vera", hence the rename.

Needs python3-fonttools and fonts-dejavu-core (apt-get). Run from anywhere:
    /usr/bin/python3 tools/make_fonts.py
"""
from pathlib import Path

from fontTools import subset
from fontTools.ttLib import TTFont

ROOT = Path(__file__).resolve().parent.parent
ASSETS = ROOT / "dist" / "assets"
DEJAVU = Path("/usr/share/fonts/truetype/dejavu")
COPYRIGHT = Path("/usr/share/doc/fonts-dejavu-core/copyright")

FAMILY = "Benzin"
# (source file, target file, weight class, style name)
FACES = [
    ("DejaVuSans.ttf", "benzin-400.woff", 400, "Regular"),
    ("DejaVuSans-Bold.ttf", "benzin-800.woff", 800, "ExtraBold"),
]
# Basic Latin, Latin-1, Latin Extended-A, spacing modifiers, general punctuation,
# currency signs, letterlike symbols, arrows, math operators, geometric shapes.
UNICODES = [
    *range(0x20, 0x7F), *range(0xA0, 0x180), *range(0x2C6, 0x2DE),
    *range(0x2000, 0x2070), *range(0x20A0, 0x20C0), 0x2122, 0x2116,
    *range(0x2190, 0x2200), 0x2212, 0x2248, 0x2260, 0x2264, 0x2265,
    0x25A0, 0x25B2, 0x25B6, 0x25BC, 0x25C0, 0x25CF, 0x2713, 0x2715, 0x2717,
]
LICENCE_NAME = "benzin-LICENSE.txt"


def rename(font: TTFont, weight: int, style: str) -> None:
    """Gives the face the Benzin names and its weight class."""
    legacy_family = FAMILY if style == "Regular" else f"{FAMILY} {style}"
    legacy_style = "Regular"
    full = f"{FAMILY} {style}" if style != "Regular" else FAMILY
    postscript = f"{FAMILY}-{style}"
    names = {
        1: legacy_family, 2: legacy_style, 3: f"Halvorine: {postscript}: 1.0",
        4: full, 6: postscript, 16: FAMILY, 17: style,
    }
    table = font["name"]
    kept = [n for n in table.names if n.nameID in (0, 5, 13, 14)]
    table.names = kept
    for name_id, text in names.items():
        table.setName(text, name_id, 3, 1, 0x409)
        table.setName(text, name_id, 1, 0, 0)
    font["OS/2"].usWeightClass = weight
    # Each face is the "Regular" of its legacy family, so neither carries the bold bits;
    # the typographic names (16, 17) group them as one family with two weights.
    font["OS/2"].fsSelection = (font["OS/2"].fsSelection & ~0b1100001) | 0b1000000
    font["head"].macStyle = 0


def build_face(source: str, target: str, weight: int, style: str) -> None:
    options = subset.Options()
    options.flavor = "woff"
    options.hinting = False
    options.layout_features = ["kern", "liga", "locl", "mark", "mkmk"]
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    options.notdef_outline = True
    font = subset.load_font(str(DEJAVU / source), options)
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=UNICODES)
    subsetter.subset(font)
    rename(font, weight, style)
    subset.save_font(font, str(ASSETS / target), options)


def licence_text() -> str:
    """The upstream font licence from Debian's copyright file, with a note on what changed."""
    lines = COPYRIGHT.read_text(encoding="utf-8").splitlines()
    start = next(i for i, l in enumerate(lines) if l.startswith("Copyright: Copyright (c) 2003 by Bitstream"))
    end = next(i for i in range(start, len(lines)) if lines[i].startswith("Files: ") and i > start)
    body = []
    for line in lines[start:end]:
        line = line[1:] if line.startswith(" ") else line
        body.append("" if line == "." else line)
    header = [
        "Benzin (benzin-400.woff, benzin-800.woff)",
        "",
        "These two fonts are DejaVu Sans and DejaVu Sans Bold from the Debian package",
        "fonts-dejavu-core, reduced to a Latin subset, renamed to \"Benzin\" and packed",
        "as WOFF 1.0. The licence of the original fonts follows.",
        "",
    ]
    return "\n".join(header + [l.rstrip() for l in body]).rstrip() + "\n"


def main() -> None:
    ASSETS.mkdir(parents=True, exist_ok=True)
    for face in FACES:
        build_face(*face)
    (ASSETS / LICENCE_NAME).write_text(licence_text(), encoding="utf-8")


if __name__ == "__main__":
    main()
