# Draws Torvane's skin as PNG files beside this script: the two window panels, the preview
# arrows, the playback buttons, the radio marks, the logo and icons, the About box background
# and the hand cursor. Round shapes and slanted edges are sampled 4 x 4 times per pixel and
# averaged down; panels, frames and the cursor are laid down pixel by pixel.
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))

PANEL = (47, 47, 47)
ORANGE = (255, 128, 0)
PRESSED = (128, 128, 128)
WHITE = (255, 255, 255)
BLACK = (0, 0, 0)
SAMPLES = 4


def grey(v):
    return (v, v, v)


class Image:
    """Straight-alpha RGBA picture; colours are 0-255, alpha 0-1."""

    def __init__(self, w, h, color=BLACK, alpha=0.0):
        self.w, self.h = w, h
        self.px = [[[color[0], color[1], color[2], alpha] for _ in range(w)] for _ in range(h)]

    def blend(self, x, y, color, a=1.0):
        if a <= 0 or not (0 <= x < self.w and 0 <= y < self.h):
            return
        p = self.px[y][x]
        out = a + p[3] * (1 - a)
        for i in range(3):
            p[i] = (color[i] * a + p[i] * p[3] * (1 - a)) / out
        p[3] = out

    def fill(self, x0, y0, x1, y1, color, a=1.0):
        """Covers the pixels x0 <= x < x1, y0 <= y < y1."""
        for y in range(max(y0, 0), min(y1, self.h)):
            for x in range(max(x0, 0), min(x1, self.w)):
                self.blend(x, y, color, a)

    def shape(self, inside, box, color, a=1.0):
        """Anti-aliased fill of the region where inside(x, y) holds, x and y in pixel units
        (pixel (i, j) spans i..i+1, j..j+1). color may be a function of the pixel centre."""
        x0, y0, x1, y1 = box
        for y in range(max(int(math.floor(y0)), 0), min(int(math.ceil(y1)), self.h)):
            for x in range(max(int(math.floor(x0)), 0), min(int(math.ceil(x1)), self.w)):
                hits = sum(1 for j in range(SAMPLES) for i in range(SAMPLES)
                           if inside(x + (i + 0.5) / SAMPLES, y + (j + 0.5) / SAMPLES))
                if hits:
                    c = color(x + 0.5, y + 0.5) if callable(color) else color
                    self.blend(x, y, c, a * hits / SAMPLES ** 2)

    def polygon(self, points, color, a=1.0):
        xs = [p[0] for p in points]
        ys = [p[1] for p in points]
        self.shape(inside_polygon(points), (min(xs), min(ys), max(xs), max(ys)), color, a)

    def disc(self, cx, cy, r, color, a=1.0):
        self.shape(lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 < r * r,
                   (cx - r, cy - r, cx + r, cy + r), color, a)

    def ring(self, cx, cy, r_out, r_in, color, a=1.0):
        def inside(x, y):
            d = (x - cx) ** 2 + (y - cy) ** 2
            return r_in * r_in <= d < r_out * r_out
        self.shape(inside, (cx - r_out, cy - r_out, cx + r_out, cy + r_out), color, a)

    def bevel(self, x0, y0, x1, y1, rings):
        """Frames the box x0 <= x < x1, y0 <= y < y1 with one-pixel lines, outermost ring first.
        Each ring maps 'top', 'left', 'right', 'bottom' to a colour; a side left out is not
        drawn, and the neighbouring lines run on to the box edge in its place. Bottom and right
        are laid last, so they own the corners they share with top and left."""
        for k, ring in enumerate(rings):
            left = x0 + k if 'left' in ring else x0
            right = x1 - 1 - k if 'right' in ring else x1 - 1
            top = y0 + k if 'top' in ring else y0
            bottom = y1 - 1 - k if 'bottom' in ring else y1 - 1
            if 'top' in ring:
                self.fill(left, y0 + k, right + 1, y0 + k + 1, ring['top'])
            if 'left' in ring:
                self.fill(x0 + k, top, x0 + k + 1, bottom + 1, ring['left'])
            if 'right' in ring:
                self.fill(x1 - 1 - k, top, x1 - k, bottom + 1, ring['right'])
            if 'bottom' in ring:
                self.fill(left, y1 - 1 - k, right + 1, y1 - k, ring['bottom'])

    def flipped(self):
        """The picture upside down."""
        out = Image(self.w, self.h)
        out.px = [[p[:] for p in row] for row in reversed(self.px)]
        return out

    def save(self, name):
        raw = b''.join(
            b'\x00' + bytes(int(round(v)) for p in row
                            for v in (p[0], p[1], p[2], p[3] * 255))
            for row in self.px)

        def chunk(tag, data):
            return (struct.pack('>I', len(data)) + tag + data
                    + struct.pack('>I', zlib.crc32(tag + data) & 0xffffffff))
        data = (b'\x89PNG\r\n\x1a\n'
                + chunk(b'IHDR', struct.pack('>IIBBBBB', self.w, self.h, 8, 6, 0, 0, 0))
                + chunk(b'IDAT', zlib.compress(raw, 9))
                + chunk(b'IEND', b''))
        with open(os.path.join(HERE, name), 'wb') as f:
            f.write(data)


