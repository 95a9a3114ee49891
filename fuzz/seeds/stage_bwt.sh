#!/usr/bin/env bash
# Seed corpus of fuzz_stage_bwt: the format's own vectors and streams of small files (args: corpus dir, build dir).
source "$(dirname "$0")/stage-seeds.bash" "$1" "$2" bwt 'nnbaaa\x00\x00\x00\x03' '\x00\x00\x00\x00'
