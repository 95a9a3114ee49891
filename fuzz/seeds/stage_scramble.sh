#!/usr/bin/env bash
# Seed corpus of fuzz_stage_scramble: the format's own vectors and streams of small files (args: corpus dir, build dir).
source "$(dirname "$0")/stage-seeds.bash" "$1" "$2" scramble 'abcdefgh' 'abcdefghi'
