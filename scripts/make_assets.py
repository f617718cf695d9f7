#!/usr/bin/python3
"""Generate the client's picture and animation assets under assets/, and the program's icon in
the sizes a desktop's icon theme holds under packaging/icons/.

Everything is drawn procedurally so the outputs can be rebuilt at will:
    /usr/bin/python3 scripts/make_assets.py
Needs Python 3 and Pillow (Debian: python3-pil).
"""

import json
import math
from pathlib import Path

from PIL import Image, ImageDraw

ROOT = Path(__file__).resolve().parent.parent
ASSETS = ROOT / "assets"
ICONS = ROOT / "packaging" / "icons" / "hicolor"

# The sizes desktops look for in the hicolor theme.
ICON_SIZES = (16, 24, 32, 48, 64, 128, 256, 512)

YELLOW = (0xFB, 0xD0, 0x33)
DARK = (0x2D, 0x2D, 0x2D)

# Shapes are drawn this many times larger and scaled down, which gives
# antialiased edges without needing an antialiasing rasteriser.
SUPERSAMPLE = 4


def canvas(width, height, background=(0, 0, 0, 0)):
    image = Image.new("RGBA", (width * SUPERSAMPLE, height * SUPERSAMPLE), background)
    return image, ImageDraw.Draw(image)


def finish(image, width, height, path):
    path.parent.mkdir(parents=True, exist_ok=True)
    image.resize((width, height), Image.LANCZOS).save(path, optimize=True)


def scaled(points):
    return [(x * SUPERSAMPLE, y * SUPERSAMPLE) for x, y in points]


def circle(draw, cx, cy, r, fill):
    s = SUPERSAMPLE
    draw.ellipse([(cx - r) * s, (cy - r) * s, (cx + r) * s, (cy + r) * s], fill=fill)


def star_points(cx, cy, outer, rotation_deg=-90.0):
    inner = outer * 0.382
    points = []
    for k in range(10):
        r = outer if k % 2 == 0 else inner
        a = math.radians(rotation_deg + k * 36)
        points.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return points


def rotated(points, cx, cy, angle_deg):
    a = math.radians(angle_deg)
    ca, sa = math.cos(a), math.sin(a)
    return [(cx + x * ca - y * sa, cy + x * sa + y * ca) for x, y in points]


# ---------------------------------------------------------------- logo


def draw_logo(size):
    """Yellow disc with a bold, rounded dark "N"."""
    image, draw = canvas(size, size)
    u = size / 256.0  # design units are for a 256 px square
    circle(draw, 128 * u, 128 * u, 124 * u, YELLOW + (255,))

    bar_w = 36 * u
    top, bottom = 64 * u, 192 * u
    left_x, right_x = 68 * u, 188 * u - bar_w
    s = SUPERSAMPLE
    for x in (left_x, right_x):
        draw.rounded_rectangle(
            [x * s, top * s, (x + bar_w) * s, bottom * s], radius=int(bar_w * s / 2), fill=DARK + (255,)
        )
    # The diagonal runs between the centres of the two round caps, so its
    # square ends stay hidden inside them.
    half = bar_w / 2
    draw.line(
        scaled([(left_x + half, top + half), (right_x + half, bottom - half)]),
        fill=DARK + (255,),
        width=round(bar_w * s),
    )
    return image


def make_logo():
    finish(draw_logo(256), 256, 256, ASSETS / "tovik.png")
    # The small icon is drawn afresh rather than shrunk from 256 px so its
    # strokes keep their weight.
    finish(draw_logo(64), 64, 64, ASSETS / "app-icon.png")


def make_icons():
    # Each size drawn afresh, like the small icon above; the tray shows the same picture.
    for size in ICON_SIZES:
        finish(draw_logo(size), size, size, ICONS / f"{size}x{size}" / "apps" / "nimbrel.png")


# ---------------------------------------------------------------- world map

MAP_W, MAP_H = 1200, 660

