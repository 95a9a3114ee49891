#!/usr/bin/env bash
# Runs one libFuzzer target for a bounded time over its seed corpus (made by fuzz/seeds/<name>.sh if present).
set -euo pipefail
target=$1
seconds=${2:-45}
name=$(basename "$target")
name=${name#fuzz_}
here=$(cd "$(dirname "$0")" && pwd)
corpus=$(dirname "$target")/corpus-$name
mkdir -p "$corpus"
if [ -x "$here/seeds/$name.sh" ]; then
  "$here/seeds/$name.sh" "$corpus" "$(dirname "$target")"
fi
echo "fuzzing $name for ${seconds}s"
"$target" -max_total_time="$seconds" -rss_limit_mb=4096 -timeout=10 -print_final_stats=1 "$corpus" 2>&1 | tail -n 5
