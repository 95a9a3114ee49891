#!/usr/bin/env bash
# Every C++ source is as clang-format leaves it (the repository's .clang-format).
set -euo pipefail
cd "$(dirname "$0")/.."
bad=$(git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run 2>&1 | sed -n 's/^\([^ :]*\.\(cpp\|h\)\):[0-9]*:[0-9]*: warning.*/\1/p' | sort -u)
if [ -n "$bad" ]; then
  echo "format: not as clang-format leaves them (run clang-format -i on them):"
  echo "$bad"
  exit 1
fi
echo "format: ok"
