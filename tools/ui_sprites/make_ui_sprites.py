#!/usr/bin/env python3
"""Draws the main screen's and the result windows' sprites into assets/Resources/Atlas/UI.

Plain shapes from signed distances, 4x4 supersampled, written as RGBA PNGs with the standard
library only, so the art can be remade anywhere:  python3 tools/ui_sprites/make_ui_sprites.py
"""
import json
import math
import os
import struct
import zlib

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets", "Resources", "Atlas", "UI")
SS = 4  # samples per pixel along each axis


def write_png(path, w, h, pixels):
    raw = bytearray()
    for y in range(h):
        raw.append(0)
        for x in range(w):
            raw.extend(pixels[y * w + x])
    def chunk(tag, data):
        c = struct.pack(">I", len(data)) + tag + data
        return c + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


# ---- shapes: each is (distance function in pixel units, colour); negative distance is inside ----

def circle(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) - r


def ring(cx, cy, r, width):
    return lambda x, y: abs(math.hypot(x - cx, y - cy) - r) - width / 2


def rounded_rect(cx, cy, hw, hh, r):
    def d(x, y):
        qx, qy = abs(x - cx) - hw + r, abs(y - cy) - hh + r
        return math.hypot(max(qx, 0), max(qy, 0)) + min(max(qx, qy), 0) - r
    return d


def polygon(points):
    def d(x, y):
        inside = False
        best = float("inf")
        n = len(points)
        for i in range(n):
            ax, ay = points[i]
            bx, by = points[(i + 1) % n]
            if (ay > y) != (by > y) and x < (bx - ax) * (y - ay) / (by - ay) + ax:
                inside = not inside
            ex, ey = bx - ax, by - ay
            t = max(0.0, min(1.0, ((x - ax) * ex + (y - ay) * ey) / (ex * ex + ey * ey)))
            best = min(best, math.hypot(x - ax - t * ex, y - ay - t * ey))
        return -best if inside else best
    return d


def arc(cx, cy, r, width, start_deg, end_deg):
    """A thick arc, angles counter-clockwise from +x (image y grows downwards)."""
    def d(x, y):
        ang = math.degrees(math.atan2(cy - y, x - cx)) % 360
        s, e = start_deg % 360, end_deg % 360
        within = (s <= ang <= e) if s <= e else (ang >= s or ang <= e)
        if within:
            return abs(math.hypot(x - cx, y - cy) - r) - width / 2
        best = float("inf")
        for a in (s, e):
            px, py = cx + r * math.cos(math.radians(a)), cy - r * math.sin(math.radians(a))
            best = min(best, math.hypot(x - px, y - py) - width / 2)
        return best
    return d


def union(*fs):
    return lambda x, y: min(f(x, y) for f in fs)


def grown(f, by):
    return lambda x, y: f(x, y) - by


def arrow_head(tipx, tipy, deg, size):
    """A triangle pointing along `deg` (counter-clockwise from +x) with its tip at (tipx, tipy)."""
    a = math.radians(deg)
    dx, dy = math.cos(a), -math.sin(a)
    nx, ny = -dy, dx
    bx, by = tipx - dx * size, tipy - dy * size
    return polygon([(tipx, tipy), (bx + nx * size * 0.75, by + ny * size * 0.75), (bx - nx * size * 0.75, by - ny * size * 0.75)])


def render(w, h, layers):
    """layers: list of (distance function, (r, g, b, a)) painted in order."""
    px = []
    step = 1.0 / SS
    for y in range(h):
        for x in range(w):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SS):
                for sx in range(SS):
                    fx, fy = x + (sx + 0.5) * step, y + (sy + 0.5) * step
                    col = [0.0, 0.0, 0.0, 0.0]
                    for f, c in layers:
                        if f(fx, fy) <= 0:
                            a = c[3] / 255.0
                            for i in range(3):
                                col[i] = c[i] / 255.0 * a + col[i] * (1 - a)
                            col[3] = a + col[3] * (1 - a)
                    for i in range(4):
                        acc[i] += col[i]
            n = SS * SS
            a = acc[3] / n
            if a <= 0:
                px.append((0, 0, 0, 0))
            else:
                px.append(tuple(int(round(min(1, acc[i] / n / a) * 255)) for i in range(3)) + (int(round(a * 255)),))
    return px


