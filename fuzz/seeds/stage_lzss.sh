#!/usr/bin/env bash
# Seed corpus of fuzz_stage_lzss: the format's own vectors and streams of small files (args: corpus dir, build dir).
source "$(dirname "$0")/stage-seeds.bash" "$1" "$2" lzss '\x00\x00\x00\x01\x01\x41' '\x00\x00\x00\x03\x00\xee\xf0' '\x00\x00\x00\x08\x03ab\xee\xf3'
