# Draws the icons the desktop shows, at the hicolor theme's usual sizes, as PNG files in icons/:
# Torvane's mark (the same drawing as its window icon, resources/torvane/make_art.py), Lumetra's
# icon 107 (pixel art from resources/lumetra/make_icons.py, every pixel repeated, never smoothed)
# and the icon of the sprite file type: a sheet with a folded corner carrying a flame.
import os
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
RESOURCES = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(RESOURCES, 'torvane'))
sys.path.insert(0, os.path.join(RESOURCES, 'lumetra'))
import make_art  # noqa: E402
import make_icons as lumetra_art  # noqa: E402

SIZES = (16, 32, 48, 64, 128, 256)   # all multiples of Lumetra's 16-pixel art
OUT = os.path.join(HERE, 'icons')


def write_png(path, w, h, rgba_rows):
    raw = b''.join(b'\x00' + bytes(row) for row in rgba_rows)

    def chunk(tag, data):
        return (struct.pack('>I', len(data)) + tag + data
                + struct.pack('>I', zlib.crc32(tag + data) & 0xffffffff))
    data = (b'\x89PNG\r\n\x1a\n'
            + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 6, 0, 0, 0))
            + chunk(b'IDAT', zlib.compress(raw, 9))
            + chunk(b'IEND', b''))
    with open(path, 'wb') as f:
        f.write(data)


def save(img, name):
    """Writes a make_art Image (alpha 0-1) as name in icons/."""
    rows = [[int(round(v)) for p in row for v in (p[0], p[1], p[2], p[3] * 255)]
            for row in img.px]
    write_png(os.path.join(OUT, name), img.w, img.h, rows)


def torvane():
    for size in SIZES:
        # The window icon's proportions, shaded from 32 pixels up.
        save(make_art.mark(size, (4 / 16, 7 / 16), 4 / 16, 2.2 / 16, size > 16),
             'torvane-%d.png' % size)


def lumetra():
    for size in SIZES:
        rows = lumetra_art.rows(lumetra_art.frame, size // 16)
        write_png(os.path.join(OUT, 'lumetra-%d.png' % size), size, size,
                  [[c for px in row for c in px] for row in rows])


# The file type's icon. A sheet of paper, 13/16 of the icon wide, with its top-right corner
# folded down; on it a flame, red outside, orange, then yellow at the heart. Everything scales
# with the size; edges are anti-aliased by make_art's sampling.

def flame(img, cx, base, height, color):
    """A teardrop standing on base: a round bottom of radius height / 3 and a pointed tip."""
    r = height / 3
    cy = base - r
    tip = base - height
    img.disc(cx, cy, r, color)
    img.polygon([(cx - r * 0.96, cy - r * 0.28), (cx + 0.08 * r, tip),
                 (cx + r * 0.96, cy - r * 0.28)], color)


def sprite_type():
    for size in SIZES:
        u = size / 16
        img = make_art.Image(size, size)
        left, right, top, bottom = 1.5 * u, 14.5 * u, 0.5 * u, 15.5 * u
        fold = 4 * u
        edge = max(u * 0.6, 0.8)
        sheet = [(left, top), (right - fold, top), (right, top + fold), (right, bottom),
                 (left, bottom)]
        img.polygon(sheet, make_art.grey(96))
        inner = [(left + edge, top + edge), (right - fold - edge * 0.4, top + edge),
                 (right - edge, top + fold + edge * 0.4), (right - edge, bottom - edge),
                 (left + edge, bottom - edge)]
        img.polygon(inner, lambda x, y: make_art.mix(make_art.WHITE, make_art.grey(222),
                                                    y / size))
        img.polygon([(right - fold, top), (right - fold, top + fold), (right, top + fold)],
                    make_art.grey(180))
        cx, base = 8 * u, 13.5 * u
        flame(img, cx, base, 9.5 * u, (200, 40, 20))
        flame(img, cx, base - 0.8 * u, 7.2 * u, (250, 130, 20))
        flame(img, cx, base - 1.4 * u, 4.4 * u, (255, 220, 60))
        save(img, 'image-x-spr-%d.png' % size)


if __name__ == '__main__':
    os.makedirs(OUT, exist_ok=True)
    torvane()
    lumetra()
    sprite_type()
