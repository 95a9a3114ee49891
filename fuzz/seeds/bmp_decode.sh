#!/usr/bin/env bash
# Seed corpus for fuzz_bmp_decode: small BMP files of every supported depth, made with ImageMagick.
# Usage: bmp_decode.sh CORPUS_DIR BUILD_DIR
set -euo pipefail
corpus=$1
mkdir -p "$corpus"
command -v convert >/dev/null || { echo "bmp_decode seeds: convert not found, corpus left as it is" >&2; exit 0; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
convert -size 7x5 plasma:fractal -depth 8 "$work/in.ppm" 2>/dev/null
convert -size 3x2 xc:red "$work/small.ppm"
convert "$work/in.ppm" -type TrueColor -compress none BMP3:"$corpus/seed24.bmp"
convert "$work/in.ppm" -colors 30 -type Palette -compress none BMP3:"$corpus/seed8.bmp"
convert "$work/in.ppm" -colors 16 -type Palette -compress none BMP3:"$corpus/seed4.bmp"
convert "$work/in.ppm" -colors 2 -type Palette -compress none BMP3:"$corpus/seed1.bmp"
convert "$work/in.ppm" -define bmp:subtype=RGB555 BMP3:"$corpus/seed16.bmp"
convert "$work/in.ppm" -alpha set -define bmp3:alpha=true BMP3:"$corpus/seed32.bmp"
convert "$work/small.ppm" -colors 200 -type Palette BMP3:"$corpus/seed_small.bmp"
