#!/usr/bin/env bash
# Seed corpus for fuzz_ogg_decoder: short Ogg Vorbis sounds, mono and stereo, 22,050 and 44,100 Hz, made with sox.
# Usage: ogg_decoder.sh CORPUS_DIR BUILD_DIR
set -euo pipefail
corpus=$1
mkdir -p "$corpus"
command -v sox >/dev/null || { echo "ogg_decoder seeds: sox not found, corpus left as it is" >&2; exit 0; }
sox -n -r 22050 -c 1 "$corpus/mono22.ogg" synth 0.15 sine 440 2>/dev/null || true
sox -n -r 44100 -c 2 "$corpus/stereo44.ogg" synth 0.1 sine 300 sine 500 2>/dev/null || true
sox -n -r 22050 -c 2 "$corpus/stereo22.ogg" synth 0.05 noise 2>/dev/null || true