def inside_polygon(points):
    """Even-odd test against a closed polygon."""
    edges = list(zip(points, points[1:] + points[:1]))

    def inside(x, y):
        hit = False
        for (ax, ay), (bx, by) in edges:
            if (ay > y) != (by > y) and x < ax + (y - ay) * (bx - ax) / (by - ay):
                hit = not hit
        return hit
    return inside


def mix(a, b, t):
    t = min(max(t, 0.0), 1.0)
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


# Window panels. The lower panel lies over the upper one from row 36 and slides down by up to
# 159 rows when the preview grows the window, so both share the side lines row for row and are
# flat panel grey wherever they may overlap.

W = 340
SIDES = [{'left': grey(224), 'right': grey(184)},
         {'left': grey(128), 'right': grey(104)}]
TITLE_ROWS = 32   # the dark title band; everything from row 34 down is flat PANEL


def upper_panel():
    img = Image(W, 200, PANEL, 1.0)
    for y in range(2, TITLE_ROWS):
        img.fill(2, y, W - 2, y + 1, mix(grey(34), grey(43), (y - 2) / (TITLE_ROWS - 3)))
    img.fill(4, TITLE_ROWS, W - 4, TITLE_ROWS + 1, grey(28))       # etched line under the title
    img.fill(4, TITLE_ROWS + 1, W - 4, TITLE_ROWS + 2, grey(62))
    img.bevel(0, 0, W, 200, [dict(SIDES[0], top=grey(232)), dict(SIDES[1], top=grey(132))])
    img.save('upper-panel.png')


def lower_panel():
    img = Image(W, 249, PANEL, 1.0)
    img.bevel(0, 0, W, 249, [dict(SIDES[0], bottom=grey(12)), dict(SIDES[1], bottom=grey(29))])
    img.save('lower-panel.png')


# Preview arrows: a broad head on a straight shaft, one pixel clear of each end.

def arrow_up(h, color):
    img = Image(15, h)
    head = 9
    img.polygon([(7.5, 1), (14.5, head), (0.5, head)], color)
    img.fill(5, head, 10, h - 1, color)
    return img


def arrows():
    for suffix, color in (('', ORANGE), ('-pressed', PRESSED)):
        arrow_up(22, color).save('arrow-up%s.png' % suffix)
        arrow_up(21, color).flipped().save('arrow-down%s.png' % suffix)


# Playback buttons: a raised frame that sinks when pressed, the glyph following it one pixel
# down and to the right.

RAISED = [{'top': grey(208), 'left': grey(208), 'bottom': grey(12), 'right': grey(12)},
          {'top': grey(112), 'left': grey(112), 'bottom': grey(28), 'right': grey(28)}]
SUNKEN = [{'top': r['bottom'], 'left': r['right'], 'bottom': r['top'], 'right': r['left']}
          for r in RAISED]


def triangle_right(x0, x1, top=5, bottom=14):
    return [(x0, top), (x1, (top + bottom) / 2), (x0, bottom)]


def mirrored(points, w=19):
    return [(w - x, y) for x, y in points]


GLYPHS = {
    'previous': [mirrored(triangle_right(5, 10)), mirrored(triangle_right(10, 15))],
    'stop': [[(6, 6), (13, 6), (13, 13), (6, 13)]],
    'play': [triangle_right(7, 14)],
    'next': [triangle_right(5, 10), triangle_right(10, 15)],
}


def buttons():
    for name, shapes in GLYPHS.items():
        for suffix, frame, color, shift in (('', RAISED, ORANGE, 0),
                                            ('-pressed', SUNKEN, PRESSED, 1)):
            img = Image(19, 19, PANEL, 1.0)
            img.bevel(0, 0, 19, 19, frame)
            for points in shapes:
                img.polygon([(x + shift, y + shift) for x, y in points], color)
            img.save('play-%s%s.png' % (name, suffix))


# Radio marks: a white disc, shaded only along its upper edge, inside a thin grey rim.

def radios():
    for name, dot in (('radio-off.png', False), ('radio-on.png', True)):
        img = Image(18, 18)
        img.disc(9, 9, 8.5, grey(112))
        img.disc(9, 9, 7.5, lambda x, y: mix(grey(226), WHITE, (y - 1.5) / 3))
        if dot:
            img.disc(9, 9, 3.6, ORANGE)
        img.save(name)