# Rough continents as ellipses: (lon, lat, lon radius, lat radius, tilt).
LAND = [
    # North America
    (-100, 52, 30, 13, 0), (-96, 40, 22, 9, 0), (-152, 64, 14, 6, 0),
    (-72, 58, 12, 9, 0), (-112, 70, 22, 6, 0), (-80, 72, 10, 5, 0),
    (-42, 72, 13, 8, 0), (-104, 26, 10, 8, -35), (-89, 15, 7, 3.5, -35),
    (-135, 60, 12, 5, 0),
    (-81.5, 28, 2.2, 4, 0), (-122, 46, 6, 10, 0), (-64, 47, 4, 3, 0),
    # South America
    (-60, -8, 18, 13, 0), (-64, -28, 10, 14, 0), (-70, -44, 5, 9, 0),
    (-70, 5, 9, 6, 0), (-42, -9, 7, 7, 0),
    # Europe
    (14, 50, 15, 7, 0), (-4, 40, 5.5, 4, 0), (12, 43, 2.5, 5, 35),
    (16, 63, 7, 7, 30), (-2, 54, 3, 4.5, 0), (42, 57, 18, 10, 0),
    (23, 41, 5, 3, 0), (27, 68, 8, 3, 0),
    # Africa
    (15, 19, 28, 11, 0), (22, 2, 17, 12, 0), (25, -17, 12, 12, 0),
    (45, 8, 7, 4, 0), (47, -19, 2, 6, 0), (2, 9, 8, 4, 0),
    # Asia
    (95, 62, 50, 11, 0), (85, 46, 40, 11, 0), (106, 32, 18, 12, 0),
    (78, 20, 9, 9, 0), (80, 28, 12, 5, 0), (46, 25, 10, 8, 0), (52, 32, 9, 5, 0),
    (34, 39, 6, 3, 0),
    (101, 15, 6, 7, 0), (102, 4, 2, 5, -30), (137, 37, 4.5, 9, 35),
    (127, 37, 1.8, 3, 0), (162, 62, 14, 7, 0), (135, 50, 8, 7, 0),
    (121, 13, 1.8, 5, 0), (121, 23.5, 1.2, 1.8, 0), (143, 45, 2, 3, 0),
    # South-east Asia and Oceania
    (102, -1, 7, 2.5, -45), (114, 0, 5, 4, 0), (111, -7.5, 8, 1.6, 0),
    (121, -2, 2, 3, 0), (139, -5, 9, 3, 0),
    (134, -25, 17, 10, 0), (145, -17, 4, 6, 0), (146, -42, 2, 1.7, 0),
    (174, -40, 2, 5, 30),
]

# Seas that would otherwise be swallowed by the land ellipses.
SEA = [
    (-85, 59, 6, 5, 0),      # Hudson Bay
    (-90, 25, 6, 3.5, 0),    # Gulf of Mexico
    (18, 36, 14, 3, 0),      # Mediterranean
    (50, 43, 3, 4, 0),       # Caspian
    (36, 20, 1.8, 6, -20),   # Red Sea
    (90, 14, 5, 5, 0),       # Bay of Bengal
    (62, 15, 7, 6, 0),       # Arabian Sea
    (20, 58, 3, 4, 0),       # Baltic
]

LAT_TOP, LAT_BOTTOM = 82.0, -58.0


def miller_y(lat):
    phi = math.radians(lat)
    return 1.25 * math.log(math.tan(math.pi / 4 + 0.4 * phi))


def lon_lat_of_pixel(x, y):
    lon = x / MAP_W * 360.0 - 180.0
    y_top, y_bottom = miller_y(LAT_TOP), miller_y(LAT_BOTTOM)
    my = y_top - (y / MAP_H) * (y_top - y_bottom)
    lat = math.degrees(2.5 * math.atan(math.exp(my / 1.25)) - 0.625 * math.pi)
    return lon, lat


def inside_any(lon, lat, ellipses):
    for cx, cy, rx, ry, tilt in ellipses:
        a = math.radians(tilt)
        dx, dy = lon - cx, lat - cy
        u = dx * math.cos(a) + dy * math.sin(a)
        v = -dx * math.sin(a) + dy * math.cos(a)
        if (u / rx) ** 2 + (v / ry) ** 2 <= 1.0:
            return True
    return False


