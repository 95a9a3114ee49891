#!/usr/bin/env bash
# Seed corpus of the assembler text fuzz target: the demo's story scripts, which are assembler text.
# Arguments: corpus directory, build directory (unused).
set -euo pipefail
corpus=$1
mkdir -p "$corpus"
repo=$(cd "$(dirname "$0")/../.." && pwd)
for text in "$repo"/tools/morivane-tool/demo/scripts/*.txt; do
  cp "$text" "$corpus/demo-$(basename "$text")"
done
