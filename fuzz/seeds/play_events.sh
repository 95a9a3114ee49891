#!/usr/bin/env bash
# Seed corpus of the events file fuzz target: the demo's tours, which are events files.
# Arguments: corpus directory, build directory (unused).
set -euo pipefail
corpus=$1
mkdir -p "$corpus"
repo=$(cd "$(dirname "$0")/../.." && pwd)
for events in "$repo"/demo/*.txt; do
  cp "$events" "$corpus/demo-$(basename "$events")"
done