def make_map():
    image, draw = canvas(MAP_W, MAP_H)
    step, radius = 12, 3.6
    for y in range(step // 2, MAP_H, step):
        for x in range(step // 2, MAP_W, step):
            lon, lat = lon_lat_of_pixel(x, y)
            if inside_any(lon, lat, LAND) and not inside_any(lon, lat, SEA):
                circle(draw, x, y, radius, (240, 240, 240, 255))
    finish(image, MAP_W, MAP_H, ASSETS / "map.png")


# ---------------------------------------------------------------- flags

FLAG_W, FLAG_H = 140, 94


def flag_japan():
    image, draw = canvas(FLAG_W, FLAG_H, (255, 255, 255, 255))
    circle(draw, FLAG_W / 2, FLAG_H / 2, FLAG_H * 0.3, (0xBC, 0x00, 0x2D, 255))
    return image


def flag_hong_kong():
    red = (0xDE, 0x29, 0x10, 255)
    white = (255, 255, 255, 255)
    image, draw = canvas(FLAG_W, FLAG_H, red)
    cx, cy = FLAG_W / 2, FLAG_H / 2
    # Five petals in a pinwheel: a round head off to one side of the spoke,
    # tapering to a point at the centre.
    head_x, head_y, head_r = 4.0, -17.5, 8.8
    petal = [(-1.5, -1.0)]
    for k in range(25):
        a = math.radians(160 + k * 220 / 24)  # over the far side of the head
        petal.append((head_x + head_r * math.cos(a), head_y + head_r * math.sin(a)))
    petal.append((1.5, -1.0))
    for k in range(5):
        angle = k * 72
        draw.polygon(scaled(rotated(petal, cx, cy, angle)), fill=white)
        stamen = rotated([(0.5, -3), (2.0, -10), (3.5, -16)], cx, cy, angle)
        draw.line(scaled(stamen), fill=red, width=SUPERSAMPLE, joint="curve")
        draw.polygon(scaled(star_points(*stamen[-1], 2.4)), fill=red)
    return image


def flag_singapore():
    image, draw = canvas(FLAG_W, FLAG_H, (255, 255, 255, 255))
    red = (0xEF, 0x33, 0x40, 255)
    draw.rectangle([0, 0, FLAG_W * SUPERSAMPLE, FLAG_H / 2 * SUPERSAMPLE], fill=red)
    circle(draw, 32, 23.5, 15.5, (255, 255, 255, 255))
    circle(draw, 38.5, 23.5, 15.5, red)
    for k in range(5):
        a = math.radians(-90 + k * 72)
        draw.polygon(
            scaled(star_points(44 + 8 * math.cos(a), 23.5 + 8 * math.sin(a), 3.3)),
            fill=(255, 255, 255, 255),
        )
    return image


def flag_usa():
    image, draw = canvas(FLAG_W, FLAG_H, (255, 255, 255, 255))
    stripe = FLAG_H / 13
    for k in range(0, 13, 2):
        draw.rectangle(
            [0, k * stripe * SUPERSAMPLE, FLAG_W * SUPERSAMPLE, (k + 1) * stripe * SUPERSAMPLE],
            fill=(0xB2, 0x22, 0x34, 255),
        )
    canton_w, canton_h = FLAG_W * 0.4, stripe * 7
    draw.rectangle([0, 0, canton_w * SUPERSAMPLE, canton_h * SUPERSAMPLE], fill=(0x3C, 0x3B, 0x6E, 255))
    dx, dy = canton_w / 12, canton_h / 10
    for row in range(9):
        for col in range(6 if row % 2 == 0 else 5):
            x = dx * (1 + 2 * col + (row % 2))
            y = dy * (1 + row)
            draw.polygon(scaled(star_points(x, y, 2.1)), fill=(255, 255, 255, 255))
    return image


def trigram(draw, cx, cy, angle, broken):
    """Three bars perpendicular to `angle`; broken[i] splits bar i in two."""
    h = FLAG_H
    length, thick, gap = h / 4, h / 24, h / 48
    for i, split in enumerate(broken):
        offset = (i - 1) * (thick + gap)
        pieces = [(-length / 2, -gap / 2), (gap / 2, length / 2)] if split else [(-length / 2, length / 2)]
        for a, b in pieces:
            rect = [(offset - thick / 2, a), (offset + thick / 2, a), (offset + thick / 2, b), (offset - thick / 2, b)]
            draw.polygon(scaled(rotated(rect, cx, cy, angle)), fill=(0, 0, 0, 255))


def flag_korea():
    image, draw = canvas(FLAG_W, FLAG_H, (255, 255, 255, 255))
    red, blue = (0xCD, 0x2E, 0x3A, 255), (0x00, 0x47, 0xA0, 255)
    cx, cy, r = FLAG_W / 2, FLAG_H / 2, FLAG_H / 4
    diag = math.degrees(math.atan2(FLAG_H, FLAG_W))
    s = SUPERSAMPLE
    box = [(cx - r) * s, (cy - r) * s, (cx + r) * s, (cy + r) * s]
    # Red above the diagonal, blue below, then the two swirl heads.
    draw.pieslice(box, diag + 180, diag + 360, fill=red)
    draw.pieslice(box, diag, diag + 180, fill=blue)
    ux, uy = math.cos(math.radians(diag)), math.sin(math.radians(diag))
    circle(draw, cx - ux * r / 2, cy - uy * r / 2, r / 2, red)
    circle(draw, cx + ux * r / 2, cy + uy * r / 2, r / 2, blue)

    dist = FLAG_H * (0.25 + 1 / 16 + (3 / 24 + 2 / 48) / 2)
    corners = [
        (-1, -1, (False, False, False)),  # heaven, top left
        (1, 1, (True, True, True)),       # earth, bottom right
        (1, -1, (True, False, True)),     # water, top right
        (-1, 1, (False, True, False)),    # fire, bottom left
    ]
    for sx, sy, broken in corners:
        angle = math.degrees(math.atan2(sy * FLAG_H, sx * FLAG_W))
        tx = cx + dist * math.cos(math.radians(angle))
        ty = cy + dist * math.sin(math.radians(angle))
        trigram(draw, tx, ty, angle, broken)
    return image


def flag_placeholder():
    image, draw = canvas(FLAG_W, FLAG_H)
    s = SUPERSAMPLE
    draw.rounded_rectangle([0, 0, FLAG_W * s - 1, FLAG_H * s - 1], radius=8 * s, fill=(0xC4, 0xC4, 0xC4, 255))
    # A small pennant on a pole, so the blank reads as "flag".
    light = (0xEE, 0xEE, 0xEE, 255)
    draw.rounded_rectangle([56 * s, 24 * s, 60 * s, 72 * s], radius=2 * s, fill=light)
    pennant = [(60, 26), (70, 23), (80, 28), (88, 26), (88, 46), (80, 48), (70, 43), (60, 46)]
    draw.polygon(scaled(pennant), fill=light)
    return image


def make_flags():
    flags = {
        "香港": flag_hong_kong,
        "日本": flag_japan,
        "新加坡": flag_singapore,
        "美国": flag_usa,
        "韩国": flag_korea,
        "placeholder": flag_placeholder,
    }
    for name, draw_flag in flags.items():
        finish(draw_flag(), FLAG_W, FLAG_H, ASSETS / "flags" / f"{name}.png")


# ---------------------------------------------------------------- Lottie

FPS, FRAMES, SIZE = 60, 120, 400
EASE_OUT = {"x": [0.333], "y": [0]}
EASE_IN = {"x": [0.667], "y": [1]}


def rgba(rgb):
    return [round(c / 255, 4) for c in rgb] + [1]


def static(value):
    return {"a": 0, "k": value}


def animated(keys):
    """keys: [(frame, value), ...]; the last entry only marks the end time.

    Every segment carries both "s" and "e" and an ease-in-out curve, which
    all common players accept.
    """
    frames = []
    for (t, v), (_, nxt) in zip(keys, keys[1:]):
        frames.append({"t": t, "s": list(v), "e": list(nxt), "o": EASE_OUT, "i": EASE_IN})
    frames.append({"t": keys[-1][0]})
    return {"a": 1, "k": frames}


def transform(p=(0, 0), a=(0, 0), s=(100, 100), r=0, o=100):
    def prop(v):
        return v if isinstance(v, dict) else static(list(v) if isinstance(v, tuple) else v)

    return {"o": prop(o), "r": prop(r), "p": prop(p), "a": prop(a), "s": prop(s)}


def group(name, items):
    tr = {"ty": "tr", "p": static([0, 0]), "a": static([0, 0]), "s": static([100, 100]),
          "r": static(0), "o": static(100), "sk": static(0), "sa": static(0)}
    return {"ty": "gr", "nm": name, "it": items + [tr]}


def ellipse(cx, cy, w, h):
    return {"ty": "el", "d": 1, "p": static([cx, cy]), "s": static([w, h])}


def rect(cx, cy, w, h, radius):
    return {"ty": "rc", "d": 1, "p": static([cx, cy]), "s": static([w, h]), "r": static(radius)}


def fill(rgb, opacity=100):
    return {"ty": "fl", "c": static(rgba(rgb)), "o": static(opacity), "r": 1}


def stroke(rgb, width):
    return {"ty": "st", "c": static(rgba(rgb)), "o": static(100), "w": static(width), "lc": 2, "lj": 2}


def layer(index, name, ks, shapes, parent=None):
    out = {"ddd": 0, "ind": index, "ty": 4, "nm": name, "sr": 1, "ks": ks, "ao": 0,
           "shapes": shapes, "ip": 0, "op": FRAMES, "st": 0, "bm": 0}
    if parent is not None:
        out["parent"] = parent
    return out


def animation(name, layers):
    return {"v": "5.5.2", "fr": FPS, "ip": 0, "op": FRAMES, "w": SIZE, "h": SIZE,
            "nm": name, "ddd": 0, "assets": [], "layers": layers}


def loading_animation():
    """Three yellow dots hopping in a wave over dark shadows, twice per loop."""
    period, hop, rise = 60, 20, 46
    dots, shadows = [], []
    for k, x in enumerate((140, 200, 260)):
        start = k * 10
        y_keys, s_keys = [(0, (x, 200, 0))], [(0, (100, 100, 100))]
        for cycle in range(FRAMES // period):
            t0 = cycle * period + start
            for t, lifted in ((t0, False), (t0 + hop, True), (t0 + 2 * hop, False)):
                if t == 0:
                    continue
                y_keys.append((t, (x, 200 - rise if lifted else 200, 0)))
                s_keys.append((t, (55, 55, 100) if lifted else (100, 100, 100)))
        if y_keys[-1][0] != FRAMES:
            y_keys.append((FRAMES, (x, 200, 0)))
            s_keys.append((FRAMES, (100, 100, 100)))
        dots.append(layer(0, f"dot {k + 1}", transform(p=animated(y_keys)),
                          [group("dot", [ellipse(0, 0, 44, 44), fill(YELLOW)])]))
        shadows.append(layer(0, f"shadow {k + 1}", transform(p=(x, 236), s=animated(s_keys)),
                             [group("shadow", [ellipse(0, 0, 36, 10), fill(DARK, 35)])]))
    layers = dots + shadows
    for i, item in enumerate(layers, start=1):
        item["ind"] = i
    return animation("loading", layers)


def question_animation():
    """A grey cloud with a red question mark that swings, then a short shake."""
    grey, red = (0xB8, 0xB8, 0xB8), (0xE5, 0x48, 0x4D)
    shake = [(0, (200, 215)), (70, (200, 215)), (76, (192, 215)), (82, (208, 215)),
             (88, (194, 215)), (94, (205, 215)), (100, (200, 215)), (FRAMES, (200, 215))]
    cloud = layer(2, "cloud", transform(p=animated(shake)), [
        group("puffs", [ellipse(-68, 18, 104, 84), ellipse(-8, -18, 132, 132),
                        ellipse(66, 10, 112, 96), rect(0, 38, 236, 64, 32), fill(grey)]),
    ])
    hook = {"ty": "sh", "ks": static({
        "c": False,
        "v": [[-30, -22], [0, -52], [30, -22], [0, 10], [0, 22]],
        "i": [[0, 0], [-17, 0], [0, -17], [0, -16], [0, 0]],
        "o": [[0, -17], [17, 0], [0, 17], [0, 0], [0, 0]],
    })}
    swing = [(0, [-9]), (60, [9]), (FRAMES, [-9])]
    mark = layer(1, "question mark", transform(p=(0, 4), r=animated(swing)), [
        group("hook", [hook, stroke(red, 18)]),
        group("dot", [ellipse(0, 46, 22, 22), fill(red)]),
    ], parent=2)
    shadow = layer(3, "shadow", transform(p=(200, 312)), [
        group("shadow", [ellipse(0, 0, 200, 16), fill((0x6E, 0x6E, 0x6E), 30)]),
    ])
    return animation("question", [mark, cloud, shadow])


def write_json(data, path):
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(json.dumps(data, separators=(",", ":")) + "\n", encoding="utf-8")


def make_animations():
    write_json(loading_animation(), ASSETS / "load" / "loading_1.json")
    write_json(question_animation(), ASSETS / "load" / "ques.json")


def main():
    make_logo()
    make_icons()
    make_map()
    make_flags()
    make_animations()


if __name__ == "__main__":
    main()
