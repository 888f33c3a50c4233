# Draws the icons the desktop shows, at the hicolor theme's usual sizes, as PNG files in icons/:
# Torvane's mark (the same drawing as its window icon, resources/torvane/make_art.py), Lumetra's
# icon 107 (pixel art from resources/lumetra/make_icons.py, every pixel repeated, never smoothed)
# and the icon of the sprite file type: a sheet with a folded corner carrying a flame. Each is also
# written as a scalable SVG (NAME.svg) with the same drawing.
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


# The same three drawings as SVG, on a 256-unit square (Lumetra's on its 16-pixel grid, drawn
# without smoothing).

def svg(name, view, body):
    with open(os.path.join(OUT, name + '.svg'), 'w') as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n'
                '<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" '
                'viewBox="0 0 %d %d">\n%s</svg>\n' % (view, view, body))


def torvane_svg():
    inner = 128 - 2.2 * 16
    top, bottom, half = 4 * 16, 7 * 16, 2 * 16
    svg('torvane', 256, f'''  <defs>
    <linearGradient id="face" x1="0" y1="0" x2="0" y2="1">
      <stop offset="0" stop-color="#ffa838"/><stop offset="1" stop-color="#e26400"/>
    </linearGradient>
    <linearGradient id="well" x1="0" y1="0" x2="0" y2="1">
      <stop offset="0" stop-color="#161616"/><stop offset="1" stop-color="#3a3a3a"/>
    </linearGradient>
    <clipPath id="inside"><circle cx="128" cy="128" r="{inner + 0.5:.1f}"/></clipPath>
  </defs>
  <circle cx="128" cy="128" r="128" fill="url(#face)"/>
  <circle cx="128" cy="128" r="{inner:.1f}" fill="url(#well)"/>
  <circle cx="128" cy="128" r="{inner - 4:.1f}" fill="none" stroke="#080808" stroke-opacity="0.7" stroke-width="8"/>
  <g clip-path="url(#inside)" fill="url(#face)">
    <rect x="0" y="{top}" width="256" height="{bottom - top}"/>
    <rect x="{128 - half}" y="{top}" width="{2 * half}" height="{256 - top}"/>
  </g>
  <circle cx="128" cy="128" r="124.8" fill="none" stroke="#963c00" stroke-width="6.4"/>
''')


def lumetra_svg():
    body = ''
    for y, row in enumerate(lumetra_art.rows(lumetra_art.frame)):
        for x, px in enumerate(row):
            if px[3]:
                body += ('  <rect x="%d" y="%d" width="1" height="1" fill="#%02x%02x%02x"/>\n'
                         % (x, y, px[0], px[1], px[2]))
    svg('lumetra', 16, '  <g shape-rendering="crispEdges">\n' + body + '  </g>\n')


def flame_path(cx, base, height):
    r = height / 3
    cy = base - r
    tip = base - height
    x0, y0 = cx - r * 0.96, cy - r * 0.28
    x1 = cx + r * 0.96
    return (f'M {x0:.2f} {y0:.2f} L {cx + 0.08 * r:.2f} {tip:.2f} L {x1:.2f} {y0:.2f} '
            f'A {r:.2f} {r:.2f} 0 1 1 {x0:.2f} {y0:.2f} Z')


def sprite_type_svg():
    u = 16
    left, right, top, bottom, fold = 1.5 * u, 14.5 * u, 0.5 * u, 15.5 * u, 4 * u
    sheet = f'M {left} {top} H {right - fold} L {right} {top + fold} V {bottom} H {left} Z'
    flames = ''.join(f'  <path d="{flame_path(8 * u, 13.5 * u - lift * u, h * u)}" fill="{c}"/>\n'
                     for lift, h, c in ((0, 9.5, '#c82814'), (0.8, 7.2, '#fa8214'),
                                        (1.4, 4.4, '#ffdc3c')))
    svg('image-x-spr', 256, f'''  <defs>
    <linearGradient id="paper" x1="0" y1="0" x2="0" y2="1">
      <stop offset="0" stop-color="#ffffff"/><stop offset="1" stop-color="#dedede"/>
    </linearGradient>
  </defs>
  <path d="{sheet}" fill="url(#paper)" stroke="#606060" stroke-width="9.6" stroke-linejoin="miter"/>
  <path d="M {right - fold} {top} V {top + fold} H {right} Z" fill="#b4b4b4"/>
{flames}''')


if __name__ == '__main__':
    os.makedirs(OUT, exist_ok=True)
    torvane()
    lumetra()
    sprite_type()
    torvane_svg()
    lumetra_svg()
    sprite_type_svg()