def save(name, w, h, layers, border=None):
    write_png(os.path.join(ROOT, name + ".png"), w, h, render(w, h, layers))
    if border:
        with open(os.path.join(ROOT, name + ".sprite.json"), "w") as f:
            json.dump({"border": border}, f)
            f.write("\n")


DARK = (38, 44, 66, 255)
WHITE = (255, 255, 255, 255)


def round_button(name, fill, icon):
    s = 192
    c = s / 2
    save(name, s, s, [(circle(c, c, 90), DARK), (circle(c, c, 82), fill), (circle(c, c - 6, 70), tuple(min(255, v + 28) for v in fill[:3]) + (255,))] + [(f, WHITE) for f in icon(c)])


def rotate_icon(c):
    # The item turns a character to face the other way: a U-turn (up the left, over, down the
    # right), nothing like the restart button's closed circle.
    stem = rounded_rect(c - 26, c + 14, 8, 34, 6)
    bend = arc(c, c - 12, 26, 16, 0, 180)
    down = rounded_rect(c + 26, c + 2, 8, 16, 6)
    return [stem, bend, down, arrow_head(c + 26, c + 50, 270, 30)]


def restart_icon(c):
    return [arc(c, c, 42, 15, 120, 420), arrow_head(c + 42 * math.cos(math.radians(120)) - 18, c - 42 * math.sin(math.radians(120)) - 2, 200, 28)]


def hammer_icon(c):
    head = polygon([(c - 52, c - 46), (c + 30, c - 46), (c + 36, c - 40), (c + 36, c - 6), (c + 30, c), (c - 52, c), (c - 58, c - 8), (c - 58, c - 38)])
    handle = rounded_rect(c, c + 28, 10, 48, 8)
    return [head, handle]


def hint_icon(c):
    bulb = circle(c, c - 14, 34)
    neck = rounded_rect(c, c + 28, 18, 10, 4)
    base = rounded_rect(c, c + 46, 12, 6, 4)
    return [bulb, neck, base]


def undo_icon(c):
    return [arc(c + 6, c + 6, 36, 15, 270, 450), rounded_rect(c - 10, c - 30, 18, 7.5, 4),
            arrow_head(c - 46, c - 30, 180, 26)]


def levels_icon(c):
    return [rounded_rect(c + dx * 34, c + dy * 34, 14, 14, 4) for dx in (-1, 0, 1) for dy in (-1, 0, 1)]


def gear_icon(c):
    """Eight square teeth round a wheel; the hole is painted in the button's colour after it."""
    pts = []
    for i in range(8):
        base = i * 45
        for deg, r in ((base - 13, 40), (base - 9, 54), (base + 9, 54), (base + 13, 40)):
            a = math.radians(deg)
            pts.append((c + r * math.cos(a), c - r * math.sin(a)))
    return [polygon(pts)]


def gear_button():
    fill = (120, 128, 160, 255)
    s = 192
    c = s / 2
    light = tuple(min(255, v + 28) for v in fill[:3]) + (255,)
    save("btn_settings", s, s, [(circle(c, c, 90), DARK), (circle(c, c, 82), fill), (circle(c, c - 6, 70), light)]
         + [(f, WHITE) for f in gear_icon(c)] + [(circle(c, c, 17), light)])


def bar(cx, cy, length, width, deg):
    """A rounded bar through (cx, cy) along `deg`."""
    a = math.radians(deg)
    dx, dy = math.cos(a) * length / 2, -math.sin(a) * length / 2
    def d(x, y):
        ex, ey = 2 * dx, 2 * dy
        t = max(0.0, min(1.0, ((x - cx + dx) * ex + (y - cy + dy) * ey) / (ex * ex + ey * ey)))
        return math.hypot(x - cx + dx - t * ex, y - cy + dy - t * ey) - width / 2
    return d


