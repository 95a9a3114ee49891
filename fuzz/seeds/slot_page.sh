#!/usr/bin/env bash
# Seed corpus of the slot page fuzz target: an input is a first byte (bit 0: the small sheets, bit 1: the save panel
# rather than the load panel), then per record its comment (256 bytes), day and date (ten bytes); these seeds hold a
# page of plain comments and dates (load), one of double-byte comments ending in a lead byte (save, small sheets), and
# one of unterminated comments with damaged days and dates (save).
# Arguments: corpus directory, build directory (unused).
set -euo pipefail
corpus=$1
mkdir -p "$corpus"

record() {  # comment-bytes day-byte date-bytes: one record of 267 bytes
  local comment=$1
  printf "$comment" | head -c 256
  head -c $((256 - $(printf "$comment" | wc -c))) /dev/zero
  printf "$2$3"
}

{ printf '\x00'; for i in 0 1 2 3 4 5 6 7 8 9; do record 'a save' '\x06' '\xe8\x07\x03\x00\x07\x00\x09\x00\x05\x00'; done; } \
  >"$corpus/seed-plain"
{ printf '\x03'; for i in 0 1 2 3 4 5 6 7 8 9; do
  record "$(printf 'x%.0s' $(seq 29))\x82\xa0\x82\xa0\x82" '\x1e' '\xdb\x03\x0c\x00\x1f\x00\x17\x00\x3b\x00'
done; } >"$corpus/seed-double"
{ printf '\x02'; for i in 0 1 2 3 4 5 6 7 8 9; do
  head -c 256 /dev/zero | tr '\0' '\202'; printf '\x00\xff\xff\x2c\x01\x80\x80\xff\x7f\x00\x00'
done; } >"$corpus/seed-damaged"
