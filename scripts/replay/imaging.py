"""Pictures of windows: PNG files written and read (8-bit RGB, the only kind the
tool makes), and where two pictures of the same window differ, as rectangles
in the window's coordinates."""

import struct
import zlib

from xdisplay import Image


def write_png(path, image):
    raw = bytearray()
    stride = 3 * image.width
    for y in range(image.height):
        raw.append(0)
        raw += image.rgb[y * stride:(y + 1) * stride]

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", image.width, image.height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(bytes(raw), 6)))
        f.write(chunk(b"IEND", b""))


def read_png(path):
    """A PNG this module wrote (8-bit RGB, not interlaced); other kinds raise ValueError."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(path + ": not a PNG file")
    pos, idat, width, height = 8, bytearray(), 0, 0
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos:pos + 4])
        kind = data[pos + 4:pos + 8]
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or colour != 2 or interlace:
                raise ValueError(path + ": only 8-bit RGB pictures are read")
        elif kind == b"IDAT":
            idat += body
    raw = zlib.decompress(bytes(idat))
    stride = 3 * width
    out = bytearray(stride * height)
    previous = bytearray(stride)
    for y in range(height):
        filt = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        if filt == 1:
            for i in range(3, stride):
                line[i] = (line[i] + line[i - 3]) & 0xFF
        elif filt == 2:
            for i in range(stride):
                line[i] = (line[i] + previous[i]) & 0xFF
        elif filt == 3:
            for i in range(stride):
                left = line[i - 3] if i >= 3 else 0
                line[i] = (line[i] + ((left + previous[i]) >> 1)) & 0xFF
        elif filt == 4:
            for i in range(stride):
                a = line[i - 3] if i >= 3 else 0
                b = previous[i]
                c = previous[i - 3] if i >= 3 else 0
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pred) & 0xFF
        out[y * stride:(y + 1) * stride] = line
        previous = line
    return Image(width, height, bytes(out))


# Where two pictures differ is found in cells of this many pixels a side; cells that
# touch (or lie within GAP cells of each other) make one region.
CELL = 8
GAP = 1


def changed_cells(a, b):
    """The cells (column, row) in which the two same-sized pictures differ."""
    cells = set()
    stride = 3 * a.width
    for y in range(a.height):
        ra = a.rgb[y * stride:(y + 1) * stride]
        rb = b.rgb[y * stride:(y + 1) * stride]
        if ra == rb:
            continue
        cy = y // CELL
        step = 3 * CELL
        for start in range(0, stride, step):
            if ra[start:start + step] != rb[start:start + step]:
                cells.add((start // step, cy))
    return cells


def exact_box(a, b, box):
    """The smallest rectangle (x0, y0, x1, y1), ends exclusive, inside `box` that holds
    every differing pixel."""
    x0, y0, x1, y1 = box
    xs, ys = [], []
    for y in range(y0, y1):
        ra = a.rgb[3 * (y * a.width + x0):3 * (y * a.width + x1)]
        rb = b.rgb[3 * (y * b.width + x0):3 * (y * b.width + x1)]
        if ra == rb:
            continue
        ys.append(y)
        for x in range(x1 - x0):
            if ra[3 * x:3 * x + 3] != rb[3 * x:3 * x + 3]:
                xs.append(x0 + x)
                break
        for x in range(x1 - x0 - 1, -1, -1):
            if ra[3 * x:3 * x + 3] != rb[3 * x:3 * x + 3]:
                xs.append(x0 + x)
                break
    if not ys:
        return None
    return (min(xs), min(ys), max(xs) + 1, max(ys) + 1)


def regions(a, b):
    """The regions in which two pictures of the same size differ, each the exact bounding
    box (x0, y0, x1, y1) of its differing pixels, largest first."""
    cells = changed_cells(a, b)
    seen = set()
    boxes = []
    for cell in sorted(cells):
        if cell in seen:
            continue
        stack, group = [cell], []
        seen.add(cell)
        while stack:
            cx, cy = stack.pop()
            group.append((cx, cy))
            for dx in range(-1 - GAP, 2 + GAP):
                for dy in range(-1 - GAP, 2 + GAP):
                    n = (cx + dx, cy + dy)
                    if n in cells and n not in seen:
                        seen.add(n)
                        stack.append(n)
        gx0 = min(c[0] for c in group) * CELL
        gy0 = min(c[1] for c in group) * CELL
        gx1 = min(a.width, (max(c[0] for c in group) + 1) * CELL)
        gy1 = min(a.height, (max(c[1] for c in group) + 1) * CELL)
        box = exact_box(a, b, (gx0, gy0, gx1, gy1))
        if box:
            boxes.append(box)
    boxes.sort(key=lambda r: -(r[2] - r[0]) * (r[3] - r[1]))
    return boxes


# A text caret is a line at most this wide and this high; it blinks on its own time,
# so where one differs alone, it is not counted.
CARET_WIDTH = 2
CARET_HEIGHT = 40


def is_caret(box):
    return box[2] - box[0] <= CARET_WIDTH and box[3] - box[1] <= CARET_HEIGHT


def compare(a, b):
    """None when the pictures show the same; else a list of what differs: a text on a
    size change, or the regions (x0, y0, x1, y1) that changed, carets left out."""
    if (a.width, a.height) != (b.width, b.height):
        return ["size %dx%d, now %dx%d" % (a.width, a.height, b.width, b.height)]
    if a.rgb == b.rgb:
        return None
    found = [r for r in regions(a, b) if not is_caret(r)]
    return found or None


def forgive(a, b, box, tolerance):
    """b with the pixels in box that differ from a's by at most `tolerance` in each channel
    taken from a: a drawing with noise of its own compares by its shape and colours."""
    x0, y0, x1, y1 = box
    x0, y0 = max(0, x0), max(0, y0)
    x1, y1 = min(a.width, b.width, x1), min(a.height, b.height, y1)
    rgb = bytearray(b.rgb)
    for y in range(y0, y1):
        for i in range(3 * (y * a.width + x0), 3 * (y * a.width + x1), 3):
            if rgb[i:i + 3] != a.rgb[i:i + 3] and all(abs(rgb[i + k] - a.rgb[i + k]) <= tolerance for k in range(3)):
                rgb[i:i + 3] = a.rgb[i:i + 3]
    return Image(b.width, b.height, bytes(rgb), b.origin)


def mask(image, boxes):
    """A copy of the picture with each box (x0, y0, x1, y1) painted black."""
    rgb = bytearray(image.rgb)
    for x0, y0, x1, y1 in boxes:
        x0, y0 = max(0, x0), max(0, y0)
        x1, y1 = min(image.width, x1), min(image.height, y1)
        for y in range(y0, y1):
            rgb[3 * (y * image.width + x0):3 * (y * image.width + x1)] = bytes(3 * (x1 - x0))
    return Image(image.width, image.height, bytes(rgb), image.origin)
