#!/usr/bin/env python3
"""Draws the program's icon and pictures (kelvane.ico, kelvane.bmp, about.bmp, install.bmp).

Run from anywhere: python3 res/make-pictures.py. Only the standard library is
used; shapes are drawn four times larger and averaged down for smooth edges.
The outputs are committed, so a build needs no Python.
"""
import os
import struct

SS = 4  # supersampling factor


class Canvas:
    def __init__(self, w, h, bg=(0, 0, 0, 0)):
        self.w, self.h = w, h
        self.W, self.H = w * SS, h * SS
        self.px = [list(bg) for _ in range(self.W * self.H)]

    def _blend(self, i, c):
        r, g, b, a = c
        d = self.px[i]
        if a >= 255:
            d[0], d[1], d[2], d[3] = r, g, b, 255
            return
        fa = a / 255.0
        out_a = fa + d[3] / 255.0 * (1 - fa)
        if out_a <= 0:
            return
        for k, v in enumerate((r, g, b)):
            d[k] = (v * fa + d[k] * (d[3] / 255.0) * (1 - fa)) / out_a
        d[3] = out_a * 255

    def fill(self, inside, box, color):
        """Paints every sample whose centre (in picture units) satisfies inside(x, y)."""
        x0, y0, x1, y1 = box
        X0 = max(0, int(x0 * SS) - 1)
        Y0 = max(0, int(y0 * SS) - 1)
        X1 = min(self.W, int(x1 * SS) + 2)
        Y1 = min(self.H, int(y1 * SS) + 2)
        for Y in range(Y0, Y1):
            y = (Y + 0.5) / SS
            for X in range(X0, X1):
                x = (X + 0.5) / SS
                if inside(x, y):
                    c = color(x, y) if callable(color) else color
                    self._blend(Y * self.W + X, c)

    def rect(self, x0, y0, x1, y1, color, r=0.0):
        def inside(x, y):
            if x < x0 or x > x1 or y < y0 or y > y1:
                return False
            if r <= 0:
                return True
            cx = min(max(x, x0 + r), x1 - r)
            cy = min(max(y, y0 + r), y1 - r)
            return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
        self.fill(inside, (x0, y0, x1, y1), color)

    def circle(self, cx, cy, rad, color):
        self.fill(lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= rad * rad,
                  (cx - rad, cy - rad, cx + rad, cy + rad), color)

    def polygon(self, pts, color):
        xs = [p[0] for p in pts]
        ys = [p[1] for p in pts]

        def inside(x, y):
            n = len(pts)
            c = False
            j = n - 1
            for i in range(n):
                xi, yi = pts[i]
                xj, yj = pts[j]
                if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                    c = not c
                j = i
            return c
        self.fill(inside, (min(xs), min(ys), max(xs), max(ys)), color)

    def line(self, xa, ya, xb, yb, width, color):
        dx, dy = xb - xa, yb - ya
        ln = (dx * dx + dy * dy) ** 0.5
        nx, ny = -dy / ln * width / 2, dx / ln * width / 2
        self.polygon([(xa + nx, ya + ny), (xb + nx, yb + ny), (xb - nx, yb - ny), (xa - nx, ya - ny)], color)
        self.circle(xa, ya, width / 2, color)
        self.circle(xb, yb, width / 2, color)

    def pixels(self):
        """Averages the samples down: rows of (r, g, b, a) from top to bottom."""
        rows = []
        n = SS * SS
        for y in range(self.h):
            row = []
            for x in range(self.w):
                r = g = b = a = 0.0
                for sy in range(SS):
                    base = (y * SS + sy) * self.W + x * SS
                    for sx in range(SS):
                        p = self.px[base + sx]
                        pa = p[3]
                        r += p[0] * pa
                        g += p[1] * pa
                        b += p[2] * pa
                        a += pa
                if a > 0:
                    row.append((int(r / a + 0.5), int(g / a + 0.5), int(b / a + 0.5), int(a / n + 0.5)))
                else:
                    row.append((0, 0, 0, 0))
            rows.append(row)
        return rows


def lerp(c1, c2, t):
    t = min(max(t, 0.0), 1.0)
    return tuple(int(a + (b - a) * t) for a, b in zip(c1, c2))


def floppy(cv, x, y, s, body=(28, 52, 120, 255), label_k=True):
    """A 3.5-inch floppy of side s with its top-left corner at x, y."""
    dark = tuple(max(0, v - 18) for v in body[:3]) + (255,)
    cv.polygon([(x, y), (x + s * 0.9, y), (x + s, y + s * 0.1), (x + s, y + s), (x, y + s)],
               lambda px, py: lerp(body, dark, (py - y) / s))
    # metal shutter with its window
    cv.rect(x + s * 0.22, y, x + s * 0.78, y + s * 0.33, (196, 200, 208, 255), r=s * 0.02)
    cv.rect(x + s * 0.56, y + s * 0.05, x + s * 0.68, y + s * 0.28, (60, 64, 72, 255))
    # paper label
    cv.rect(x + s * 0.14, y + s * 0.44, x + s * 0.86, y + s * 0.95, (250, 250, 244, 255), r=s * 0.03)
    for i in range(3):
        ly = y + s * (0.60 + 0.11 * i)
        cv.line(x + s * 0.46, ly, x + s * 0.78, ly, s * 0.018, (150, 160, 190, 255))
    if label_k:
        # a bold K on the label
        kx, ky, kh = x + s * 0.20, y + s * 0.52, s * 0.36
        w = kh * 0.16
        cv.rect(kx, ky, kx + w, ky + kh, (200, 30, 40, 255))
        cv.polygon([(kx + w, ky + kh * 0.48), (kx + kh * 0.52, ky), (kx + kh * 0.52 + w * 1.2, ky),
                    (kx + w * 1.6, ky + kh * 0.55), (kx + w, ky + kh * 0.64)], (200, 30, 40, 255))
        cv.polygon([(kx + w * 1.5, ky + kh * 0.45), (kx + kh * 0.56 + w * 1.2, ky + kh),
                    (kx + kh * 0.56, ky + kh), (kx + w, ky + kh * 0.58)], (200, 30, 40, 255))
    # write-protect hole
    cv.rect(x + s * 0.04, y + s * 0.86, x + s * 0.1, y + s * 0.94, (10, 14, 30, 255))


