#!/usr/bin/python3
"""Draws every logo and icon of the front end and the window icons, from scratch.

The suite's products come from the app catalogue (dist/assets/pemblo-apps.json): each row gets
a product icon, every app row but the admin monitor gets app icons. The art is one family: a
tile in the product's own colour (dark with a coloured glyph for downloads and the portal),
a faint motif, a two-letter symbol like an element of a periodic table, the product's number
and its name. Velmora wears the studio's lilac and the maker's spark.

Needs python3-pil and fonts-dejavu-core (apt-get). Run from anywhere:
    /usr/bin/python3 tools/draw_art.py
"""
import colorsys
import json
import math
from dataclasses import dataclass
from pathlib import Path

from PIL import Image, ImageChops, ImageDraw, ImageFilter, ImageFont

ROOT = Path(__file__).resolve().parent.parent
ASSETS = ROOT / "dist" / "assets"
CATALOGUE = ASSETS / "pemblo-apps.json"
WINDOW_ICONS = ROOT / "icons"
BOLD = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
SS = 4  # supersampling factor: draw large, scale down for clean edges

LILAC, VIOLET, LILAC_LIGHT = (0xB4, 0x8A, 0xF7), (0x8F, 0x5B, 0xEA), (0xD4, 0xB5, 0xFE)
# The dark tiles sit a shade either side of the studio's ground, #1C1C1E.
GROUND_HIGH, GROUND_LOW = (0x2C, 0x2C, 0x31), (0x12, 0x12, 0x14)
WHITE, NEAR_BLACK = (255, 255, 255), (0x14, 0x14, 0x16)

STUDIO = "velmora"
PORTAL = "brumwald"
LARGE_PRODUCT_ICONS = {PORTAL, "halde"}  # drawn at 512 px, the rest at 256
APP_ICON_SIZES = (180, 512)
NO_APP_ICONS = {"wacht"}  # the status monitor lives in the browser only
ONLY_SMALL_APP_ICON = {"kolibri"}
WINDOW_ICON_SIZES = (16, 24, 32, 48, 64, 256)
WINDOW_ICON_NAME = "pemblo-velmora"


@dataclass
class Product:
    slug: str
    ident: str
    word: str
    symbol: str
    number: int
    light: tuple
    deep: tuple
    motif: str
    dark: bool
    tag: str


# ---------------------------------------------------------------- drawing helpers

def font(size):
    return ImageFont.truetype(BOLD, max(1, int(size)))


def hls(h, l, s):
    return tuple(round(c * 255) for c in colorsys.hls_to_rgb((h % 360) / 360, l, s))


def diagonal(size, start, end):
    """A top-left to bottom-right gradient from `start` to `end`, as an RGBA image."""
    small = Image.new("L", (64, 64))
    small.putdata([round(255 * (x + y) / 126) for y in range(64) for x in range(64)])
    mask = small.resize(size, Image.BILINEAR)
    return Image.composite(Image.new("RGBA", size, end + (255,)), Image.new("RGBA", size, start + (255,)), mask)


def squircle(size, box, exponent=5.0):
    """Mask of a superellipse in `box`: the soft square of an app tile."""
    mask = Image.new("L", size, 0)
    x0, y0, x1, y1 = box
    cx, cy, rx, ry = (x0 + x1) / 2, (y0 + y1) / 2, (x1 - x0) / 2, (y1 - y0) / 2
    points = []
    for k in range(720):
        t = 2 * math.pi * k / 720
        c, s = math.cos(t), math.sin(t)
        points.append((cx + rx * math.copysign(abs(c) ** (2 / exponent), c),
                       cy + ry * math.copysign(abs(s) ** (2 / exponent), s)))
    ImageDraw.Draw(mask).polygon(points, fill=255)
    return mask


