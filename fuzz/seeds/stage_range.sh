#!/usr/bin/env bash
# Seed corpus of fuzz_stage_range: the format's own vectors and streams of small files (args: corpus dir, build dir).
source "$(dirname "$0")/stage-seeds.bash" "$1" "$2" range '\x00\x00\x00\x00\xff\x00\xff\x00' '\x00\x00\x00\x03\xff\x00\xff\x00'
