#!/usr/bin/env python3
"""Writes the Windows host program's icon (src/host/windows/korvane_viewer.ico): seven sizes of
the product's mark, a rounded square with a white K, drawn here so that no image tool is
needed. Uncompressed 32-bit images, each with its AND mask, as every Windows version reads.
    python3 scripts/make-host-icon.py src/host/windows/korvane_viewer.ico
"""
import struct
import sys

SIZES = [256, 128, 64, 48, 32, 24, 16]
BACKGROUND = (0x1F, 0x5E, 0x8C)  # the brand's blue
SAMPLES = 4  # per axis, for smooth edges


def inside_mark(x, y):
    """Coverage test in a unit square: 0 outside, 1 background, 2 letter."""
    radius = 0.2
    cx = min(max(x, radius), 1 - radius)
    cy = min(max(y, radius), 1 - radius)
    if (x - cx) ** 2 + (y - cy) ** 2 > radius ** 2:
        return 0
    stroke = 0.11
    if 0.3 <= x <= 0.3 + stroke and 0.22 <= y <= 0.78:
        return 2
    # Two arms from the bar's middle to the top and bottom right corners.
    for (x0, y0, x1, y1) in ((0.36, 0.5, 0.72, 0.22), (0.36, 0.5, 0.72, 0.78)):
        dx, dy = x1 - x0, y1 - y0
        t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy)))
        if (x - x0 - t * dx) ** 2 + (y - y0 - t * dy) ** 2 <= (stroke / 2) ** 2:
            return 2
    return 1


def image(size):
    rows = []
    for row in range(size):
        pixels = bytearray()
        for column in range(size):
            colour = [0.0, 0.0, 0.0]
            alpha = 0.0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    kind = inside_mark((column + (sx + 0.5) / SAMPLES) / size,
                                       (row + (sy + 0.5) / SAMPLES) / size)
                    if kind:
                        rgb = (255, 255, 255) if kind == 2 else BACKGROUND
                        colour = [c + v for c, v in zip(colour, rgb)]
                        alpha += 1
            count = SAMPLES * SAMPLES
            if alpha:
                colour = [c / alpha for c in colour]
            pixels += bytes((round(colour[2]), round(colour[1]), round(colour[0]),
                             round(255 * alpha / count)))
        rows.append(bytes(pixels))
    rows.reverse()  # bottom-up
    mask_row = ((size + 31) // 32) * 4
    header = struct.pack('<IiiHHIIiiII', 40, size, 2 * size, 1, 32, 0, 0, 0, 0, 0, 0)
    return header + b''.join(rows) + bytes(mask_row * size)


def main():
    images = [image(size) for size in SIZES]
    out = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in zip(SIZES, images):
        out += struct.pack('<BBBBHHII', size % 256, size % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    with open(sys.argv[1], 'wb') as file:
        file.write(out + b''.join(images))


if __name__ == '__main__':
    main()
