#!/usr/bin/env python3
"""Writes windows/rwatch.ico: rwatch.exe's icon, one 32 x 32 image in 16 colours.

The same picture as packaging/relaywatch.svg (a green station with lines to a red digipeater and a
yellow IGate on black), drawn without anti-aliasing so that it needs only four of its 16 palette
entries. Run it again after changing the picture and commit the result:
    scripts/make-windows-icon.py windows/rwatch.ico
"""
import struct
import sys

SIDE = 32
# The palette: the 16 standard colours of a Windows 16-colour image, with dark green replaced by
# the legend's station green #00C000. (red, green, blue)
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 192, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, GREEN, RED, YELLOW = 0, 2, 9, 11

STATION, DIGIPEATER, IGATE = (9, 23), (24, 8), (26, 25)


def picture():
    pixels = [[BLACK] * SIDE for _ in range(SIDE)]

    def distance_to_segment(px, py, a, b):
        ax, ay = a
        bx, by = b
        dx, dy = bx - ax, by - ay
        t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
        cx, cy = ax + t * dx, ay + t * dy
        return ((px - cx) ** 2 + (py - cy) ** 2) ** 0.5

    for y in range(SIDE):
        for x in range(SIDE):
            # Pixel centres, as the drawing's coordinates put them.
            px, py = x + 0.5, y + 0.5
            if min(distance_to_segment(px, py, STATION, DIGIPEATER),
                   distance_to_segment(px, py, STATION, IGATE)) <= 1.0:
                pixels[y][x] = GREEN
            for (cx, cy), radius, colour in ((STATION, 5, GREEN), (DIGIPEATER, 4, RED),
                                             (IGATE, 4, YELLOW)):
                if (px - cx) ** 2 + (py - cy) ** 2 <= radius * radius:
                    pixels[y][x] = colour
    return pixels


def icon(pixels):
    # Colour bits: 4 per pixel, rows bottom-up, each row 16 bytes (a multiple of 4).
    xor = b"".join(
        bytes((row[x] << 4) | row[x + 1] for x in range(0, SIDE, 2)) for row in reversed(pixels))
    # Mask: all opaque; 1 bit per pixel, rows padded to 4 bytes.
    mask = bytes(SIDE * 4)
    header = struct.pack("<IiiHHIIiiII", 40, SIDE, SIDE * 2, 1, 4, 0, len(xor) + len(mask),
                         0, 0, 16, 0)
    palette = b"".join(bytes((b, g, r, 0)) for r, g, b in PALETTE)
    image = header + palette + xor + mask
    directory = struct.pack("<HHH", 0, 1, 1) + struct.pack(
        "<BBBBHHII", SIDE, SIDE, 16, 0, 1, 4, len(image), 6 + 16)
    return directory + image


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: make-windows-icon.py OUTPUT.ico")
    with open(sys.argv[1], "wb") as out:
        out.write(icon(picture()))
