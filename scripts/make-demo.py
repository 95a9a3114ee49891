#!/usr/bin/env python3
"""Builds the demo game's data folder: generated pictures and scripts, packed into archives with morivane-tool."""
import os
import shutil
import struct
import subprocess
import sys
import tempfile

KEY_TRANSPARENT = (0, 255, 0, 0)  # B, G, R, A bytes of a transparent pixel of an alpha picture


def write_bmp(path, width, height, bits, pixel):
    """Bottom-up BMP of 24 or 32 bits with rows padded to 4 bytes; pixel(x, y) gives (b, g, r) or (b, g, r, a) for the
    top-down position."""
    pad = (4 - width * bits // 8 % 4) % 4
    rows = []
    for y in range(height - 1, -1, -1):
        rows.append(b"".join(bytes(pixel(x, y)) for x in range(width)) + b"\0" * pad)
    data = b"".join(rows)
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, len(data), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + data)


def panel(width, height, colour, alpha):
    b, g, r = colour

    def pixel(x, y):
        edge = x < 2 or y < 2 or x >= width - 2 or y >= height - 2
        return (255, 255, 255, 255) if edge else (b, g, r, alpha)

    return pixel


def disc(size):
    c = (size - 1) / 2

    def pixel(x, y):
        d = ((x - c) ** 2 + (y - c) ** 2) ** 0.5 / (size / 2)
        a = max(0, int(255 * (1 - d)))
        return (255, 255, 255, a) if a else KEY_TRANSPARENT

    return pixel


def gradient(width, height, top, bottom):
    def pixel(x, y):
        t = y / max(1, height - 1)
        # never the key colour (0, 255, 0): keep green below 255
        return tuple(min(254, int(top[i] + (bottom[i] - top[i]) * t)) for i in range(3))

    return pixel


START_SCRIPT = """\
# The demo story's first scene.
SetMessageId id=0
Message text="モリヴァネの世界へようこそ。"
SetMessageId id=1
Message text="これは生成されたデモのシナリオです。"
SetVar var=0 value=0
loop:
AddVar var=0 value=1
JumpIfLess var=0 value=3 target=loop
SetMessageId id=2
Message text="おしまい。"
EndScript
"""


def main():
    tool, out = os.path.abspath(sys.argv[1]), sys.argv[2]
    os.makedirs(out, exist_ok=True)
    os.makedirs(os.path.join(out, "save"), exist_ok=True)
    with tempfile.TemporaryDirectory() as work:
        system = os.path.join(work, "system")
        bmp = os.path.join(work, "bmp")
        script = os.path.join(work, "script")
        for d in (system, bmp, script):
            os.makedirs(d)
        write_bmp(os.path.join(system, "window.bmp"), 783, 171, 32, panel(783, 171, (60, 30, 20), 200))
        write_bmp(os.path.join(system, "c_wait.bmp"), 560, 73, 32,
                    lambda x, y: disc(70)(x % 70, y) if y < 70 else KEY_TRANSPARENT)
        write_bmp(os.path.join(system, "select_base.bmp"), 800, 600, 32, lambda x, y: (0, 0, 0, 128))
        write_bmp(os.path.join(system, "T_ICON.bmp"), 290, 116, 32, lambda x, y: disc(58)(x % 58, y % 58))
        write_bmp(os.path.join(system, "snow.bmp"), 16, 16, 32, disc(16))
        write_bmp(os.path.join(system, "system_icons.bmp"), 333, 192, 32, panel(333, 192, (90, 90, 90), 220))
        write_bmp(os.path.join(bmp, "bg001.bmp"), 800, 600, 24, gradient(800, 600, (120, 60, 20), (230, 180, 120)))
        with open(os.path.join(work, "start.txt"), "w", encoding="utf-8") as f:
            f.write(START_SCRIPT)
        subprocess.run([tool, "asm", os.path.join(work, "start.txt"), os.path.join(script, "start.s")], check=True)
        subprocess.run([tool, "pack", os.path.join(out, "script.dat"), script, "--stages=recency,scramble"], check=True)
        subprocess.run([tool, "pack", os.path.join(out, "system.dat"), system, "--stages=lzss"], check=True)
        subprocess.run([tool, "pack", os.path.join(out, "bmp.dat"), bmp, "--stages=bwt,lzss,range"], check=True)


if __name__ == "__main__":
    main()