def document(cv, x, y, w, h):
    fold = w * 0.3
    cv.polygon([(x, y), (x + w - fold, y), (x + w, y + fold), (x + w, y + h), (x, y + h)], (255, 255, 255, 255))
    cv.polygon([(x + w - fold, y), (x + w, y + fold), (x + w - fold, y + fold)], (200, 206, 220, 255))
    for i in range(5):
        ly = y + fold + 4 + i * (h - fold - 8) / 5
        cv.line(x + w * 0.15, ly, x + w * (0.85 if i % 2 else 0.7), ly, 1.6, (120, 130, 160, 255))


def arrow_down(cv, cx, y0, y1, width, color):
    head = width * 1.1
    cv.rect(cx - width / 2, y0, cx + width / 2, y1 - head, color)
    cv.polygon([(cx - width * 1.15, y1 - head), (cx + width * 1.15, y1 - head), (cx, y1)], color)


def main_picture():
    """Fills the 144 x 153 drop panel: a file going down into a floppy."""
    cv = Canvas(144, 153)
    top, bottom = (232, 240, 252, 255), (176, 196, 230, 255)
    cv.rect(0, 0, 144, 153, lambda x, y: lerp(top, bottom, y / 153.0))
    # the bottom part sits below the instruction memo (which covers the top 89 pixels)
    document(cv, 10, 96, 30, 40)
    arrow_down(cv, 52, 100, 132, 7, (230, 120, 20, 255))
    floppy(cv, 68, 92, 56)
    return cv


# Colour of the About picture's lower band, under the maker's texts (about.cpp uses it too).
ABOUT_BAND = (244, 238, 220, 255)


def about_picture():
    """The About box's picture, 105 x 129: a fanned series of floppies above a plain
    band on which the About box writes the maker's name."""
    cv = Canvas(105, 129)
    top, bottom = (236, 228, 204, 255), (206, 190, 156, 255)
    cv.rect(0, 0, 105, 92, lambda x, y: lerp(top, bottom, y / 92.0))
    cv.rect(0, 92, 105, 129, ABOUT_BAND)
    cv.rect(0, 91, 105, 92.5, (150, 120, 80, 255))
    floppy(cv, 50, 6, 46, body=(120, 30, 40, 255), label_k=False)
    floppy(cv, 28, 20, 46, body=(30, 100, 60, 255), label_k=False)
    floppy(cv, 6, 36, 50)
    return cv


def install_picture():
    """The installer window's picture, 113 x 137: a document and its floppy above
    the same plain band as the About picture, on which the window writes the
    maker's lines (they lie from y = 96 down)."""
    cv = Canvas(113, 137)
    top, bottom = (236, 228, 204, 255), (206, 190, 156, 255)
    cv.rect(0, 0, 113, 93, lambda x, y: lerp(top, bottom, y / 93.0))
    cv.rect(0, 93, 113, 137, ABOUT_BAND)
    cv.rect(0, 92, 113, 93.5, (150, 120, 80, 255))
    document(cv, 8, 24, 28, 38)
    floppy(cv, 46, 18, 58)
    return cv


def icon_picture(size):
    cv = Canvas(size, size)
    m = size / 32.0
    floppy(cv, 2 * m, 2 * m, 28 * m)
    return cv


def write_bmp(path, rows):
    """24-bit bottom-up Windows bitmap."""
    h = len(rows)
    w = len(rows[0])
    stride = (w * 3 + 3) & ~3
    data = bytearray()
    for row in reversed(rows):
        line = bytearray()
        for r, g, b, a in row:
            line += bytes((b, g, r))
        line += b"\0" * (stride - len(line))
        data += line
    header = struct.pack("<2sIHHI", b"BM", 14 + 40 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + data)


def icon_image(rows):
    """One icon image: 32-bit BGRA bottom-up bitmap plus its AND mask."""
    h = len(rows)
    w = len(rows[0])
    xor = bytearray()
    mask = bytearray()
    mstride = ((w + 31) // 32) * 4
    for row in reversed(rows):
        bits = bytearray(mstride)
        for x, (r, g, b, a) in enumerate(row):
            xor += bytes((b, g, r, a))
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    info = struct.pack("<IiiHHIIiiII", 40, w, h * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    return info + xor + mask


def write_ico(path, images):
    out = bytearray(struct.pack("<HHH", 0, 1, len(images)))
    offset = 6 + 16 * len(images)
    blobs = []
    for rows in images:
        blob = icon_image(rows)
        w = len(rows[0])
        out += struct.pack("<BBBBHHII", w % 256, len(rows) % 256, 0, 0, 1, 32, len(blob), offset)
        offset += len(blob)
        blobs.append(blob)
    for b in blobs:
        out += b
    with open(path, "wb") as f:
        f.write(out)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    write_bmp(os.path.join(here, "kelvane.bmp"), main_picture().pixels())
    write_bmp(os.path.join(here, "about.bmp"), about_picture().pixels())
    write_bmp(os.path.join(here, "install.bmp"), install_picture().pixels())
    write_ico(os.path.join(here, "kelvane.ico"), [icon_picture(32).pixels(), icon_picture(16).pixels()])


if __name__ == "__main__":
    main()
