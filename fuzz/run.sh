#!/usr/bin/env bash
# Runs one libFuzzer target for a bounded time over its seed corpus (made by fuzz/seeds/<name>.sh if present, with
# the morivane-tool of the build folder TOOL_BUILD, by default the target's own).
# The whole output goes to <build>/fuzz-<name>.log; standard output gets one block with the final coverage line and
# the run statistics (printed at once, so that targets run side by side do not mix their lines). A failed run
# prints the end of its log and exits with the fuzzer's status.
set -uo pipefail
target=$1
seconds=${2:-45}
name=$(basename "$target")
name=${name#fuzz_}
here=$(cd "$(dirname "$0")" && pwd)
build=$(dirname "$target")
tool_build=${TOOL_BUILD:-$build}
corpus=$build/corpus-$name
log=$build/fuzz-$name.log
mkdir -p "$corpus"
if [ -x "$here/seeds/$name.sh" ]; then
  "$here/seeds/$name.sh" "$corpus" "$tool_build" || { echo "fuzz $name: seed corpus failed" >&2; exit 1; }
fi
"$target" -max_total_time="$seconds" -rss_limit_mb=4096 -timeout=10 -print_final_stats=1 "$corpus" >"$log" 2>&1
rc=$?
summary=$(grep -E '^#[0-9]+[[:space:]]+DONE |^Done [0-9]+ runs|^stat::(number_of_executed_units|average_exec_per_sec|new_units_added|peak_rss_mb)' "$log" |
  sed "s/^/  /")
if [ "$rc" -ne 0 ]; then
  printf 'fuzz %s: FAILED (exit %d) after %ss; end of %s:\n%s\n' "$name" "$rc" "$seconds" "$log" "$(tail -n 60 "$log")"
  exit "$rc"
fi
if [ -z "$summary" ]; then
  printf 'fuzz %s: no final statistics in %s; its end:\n%s\n' "$name" "$log" "$(tail -n 20 "$log")"
  exit 1
fi
printf 'fuzz %s: %ss\n%s\n' "$name" "$seconds" "$summary"
