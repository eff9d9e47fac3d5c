#!/usr/bin/env python3
"""Draws the tray program's artwork and writes it beside this script.

    python3 resources/art/make_artwork.py

Only the standard library: shapes are signed-distance functions whose
coverage (0.5 - distance, clamped) gives anti-aliased edges without
supersampling. The outputs are committed; run this again after changing it.

  background.png  3000 x 1500  main window (drawn scaled by the UI scale)
  logo.png         100 x 100   logo at the window's top left
  menu_texture.png 200 x 200   tiled behind the tray menu (tiles seamlessly)
  menu_quit.png     48 x 48    "Quit" item
  menu_show.png     48 x 48    "Show" item
  trellisk.ico     256 x 256   program and tray icon, 32-bit
"""
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


class Canvas:
    def __init__(self, w, h, fill=(0, 0, 0, 0)):
        self.w, self.h = w, h
        self.px = [list(fill) * w for _ in range(h)]  # rows of RGBA floats 0..255

    def blend(self, x, y, rgba, cover):
        a = rgba[3] / 255.0 * cover
        if a <= 0:
            return
        row = self.px[y]
        i = 4 * x
        da = row[i + 3] / 255.0
        oa = a + da * (1 - a)
        for k in range(3):
            row[i + k] = (rgba[k] * a + row[i + k] * da * (1 - a)) / oa if oa > 0 else 0
        row[i + 3] = oa * 255.0

    def shape(self, sdf, bbox, rgba):
        """Fills where sdf(x, y) < 0; bbox = (x0, y0, x1, y1) in pixels."""
        x0, y0, x1, y1 = (int(math.floor(bbox[0])) - 1, int(math.floor(bbox[1])) - 1,
                          int(math.ceil(bbox[2])) + 1, int(math.ceil(bbox[3])) + 1)
        for y in range(max(y0, 0), min(y1, self.h)):
            cy = y + 0.5
            for x in range(max(x0, 0), min(x1, self.w)):
                d = sdf(x + 0.5, cy)
                if d < 0.5:
                    self.blend(x, y, rgba, min(1.0, 0.5 - d))

    def png(self, name):
        raw = bytearray()
        for row in self.px:
            raw.append(0)
            raw.extend(max(0, min(255, int(round(v)))) for v in row)
        def chunk(tag, data):
            c = struct.pack(">I", len(data)) + tag + data
            return c + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)
        data = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", self.w, self.h, 8, 6, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))
        with open(os.path.join(HERE, name), "wb") as f:
            f.write(data)

    def ico(self, name):
        """One 32-bit DIB image (bottom-up BGRA plus an all-clear AND mask)."""
        w, h = self.w, self.h
        xor = bytearray()
        for row in reversed(self.px):
            for i in range(0, 4 * w, 4):
                r, g, b, a = (max(0, min(255, int(round(v)))) for v in row[i:i + 4])
                xor += bytes((b, g, r, a))
        mask = bytes(((w + 31) // 32) * 4 * h)
        header = struct.pack("<IiiHHIIiiII", 40, w, 2 * h, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
        image = header + bytes(xor) + mask
        entry = struct.pack("<BBBBHHII", w % 256, h % 256, 0, 0, 1, 32, len(image), 6 + 16)
        with open(os.path.join(HERE, name), "wb") as f:
            f.write(struct.pack("<HHH", 0, 1, 1) + entry + image)


# ---- distance functions ------------------------------------------------------
def rounded_rect(x0, y0, x1, y1, r):
    cx, cy, hx, hy = (x0 + x1) / 2, (y0 + y1) / 2, (x1 - x0) / 2 - r, (y1 - y0) / 2 - r
    def f(x, y):
        qx, qy = abs(x - cx) - hx, abs(y - cy) - hy
        return math.hypot(max(qx, 0), max(qy, 0)) + min(max(qx, qy), 0) - r
    return f, (x0, y0, x1, y1)


def ellipse(cx, cy, rx, ry):
    def f(x, y):
        k = math.hypot((x - cx) / rx, (y - cy) / ry)
        return (k - 1) * min(rx, ry)
    return f, (cx - rx, cy - ry, cx + rx, cy + ry)


def segment(ax, ay, bx, by, width):
    def f(x, y):
        px, py, dx, dy = x - ax, y - ay, bx - ax, by - ay
        t = max(0.0, min(1.0, (px * dx + py * dy) / (dx * dx + dy * dy)))
        return math.hypot(px - dx * t, py - dy * t) - width / 2
    return f, (min(ax, bx) - width, min(ay, by) - width, max(ax, bx) + width, max(ay, by) + width)


def triangle(p0, p1, p2):
    pts = [p0, p1, p2]
    def f(x, y):
        d = min(segment(*a, *b, 0)[0](x, y) for a, b in zip(pts, pts[1:] + pts[:1]))
        # inside when on the same side of all three edges
        s = [(b[0] - a[0]) * (y - a[1]) - (b[1] - a[1]) * (x - a[0]) for a, b in zip(pts, pts[1:] + pts[:1])]
        inside = all(v >= 0 for v in s) or all(v <= 0 for v in s)
        return -d if inside else d
    xs, ys = [p[0] for p in pts], [p[1] for p in pts]
    return f, (min(xs), min(ys), max(xs), max(ys))


def ring_arc(cx, cy, r, width, gap_deg):
    """A ring open at the top by gap_deg degrees."""
    def f(x, y):
        ang = math.degrees(math.atan2(x - cx, -(y - cy)))  # 0 at the top
        if abs(ang) < gap_deg / 2:
            # distance to the nearer end of the arc
            ends = [(cx + r * math.sin(math.radians(s * gap_deg / 2)), cy - r * math.cos(math.radians(s * gap_deg / 2)))
                    for s in (-1, 1)]
            return min(math.hypot(x - ex, y - ey) for ex, ey in ends) - width / 2
        return abs(math.hypot(x - cx, y - cy) - r) - width / 2
    return f, (cx - r - width, cy - r - width, cx + r + width, cy + r + width)


def draw(c, shape, rgba):
    c.shape(shape[0], shape[1], rgba)


def double_arrow(c, cx, cy, half, head, width, rgba):
    """A horizontal arrow with heads at both ends."""
    draw(c, segment(cx - half + head * 0.8, cy, cx + half - head * 0.8, cy, width), rgba)
    draw(c, triangle((cx - half, cy), (cx - half + head, cy - head * 0.75), (cx - half + head, cy + head * 0.75)), rgba)
    draw(c, triangle((cx + half, cy), (cx + half - head, cy - head * 0.75), (cx + half - head, cy + head * 0.75)), rgba)


# ---- palette -----------------------------------------------------------------
ACCENT = (76, 125, 255, 255)
ACCENT_DARK = (46, 82, 196, 255)
WHITE = (255, 255, 255, 255)
MOUSE = (208, 214, 224, 255)
MOUSE_EDGE = (120, 130, 146, 255)
WHEEL = (60, 68, 82, 255)


def logo(side):
    """Rounded accent square with a wheel and arrows to both sides."""
    c = Canvas(side, side)
    k = side / 100.0
    draw(c, rounded_rect(2 * k, 2 * k, 98 * k, 98 * k, 22 * k), ACCENT)
    draw(c, rounded_rect(2 * k, 50 * k, 98 * k, 98 * k, 22 * k), (0, 0, 0, 40))
    draw(c, rounded_rect(40 * k, 24 * k, 60 * k, 76 * k, 10 * k), WHITE)      # the wheel
    draw(c, segment(50 * k, 34 * k, 50 * k, 66 * k, 4 * k), ACCENT_DARK)      # its tread
    draw(c, triangle((10 * k, 50 * k), (30 * k, 36 * k), (30 * k, 64 * k)), WHITE)
    draw(c, triangle((90 * k, 50 * k), (70 * k, 36 * k), (70 * k, 64 * k)), WHITE)
    return c


def background():
    w, h = 3000, 1500
    c = Canvas(w, h)
    top, bottom = (44, 52, 66), (22, 26, 33)
    for y in range(h):
        t = y / (h - 1)
        col = [top[k] + (bottom[k] - top[k]) * t for k in range(3)] + [255]
        c.px[y] = col * w
    # a faint accent line under the title bar
    draw(c, rounded_rect(30, 168, 2970, 172, 2), (76, 125, 255, 110))
    panels = [(158, 380, 1378, 1300), (1631, 380, 2851, 1300)]
    for x0, y0, x1, y1 in panels:
        draw(c, rounded_rect(x0, y0, x1, y1, 48), (255, 255, 255, 18))
        draw(c, rounded_rect(x0 + 3, y0 + 3, x1 - 3, y1 - 3, 45), (30, 36, 46, 140))
    # Thumb wheel: the mouse seen from the left, the wheel on its side.
    cx, cy = 768, 760
    draw(c, ellipse(cx, cy + 20, 250, 330), MOUSE_EDGE)
    draw(c, ellipse(cx, cy + 20, 238, 318), MOUSE)
    draw(c, segment(cx, cy - 298, cx, cy - 120, 8), MOUSE_EDGE)               # button split
    draw(c, rounded_rect(cx - 200, cy - 40, cx - 120, cy + 130, 36), WHEEL)    # thumb wheel
    for k in range(4):
        yy = cy + 5 + k * 35
        draw(c, segment(cx - 188, yy, cx - 132, yy, 8), (110, 120, 136, 255))
    double_arrow(c, cx - 160, cy + 420, 240, 70, 26, ACCENT)
    # Tilt wheel: the mouse from above, the wheel tilting to both sides.
    cx = 2241
    draw(c, ellipse(cx, cy + 20, 250, 330), MOUSE_EDGE)
    draw(c, ellipse(cx, cy + 20, 238, 318), MOUSE)
    draw(c, segment(cx, cy - 298, cx, cy - 40, 8), MOUSE_EDGE)
    draw(c, rounded_rect(cx - 34, cy - 200, cx + 34, cy - 40, 30), WHEEL)
    draw(c, triangle((cx - 90, cy - 120), (cx - 50, cy - 160), (cx - 50, cy - 80)), ACCENT)
    draw(c, triangle((cx + 90, cy - 120), (cx + 50, cy - 160), (cx + 50, cy - 80)), ACCENT)
    double_arrow(c, cx, cy + 420, 240, 70, 26, ACCENT)
    return c


def menu_texture():
    """Dark grey with fine diagonal lines; 200 is a whole number of periods."""
    w = h = 200
    c = Canvas(w, h)
    for y in range(h):
        row = []
        for x in range(w):
            v = 88 + (6 if (x + y) % 10 < 2 else 0)
            row += [v, v, v, 255]
        c.px[y] = row
    return c


def menu_quit():
    c = Canvas(48, 48)
    draw(c, ring_arc(24, 25, 14, 5, 70), (255, 140, 130, 255))
    draw(c, segment(24, 6, 24, 22, 5), (255, 140, 130, 255))
    return c


def menu_show():
    c = Canvas(48, 48)
    draw(c, rounded_rect(5, 9, 43, 39, 5), WHITE)
    draw(c, rounded_rect(9, 17, 39, 35, 2), (76, 125, 255, 255))
    draw(c, rounded_rect(31, 11.5, 35, 14.5, 1.5), ACCENT_DARK)
    return c


if __name__ == "__main__":
    logo(100).png("logo.png")
    menu_texture().png("menu_texture.png")
    menu_quit().png("menu_quit.png")
    menu_show().png("menu_show.png")
    logo(256).ico("trellisk.ico")
    background().png("background.png")
