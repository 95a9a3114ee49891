#!/usr/bin/env bash
# Builds the demo game's data folder (pictures, sounds, scripts and archives) with morivane-tool.
set -euo pipefail
tool=$(realpath "$1")
out=$2
mkdir -p "$out"
cd "$out"
mkdir -p save