def spark_points(cx, cy, r, waist=0.2):
    """Four-pointed star: the maker's spark."""
    points = []
    for k in range(8):
        angle = math.pi / 2 * (k // 2) + (math.pi / 4 if k % 2 else 0) - math.pi / 2
        radius = r if k % 2 == 0 else r * waist
        points.append((cx + radius * math.cos(angle), cy + radius * math.sin(angle)))
    return points


def paint(canvas, mask, colour, opacity=1.0):
    """Lays `colour` onto `canvas` wherever `mask` is set."""
    if opacity < 1:
        mask = mask.point(lambda v: round(v * opacity))
    canvas.alpha_composite(Image.merge("RGBA", (*(Image.new("L", canvas.size, c) for c in colour), mask)))


def text_mask(size, text, px, at, align="centre", tracking=0.0):
    """Mask of `text` placed by its ink box: centred on `at`, or with its top-left or top-right corner there.

    `tracking` in em adds space between the letters."""
    face = font(px)
    canvas_w = round(face.getlength(text) + abs(tracking) * px * len(text) + px)
    layer = Image.new("L", (canvas_w, round(px * 1.6)), 0)
    draw = ImageDraw.Draw(layer)
    x = px / 2
    for ch in text:
        draw.text((x, 0), ch, font=face, fill=255)
        x += face.getlength(ch) + tracking * px
    ink = layer.crop(layer.getbbox() or (0, 0, 1, 1))
    left = {"centre": at[0] - ink.width / 2, "left-top": at[0], "right-top": at[0] - ink.width}[align]
    top = at[1] - ink.height / 2 if align == "centre" else at[1]
    out = Image.new("L", size, 0)
    out.paste(ink, (round(left), round(top)))
    return out


def fit_px(text, width, px, tracking=0.0):
    """Largest size up to `px` at which `text` stays within `width`."""
    face = font(px)
    needed = sum(face.getlength(ch) for ch in text) + tracking * px * (len(text) - 1)
    return px if needed <= width else px * width / needed


# ---------------------------------------------------------------- motifs, drawn on a tile-sized layer

def m_rings(d, t, w):
    for k in range(1, 7):
        r = t * 0.15 * k
        d.ellipse([t * 0.95 - r, t * 0.95 - r, t * 0.95 + r, t * 0.95 + r], outline=255, width=w)


def m_waves(d, t, w):
    for k in range(6):
        y = t * (0.12 + 0.16 * k)
        pts = [(x, y + t * 0.045 * math.sin(x / t * 2 * math.pi * 1.25 + k * 0.9)) for x in range(0, t + 1, max(1, t // 90))]
        d.line(pts, fill=255, width=w, joint="curve")


def m_dots(d, t, w):
    r = t * 0.026
    for i in range(1, 8):
        for j in range(1, 8):
            x, y = t * i / 8, t * j / 8
            d.ellipse([x - r, y - r, x + r, y + r], fill=255)


def m_stripes(d, t, w):
    for k in range(-9, 10):
        x = k * t * 0.13
        d.line([(x, t), (x + t, 0)], fill=255, width=round(w * 1.5))


def m_triangle(d, t, w):
    for inset in (0, 0.14):
        d.polygon([(t * 0.5, t * (0.06 + inset * 1.6)), (t * (1.04 - inset), t * (0.96 - inset * 0.3)),
                   (t * (-0.04 + inset), t * (0.96 - inset * 0.3))], outline=255, width=w)


def m_hexagon(d, t, w):
    for r in (0.5, 0.36, 0.22):
        pts = [(t / 2 + t * r * math.cos(math.pi / 3 * k + math.pi / 6), t / 2 + t * r * math.sin(math.pi / 3 * k + math.pi / 6)) for k in range(6)]
        d.polygon(pts, outline=255, width=w)


def m_diamond(d, t, w):
    cx, cy, r = t * 0.8, t * 0.22, t * 0.34
    d.polygon([(cx, cy - r), (cx + r, cy), (cx, cy + r), (cx - r, cy)], fill=255)
    cx, cy, r = t * 0.16, t * 0.86, t * 0.16
    d.polygon([(cx, cy - r), (cx + r, cy), (cx, cy + r), (cx - r, cy)], fill=255)


def m_sunrise(d, t, w):
    for k in range(1, 6):
        r = t * 0.17 * k
        d.arc([t / 2 - r, t * 1.02 - r, t / 2 + r, t * 1.02 + r], 180, 360, fill=255, width=w)


def m_bars(d, t, w):
    heights = (0.3, 0.55, 0.42, 0.75, 0.5, 0.65, 0.35)
    bw = t * 0.085
    for k, h in enumerate(heights):
        x = t * 0.08 + k * t * 0.125
        d.rounded_rectangle([x, t * (1.02 - h), x + bw, t * 1.1], radius=bw / 2, fill=255)


def m_quarter(d, t, w):
    d.ellipse([t * 0.45, -t * 0.55, t * 1.55, t * 0.55], fill=255)
    d.ellipse([-t * 0.3, t * 0.7, t * 0.3, t * 1.3], outline=255, width=w)


def m_spark(d, t, w):
    d.polygon(spark_points(t * 0.5, t * 0.5, t * 0.47, 0.16), fill=255)


def m_orbit(d, t, w):
    d.ellipse([t * 0.1, t * 0.1, t * 0.9, t * 0.9], outline=255, width=w)
    d.ellipse([t * 0.22, t * 0.22, t * 0.78, t * 0.78], outline=255, width=max(1, w // 2))
    r = t * 0.07
    x, y = t / 2 + t * 0.4 * math.cos(-0.7), t / 2 + t * 0.4 * math.sin(-0.7)
    d.ellipse([x - r, y - r, x + r, y + r], fill=255)


def m_chevrons(d, t, w):
    for k in range(6):
        y = t * (0.02 + 0.18 * k)
        d.line([(t * 0.06, y), (t * 0.5, y + t * 0.2), (t * 0.94, y)], fill=255, width=w, joint="curve")


def m_plus(d, t, w):
    a = t * 0.035
    for i in range(1, 6):
        for j in range(1, 6):
            x, y = t * i / 6, t * j / 6
            d.line([(x - a, y), (x + a, y)], fill=255, width=w)
            d.line([(x, y - a), (x, y + a)], fill=255, width=w)


MOTIFS = {f.__name__[2:]: f for f in (m_rings, m_waves, m_dots, m_stripes, m_triangle, m_hexagon, m_diamond,
                                      m_sunrise, m_bars, m_quarter, m_orbit, m_chevrons, m_plus)}
MOTIF_CYCLE = list(MOTIFS)
MOTIFS["spark"] = m_spark


# ---------------------------------------------------------------- the suite

def symbols(words):
    """Two letters per product, unique across the suite: first letter plus the first later letter still free."""
    taken, out = set(), []
    for word in words:
        first = word[0].upper()
        for ch in word[1:].lower():
            if ch.isalpha() and first + ch not in taken:
                out.append(first + ch)
                taken.add(first + ch)
                break
        else:
            raise ValueError(f"no free symbol for {word}")
    return out


def load_suite():
    catalogue = json.loads(CATALOGUE.read_text(encoding="utf-8"))
    rows = [(row, False) for row in catalogue["apps"]] + [(row, True) for row in catalogue["downloads"]]
    words = [row["name"].removeprefix("Pemblo ") for row, _ in rows]
    suite = []
    for number, ((row, is_download), word, symbol) in enumerate(zip(rows, words, symbols(words)), start=1):
        slug = row["icon"].removeprefix("assets/icons/").removesuffix(".png")
        hue = (number * 137.508 + 20) % 360
        light, deep = hls(hue, 0.66, 0.72), hls(hue + 22, 0.38, 0.68)
        motif = MOTIF_CYCLE[(number - 1) % len(MOTIF_CYCLE)]
        if slug in (STUDIO, PORTAL):
            light, deep, motif = LILAC_LIGHT, VIOLET, "spark"
        tag = "PRO" if row.get("pro") else "ADMIN" if row.get("admin") else ""
        suite.append(Product(slug, row["id"], word, symbol, number, light, deep, motif,
                             dark=is_download or slug == PORTAL, tag=tag))
    return suite


# ---------------------------------------------------------------- tiles

def paint_motif(canvas, p: Product, tile, box):
    """The product's faint motif, clipped to the tile, and a soft sheen over its top half."""
    x0, y0, x1, _ = box
    t = x1 - x0
    layer = Image.new("L", (t, t), 0)
    MOTIFS[p.motif](ImageDraw.Draw(layer), t, max(1, round(t * 0.03)))
    motif = Image.new("L", canvas.size, 0)
    motif.paste(layer, (x0, y0))
    motif = ImageChops.multiply(motif, tile)
    if p.dark:
        paint(canvas, motif, p.light, 0.30)
    else:
        paint(canvas, motif, WHITE, 0.17)
    sheen = Image.new("L", canvas.size, 0)
    ImageDraw.Draw(sheen).ellipse([x0 - t * 0.3, y0 - t * 0.9, x1 + t * 0.3, y0 + t * 0.42], fill=255)
    paint(canvas, ImageChops.multiply(sheen.filter(ImageFilter.GaussianBlur(t * 0.06)), tile), WHITE, 0.08)


def paint_symbol(canvas, p: Product, inner_box, scale):
    """The two-letter symbol in the middle of the content square, with a soft shadow."""
    ox, oy, inner = inner_box
    px = fit_px(p.symbol, inner * 0.78, inner * scale)
    glyph = text_mask(canvas.size, p.symbol, px, (ox + inner / 2, oy + inner / 2))
    shade = ImageChops.offset(glyph, 0, round(inner * 0.012)).filter(ImageFilter.GaussianBlur(inner * 0.02))
    paint(canvas, shade, (0, 0, 0), 0.25)
    if p.dark:
        fill = diagonal(canvas.size, p.light, p.deep if p.slug != PORTAL else LILAC)
        canvas.alpha_composite(Image.merge("RGBA", (*fill.split()[:3], glyph)))
    else:
        paint(canvas, glyph, WHITE)


def paint_labels(canvas, p: Product, inner_box, ink):
    """The product's number top left, its PRO or ADMIN tag top right and its name along the bottom."""
    ox, oy, inner = inner_box
    small = inner * 0.075
    corner = (ox + inner * 0.13, oy + inner * 0.12)
    paint(canvas, text_mask(canvas.size, f"{p.number:02d}", small, corner, "left-top"), ink, 0.78)
    if p.tag:
        tag_at = (ox + inner * 0.87, corner[1])
        paint(canvas, text_mask(canvas.size, p.tag, small * 0.8, tag_at, "right-top", tracking=0.12), ink, 0.78)
    word = p.word.upper()
    px = fit_px(word, inner * 0.72, inner * 0.066, tracking=0.14)
    paint(canvas, text_mask(canvas.size, word, px, (ox + inner / 2, oy + inner * 0.82), tracking=0.14), ink, 0.85)


def draw_tile(p: Product, size: int, *, full_bleed=False, detail="full"):
    """One icon of product `p`, `size` pixels square.

    full_bleed: an opaque square (touch icons; the platform rounds the corners), else a soft
    square tile with a shadow on a transparent ground. detail: "full" (symbol, number, name),
    "symbol" (the symbol alone, for small window icons) or "spark" (the tiniest sizes).
    """
    S = size * SS
    canvas = Image.new("RGBA", (S, S), (0, 0, 0, 0))
    if full_bleed:
        box = (0, 0, S, S)
        tile = Image.new("L", (S, S), 255)
    else:
        m = S * (0.06 if size >= 48 else 0.03)
        box = (m, m * 0.75, S - m, S - m * 1.25)
        tile = squircle((S, S), box)
        if size >= 48:
            shadow = ImageChops.offset(tile, 0, round(S * 0.018)).filter(ImageFilter.GaussianBlur(S * 0.022))
            paint(canvas, shadow, (0, 0, 0), 0.45)
    box = tuple(round(v) for v in box)
    x0, y0, x1, y1 = box
    t = x1 - x0
    # Content sits in a slightly smaller square on full-bleed icons, clear of the rounded corners.
    inner = t * (0.9 if full_bleed else 1.0)
    inner_box = (x0 + (t - inner) / 2, y0 + (t - inner) / 2, inner)

    ground = diagonal((S, S), GROUND_HIGH, GROUND_LOW) if p.dark else diagonal((S, S), p.light, p.deep)
    canvas.alpha_composite(Image.merge("RGBA", (*ground.split()[:3], tile)))
    ink = p.light if p.dark else WHITE
    if detail == "full":
        paint_motif(canvas, p, tile, box)
        paint_symbol(canvas, p, inner_box, 0.46)
        paint_labels(canvas, p, inner_box, ink)
    elif detail == "symbol":
        paint_symbol(canvas, p, inner_box, 0.58)
    else:
        mark = Image.new("L", (S, S), 0)
        ImageDraw.Draw(mark).polygon(spark_points(S / 2, (y0 + y1) / 2, t * 0.36, 0.24), fill=255)
        paint(canvas, mark, ink)

    # A hairline rim catches the light at the tile's edge.
    if not full_bleed and size >= 48:
        rim = ImageChops.subtract(tile, tile.filter(ImageFilter.MinFilter(2 * round(SS * size / 256) + 1)))
        paint(canvas, rim, WHITE, 0.16)

    return canvas.resize((size, size), Image.LANCZOS)


# ---------------------------------------------------------------- the maker's marks

def word_mark(ink, accent):
    """"Halvorine" with a spark for the tittle of its i, 400 x 81."""
    W, H = 400 * SS, 81 * SS
    canvas = Image.new("RGBA", (W, H), (0, 0, 0, 0))
    text = "Halvor\u0131ne"  # dotless i: the spark takes the dot's place
    tracking = -0.03
    px = fit_px(text, W - 8 * SS, H * 0.9, tracking)
    face = font(px)
    layer = Image.new("L", (W, H), 0)
    draw = ImageDraw.Draw(layer)
    x, spark_x = 0.0, 0.0
    for ch in text:
        if ch == "\u0131":
            spark_x = x + face.getlength(ch) / 2
        draw.text((x, 0), ch, font=face, fill=255)
        x += face.getlength(ch) + tracking * px
    # The spark sits where the dot of an i would, a little larger than the dot.
    dot_top, stem_top = face.getbbox("i")[1], face.getbbox("\u0131")[1]
    spark_y = dot_top + (stem_top - dot_top) * 0.45
    spark_r = (stem_top - dot_top) * 0.95
    bbox = layer.getbbox()
    top = min(bbox[1], spark_y - spark_r)
    dx, dy = 4 * SS - bbox[0], round((H - (bbox[3] - top)) / 2 - top)
    paint(canvas, ImageChops.offset(layer, round(dx), dy), ink)
    spark = Image.new("L", (W, H), 0)
    ImageDraw.Draw(spark).polygon(spark_points(spark_x + dx, spark_y + dy, spark_r, 0.3), fill=255)
    paint(canvas, spark, accent)
    return canvas.resize((400, 81), Image.LANCZOS)


def symbol_mark(ink, accent):
    """The H of two pillars bridged by the spark, with the name in spaced capitals: 291 x 64."""
    W, H = 291 * SS, 64 * SS
    canvas = Image.new("RGBA", (W, H), (0, 0, 0, 0))
    pillars = Image.new("L", (W, H), 0)
    d = ImageDraw.Draw(pillars)
    u = H / 64
    for x in (6 * u, 44 * u):
        d.rounded_rectangle([x, 6 * u, x + 14 * u, 58 * u], radius=7 * u, fill=255)
    paint(canvas, pillars, ink)
    spark = Image.new("L", (W, H), 0)
    ImageDraw.Draw(spark).polygon(spark_points(32 * u, 32 * u, 17 * u, 0.2), fill=255)
    paint(canvas, spark, accent)
    name = "HALVORINE"
    left = 78 * u
    px = fit_px(name, W - left - 4 * u, 26 * u, tracking=0.2)
    label = text_mask((W, H), name, px, (left, 0), "left-top", tracking=0.2)
    paint(canvas, ImageChops.offset(label, 0, round(H / 2 - sum(label.getbbox()[1::2]) / 2)), ink)
    return canvas.resize((291, 64), Image.LANCZOS)


# ---------------------------------------------------------------- output

def save(image, path):
    path.parent.mkdir(parents=True, exist_ok=True)
    image.save(path, optimize=True)


def main():
    for variant, ink, accent in (("white", WHITE, LILAC_LIGHT), ("dark", NEAR_BLACK, VIOLET)):
        save(word_mark(ink, accent), ASSETS / f"logo-word-{variant}.png")
        save(symbol_mark(ink, accent), ASSETS / f"logo-mark-{variant}.png")

    suite = load_suite()
    for p in suite:
        save(draw_tile(p, 512 if p.slug in LARGE_PRODUCT_ICONS else 256), ASSETS / "icons" / f"{p.slug}.png")
    apps = [p for p in suite if not p.dark or p.slug == PORTAL]
    for p in apps:
        if p.slug in NO_APP_ICONS:
            continue
        for size in APP_ICON_SIZES:
            if size > APP_ICON_SIZES[0] and p.slug in ONLY_SMALL_APP_ICON:
                continue
            save(draw_tile(p, size, full_bleed=True), ASSETS / "appicons" / f"{p.ident}-{size}.png")

    studio = next(p for p in suite if p.slug == STUDIO)
    frames = {}
    for size in WINDOW_ICON_SIZES:
        detail = "full" if size >= 128 else "symbol" if size >= 48 else "spark"
        frames[size] = draw_tile(studio, size, detail=detail)
        save(frames[size], WINDOW_ICONS / "hicolor" / f"{size}x{size}" / "apps" / f"{WINDOW_ICON_NAME}.png")
    save(draw_tile(studio, 512), WINDOW_ICONS / "icon.png")
    largest = frames[WINDOW_ICON_SIZES[-1]]
    largest.save(WINDOW_ICONS / "icon.ico", sizes=[(s, s) for s in WINDOW_ICON_SIZES],
                 append_images=[frames[s] for s in WINDOW_ICON_SIZES[:-1]])


if __name__ == "__main__":
    main()
