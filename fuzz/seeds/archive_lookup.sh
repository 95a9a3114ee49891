#!/usr/bin/env bash
# Seed corpus of fuzz_archive_lookup: archives of a few small entries through each stage combination, made with
# morivane-tool pack when the build has it, else one hand-made archive (args: corpus dir, build dir).
set -euo pipefail
corpus=$1
tool=$2/morivane-tool
mkdir -p "$corpus"
# "PACKDAT.", 0, 1 entry: "a.bmp" at offset 64, flags 0, 5 bytes unpacked and stored.
printf 'PACKDAT.\0\0\0\0\1\0\0\0a.bmp\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0@\0\0\0\0\0\0\0\5\0\0\0\5\0\0\0hello' \
  >"$corpus/hand-raw"
[ -x "$tool" ] || exit 0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/src/bmp"
printf 'BM small picture body \x00\x01\x02\x03 repeated repeated repeated' >"$work/src/a.bmp"
printf 'OggS raw sound' >"$work/src/bmp/a.bmp"
printf 'x' >"$work/src/B.BMP"
for stages in "" bwt lzss range recency scramble bwt,lzss,range lzss,recency bwt,lzss,range,recency,scramble; do
  "$tool" pack "$corpus/packed-${stages//,/-}" "$work/src" ${stages:+--stages=$stages}
done