def rule_icons():
    """The small pictures of the rule captions, 96 pixels square, one per rule."""
    c = 48
    disc = lambda fill: [(circle(c, c, 45), DARK), (circle(c, c, 40), fill)]
    hexagon = polygon([(c + 44 * math.cos(math.radians(a)), c - 44 * math.sin(math.radians(a))) for a in range(0, 360, 60)])
    inner = polygon([(c + 38 * math.cos(math.radians(a)), c - 38 * math.sin(math.radians(a))) for a in range(0, 360, 60)])
    save("rule_Stop", 96, 96, [(hexagon, DARK), (inner, (226, 56, 52, 255)), (ring(c, c, 22, 7), WHITE),
                               (rounded_rect(c, c, 14, 5, 2), WHITE)])
    save("rule_Yellow", 96, 96, disc((250, 210, 46, 255)) + [(arc(c, c + 2, 22, 9, -60, 200), DARK),
                                                            (arrow_head(c + 22 * math.cos(math.radians(-60)) - 2, c + 2 + 22 * math.sin(math.radians(60)) + 6, 210, 16), DARK)])
    save("rule_Blue", 96, 96, disc((56, 122, 235, 255)) + [(bar(c, c, 52, 8, a), WHITE) for a in (90, 30, 150)])
    crown = polygon([(c - 26, c + 18), (c - 26, c - 16), (c - 13, c - 2), (c, c - 22), (c + 13, c - 2), (c + 26, c - 16), (c + 26, c + 18)])
    save("rule_Red", 96, 96, disc((230, 56, 52, 255)) + [(grown(crown, 3), DARK), (crown, (255, 200, 40, 255))])


def main():
    os.makedirs(ROOT, exist_ok=True)
    rule_icons()
    if "--rules-only" in os.sys.argv:
        return
    round_button("btn_rotate", (62, 150, 235, 255), rotate_icon)
    round_button("btn_hammer", (240, 140, 40, 255), hammer_icon)
    round_button("btn_restart", (110, 190, 90, 255), restart_icon)
    round_button("btn_hint", (250, 196, 40, 255), hint_icon)
    round_button("btn_undo", (150, 110, 220, 255), undo_icon)
    round_button("btn_levels", (70, 170, 200, 255), levels_icon)
    gear_button()

    # Count badge and the "watch an ad" badge that replaces the count at zero.
    save("badge", 96, 96, [(circle(48, 48, 44), WHITE), (circle(48, 48, 38), (226, 62, 70, 255))])
    save("ads", 96, 96, [(rounded_rect(48, 48, 44, 34, 14), WHITE), (rounded_rect(48, 48, 38, 28, 10), (56, 180, 96, 255)),
                         (polygon([(38, 30), (38, 66), (66, 48)]), WHITE)])
    # Selection mark around an item button.
    save("select_ring", 240, 240, [(ring(120, 120, 108, 14), (255, 214, 60, 255))])

    # The tutorial pointer: a hand-sized arrow whose tip (bottom centre) sits on the target.
    arrow = polygon([(80, 156), (24, 92), (56, 92), (56, 8), (104, 8), (104, 92), (136, 92)])
    save("pointer", 160, 160, [(grown(arrow, 6), DARK), (arrow, (255, 236, 120, 255))])

    # Dialog pieces, drawn sliced.
    save("panel", 96, 96, [(rounded_rect(48, 48, 47, 47, 36), (255, 255, 255, 255))], border=[40, 40, 40, 40])
    for name, fill in (("btn_green", (86, 190, 96, 255)), ("btn_blue", (66, 140, 230, 255)), ("btn_gray", (150, 156, 170, 255))):
        save(name, 96, 96, [(rounded_rect(48, 48, 47, 47, 30), DARK), (rounded_rect(48, 46, 43, 43, 26), fill)],
             border=[36, 36, 36, 36])

    # Victory star.
    pts = []
    for i in range(10):
        r = 100 if i % 2 == 0 else 44
        a = math.radians(90 + i * 36)
        pts.append((112 + r * math.cos(a), 118 - r * math.sin(a)))
    star = polygon(pts)
    save("star", 224, 224, [(grown(star, 6), DARK), (star, (255, 208, 50, 255))])


if __name__ == "__main__":
    main()
