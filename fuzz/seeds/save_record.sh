#!/usr/bin/env bash
# Seed corpus of the save record fuzz target. An input is the record's bytes from offset 1,920,000 (the resume offset)
# on; these seeds are records of a page, of choices, of the vertical text and of a day background with characters.
# Arguments: corpus directory, build directory (unused).
set -euo pipefail
corpus=$1
mkdir -p "$corpus"

# put FILE OFFSET BYTES...: bytes (printf escapes) at an offset relative to the resume offset's field.
put() {
  printf "$3" | dd of="$1" bs=1 seek=$(($2 - 1920000)) conv=notrunc status=none
}

seed() {
  local file=$corpus/seed-$1
  head -c 4096 /dev/zero >"$file"
  echo "$file"
}

f=$(seed page)
put "$f" 1920004 '\x03'                    # returnMode: the message window
put "$f" 1920133 'bg.bmp'                  # slot 1: the background
put "$f" 1921988 '\x82\xa0\x82\xa2#s40#'   # plainTextNoRuby with a tag
put "$f" 1922244 '\x83\x4a\x83\x68'        # speaker

f=$(seed choices)
put "$f" 1920004 '\x11'
put "$f" 1920133 '\x01'                    # a plain colour
put "$f" 1921720 '\x40\x30\x20\x00'
put "$f" 1921724 '\x20\x10\x40\x80'        # tint

f=$(seed vertical)
put "$f" 1920004 '\x03'
put "$f" 1922899 '\x01'                    # windowStyle 1
put "$f" 1922904 '\x05'                    # lineCount
put "$f" 1922892 '\x04\x00\x00\x00'        # backlogCount

f=$(seed characters)
put "$f" 1920133 'bg.bmp'
put "$f" 1920261 'kad100a.bmp'             # slot 2
put "$f" 1920389 'nosuch.bmp'              # slot 3
put "$f" 1921680 '\x90\x01\x58\x02'        # x of slots 0 and 1; slots 2 and 3 follow
put "$f" 1921684 '\x90\x01\x58\x02'
put "$f" 1921704 '\x01\x00\x01\x00'        # shown
put "$f" 1922896 '\x01'                    # the band
put "$f" 1922887 '\x1e'                    # day 30
put "$f" 1922888 '\x02'                    # overlay effect
