#!/usr/bin/env bash
# Seed corpus of the settings file fuzz target: a block of defaults, one with every flag set (as the demo's
# --all-seen Config.dat), one with options out of their ranges, a short file and a long one.
# Arguments: corpus directory, build directory (unused).
set -euo pipefail
corpus=$1
mkdir -p "$corpus"
python3 - "$corpus" <<'PY'
import sys
corpus = sys.argv[1]
size = 63046
def block(flags):
    b = bytearray(size)
    b[1] = 50; b[4] = 50; b[5] = 50; b[0x22] = 50
    b[8:0x1A] = bytes([50]) * 18
    if flags:
        for lo, hi in ((0x026, 0x152), (0x152, 0x166), (0x166, 0x16E), (0x16E, 0xACE), (0xACE, 0xF52E), (0xF52E, size)):
            b[lo:hi] = bytes([1]) * (hi - lo)
    return b
odd = block(False)
odd[0:0x26] = bytes([255, 200, 9, 7, 255, 255, 3, 3]) + bytes([250]) * 18 + bytes([9, 2, 2, 2, 2, 2, 2, 2, 255, 9, 77, 6])
for name, data in (("defaults", block(False)), ("all-seen", block(True)), ("out-of-range", odd),
                   ("short", block(True)[:100]), ("long", block(True) + bytes(40))):
    open(f"{corpus}/seed-{name}", "wb").write(data)
PY
