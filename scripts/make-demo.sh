#!/usr/bin/env bash
# Builds the demo game's data folder (pictures, scripts and archives) with morivane-tool.
set -euo pipefail
exec python3 "$(dirname "$0")/make-demo.py" "$1" "$2"
