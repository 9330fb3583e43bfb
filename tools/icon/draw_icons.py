#!/usr/bin/env python3
"""Draws the application's icon files into icons/ (run by hand; the outputs are committed).

The mark is a rounded square in the product's night blue with a light "D" ring and an
accent dot. Every pixel is opaque: the corners outside the rounded square are near-white
(252, 252, 252), so the icon looks the same on any panel background.
"""
import math
import struct
import sys
import zlib
from pathlib import Path

CORNER = (252, 252, 252)
NIGHT = (15, 18, 38)       # #0f1226, the placeholder page's background
LIGHT = (232, 233, 240)    # #e8e9f0, its text colour
ACCENT = (255, 176, 64)


def coverage(inside, px, py, size, samples=4):
    hits = 0
    for sy in range(samples):
        for sx in range(samples):
            x = (px + (sx + 0.5) / samples) / size
            y = (py + (sy + 0.5) / samples) / size
            hits += inside(x, y)
    return hits / (samples * samples)


def in_rounded_square(x, y, margin=0.03, radius=0.22):
    lo, hi = margin, 1 - margin
    if not (lo <= x <= hi and lo <= y <= hi):
        return False
    cx = min(max(x, lo + radius), hi - radius)
    cy = min(max(y, lo + radius), hi - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def in_d_ring(x, y):
    # A "D": a vertical bar joined to a half ring.
    if 0.30 <= x <= 0.40 and 0.26 <= y <= 0.74:
        return True
    dx, dy = x - 0.40, y - 0.50
    r = math.hypot(dx, dy)
    return dx >= 0 and 0.14 <= r <= 0.24


def in_dot(x, y):
    return math.hypot(x - 0.72, y - 0.28) <= 0.07


def blend(base, top, alpha):
    return tuple(round(b + (t - b) * alpha) for b, t in zip(base, top))


def render(size):
    rows = []
    for py in range(size):
        row = bytearray()
        for px in range(size):
            colour = blend(CORNER, NIGHT, coverage(in_rounded_square, px, py, size))
            colour = blend(colour, LIGHT, coverage(in_d_ring, px, py, size))
            colour = blend(colour, ACCENT, coverage(in_dot, px, py, size))
            row += bytes(colour) + b"\xff"
        rows.append(bytes(row))
    return rows


def png(rows):
    size = len(rows)
    raw = b"".join(b"\x00" + r for r in rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def ico(images):
    # An ICO whose entries are PNG streams, as every current system reads them.
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    body = b""
    for size, data in images:
        dim = 0 if size >= 256 else size
        out += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(data), offset + len(body))
        body += data
    return out + body


def icns(entries):
    body = b"".join(kind + struct.pack(">I", len(data) + 8) + data for kind, data in entries)
    return b"icns" + struct.pack(">I", len(body) + 8) + body


def main():
    out = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parents[2] / "icons")
    out.mkdir(parents=True, exist_ok=True)
    images = {size: png(render(size)) for size in (32, 64, 128, 256)}
    (out / "32x32.png").write_bytes(images[32])
    (out / "128x128.png").write_bytes(images[128])
    (out / "128x128@2x.png").write_bytes(images[256])
    (out / "icon.ico").write_bytes(ico([(32, images[32]), (128, images[128]), (256, images[256])]))
    (out / "icon.icns").write_bytes(icns([(b"icp5", images[32]), (b"ic12", images[64]),
                                          (b"ic07", images[128]), (b"ic08", images[256])]))


if __name__ == "__main__":
    main()