# The mark: an orange ring round a dark disc, crossed by a T whose arms run into the ring.
# The logo is drawn flat on the grid; the icons are bolder, shaded, and rimmed so that they
# hold up on a light desktop too.

def mark(size, bar, stem, ring, shaded):
    img = Image(size, size)
    c = size / 2
    r = size / 2
    inner = r - ring * size
    if shaded:
        face = lambda x, y: mix((255, 168, 56), (226, 100, 0), y / size)
        well = lambda x, y: mix(grey(22), grey(58), y / size)
    else:
        face, well = ORANGE, grey(26)
    img.disc(c, c, r, face)
    img.disc(c, c, inner, well)
    if shaded:
        img.ring(c, c, inner, inner - max(size / 32, 0.6), grey(8), 0.7)   # the well's lip
    top, bottom = bar[0] * size, bar[1] * size
    half = stem * size / 2

    def cross(x, y):
        in_well = (x - c) ** 2 + (y - c) ** 2 < (inner + 0.5) ** 2
        return in_well and (top <= y < bottom or (abs(x - c) < half and y >= top))
    img.shape(cross, (0, 0, size, size), face)
    if shaded:
        img.ring(c, c, r, r - max(size / 40, 0.6), (150, 60, 0))
    return img


def marks():
    mark(16, (4 / 16, 6 / 16), 2 / 16, 2 / 16, False).save('logo.png')
    for size in (16, 32, 48):
        mark(size, (4 / 16, 7 / 16), 4 / 16, 2.2 / 16, size > 16).save('icon-%d.png' % size)


# About box: flat panel grey where the text, link, button and icon go; a dark title band with
# an orange line under it, the same line above the bottom edge, and small corner ticks.

def about():
    w, h = 284, 224
    img = Image(w, h, PANEL, 1.0)
    for y in range(2, 28):
        img.fill(2, y, w - 2, y + 1, mix(grey(33), grey(43), (y - 2) / 25))
    img.fill(2, 28, w - 2, 29, grey(30))
    for y, glow in ((31, -1), (216, 1)):
        for x in range(8, w - 8):
            a = min(1.0, (x - 7) / 70, (w - 8 - x) / 70)
            img.blend(x, y, ORANGE, a)
            img.blend(x, y + glow, ORANGE, 0.22 * a)
    for cx, cy, dx, dy in ((4, 4, 1, 1), (w - 5, 4, -1, 1), (4, h - 5, 1, -1), (w - 5, h - 5, -1, -1)):
        for i in range(6):
            img.blend(cx + dx * i, cy, ORANGE, 1 - i / 7)
            img.blend(cx, cy + dy * i, ORANGE, 1 - i / 7)
    img.bevel(0, 0, w, h, RAISED)
    img.save('about.png')


# Hand cursor, hot spot at the fingertip (10, 5).

HAND = [
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
    ".........kkk....................",
    "........kwwwk...................",
    "........kwwwk...................",
    "........kwwwk...................",
    "........kwwwk...................",
    "........kwwwkkkk................",
    "........kwwwkwwwkkkk............",
    "........kwwwkwwwkwwwkkkk........",
    "........kwwwkwwwkwwwkwwwk.......",
    "........kwwwkwwwkwwwkwwwk.......",
    "...kk...kwwwkwwwkwwwkwwwk.......",
    "..kwwk..kwwwkwwwkwwwkwwwk.......",
    "..kwwwk.kwwwwwwwwwwwwwwwk.......",
    "...kwwwkwwwwwwwwwwwwwwwwk.......",
    "...kwwwwwwwwwwwwwwwwwwwwk.......",
    "....kwwwwwwwwwwwwwwwwwwwk.......",
    "....kwwwwwwwwwwwwwwwwwwwk.......",
    ".....kwwwwwwwwwwwwwwwwwwk.......",
    ".....kwwwwwwwwwwwwwwwwwk........",
    "......kwwwwwwwwwwwwwwwwk........",
    "......kwwwwwwwwwwwwwwwk.........",
    ".......kwwwwwwwwwwwwwwk.........",
    ".......kkkkkkkkkkkkkkk..........",
    "................................",
    "................................",
    "................................",
    "................................",
]


def hand():
    img = Image(32, 32)
    for y, line in enumerate(HAND):
        assert len(line) == 32, y
        for x, ch in enumerate(line):
            if ch != '.':
                img.blend(x, y, BLACK if ch == 'k' else WHITE)
    img.save('hand.png')


if __name__ == '__main__':
    upper_panel()
    lower_panel()
    arrows()
    buttons()
    radios()
    marks()
    about()
    hand()
