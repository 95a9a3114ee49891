#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need, calling apt-get only for what is missing.
set -euo pipefail
packages=(
  cmake ninja-build g++ clang libclang-rt-dev clang-format pkg-config make
  libsdl2-dev libvorbis-dev libfreetype-dev libharfbuzz-dev
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev
  fonts-ipafont-mincho fonts-ipafont-gothic
  libdivsufsort-dev
  libgtest-dev googletest
  imagemagick vorbis-tools sox bzip2 xvfb xdotool
)
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
