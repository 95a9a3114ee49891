#!/usr/bin/env bash
# The layer rule: app -> screens -> scenario -> engine -> platform. No file includes a layer above its own, and only
# platform/ includes the system and library headers (SDL, FreeType, HarfBuzz, FFmpeg, iconv, libdivsufsort, POSIX).
set -uo pipefail
cd "$(dirname "$0")/.."

layers=(platform engine scenario screens app)
status=0

for ((i = 0; i < ${#layers[@]}; i++)); do
  higher=("${layers[@]:i+1}")
  [ ${#higher[@]} -eq 0 ] && continue
  pattern="^[[:space:]]*#[[:space:]]*include[[:space:]]*\"($(IFS='|'; echo "${higher[*]}"))/"
  if found=$(grep -rnE --include='*.h' --include='*.cpp' "$pattern" "${layers[i]}"); then
    echo "layer rule: ${layers[i]}/ includes a layer above it:"
    echo "$found"
    status=1
  fi
done

system='^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](SDL2?/|SDL[_.a-z0-9]*\.h|ft2build\.h|freetype/|hb\.h|hb-|harfbuzz/|iconv\.h|unistd\.h|fcntl\.h|sys/|pthread\.h|libav|libsw|dirent\.h|dlfcn\.h|spawn\.h|divsufsort)'
if found=$(grep -rnE --include='*.h' --include='*.cpp' "$system" engine scenario screens app tools); then
  echo "platform rule: a system or library header outside platform/:"
  echo "$found"
  status=1
fi

[ $status -eq 0 ] && echo "layers: ok"
exit $status
