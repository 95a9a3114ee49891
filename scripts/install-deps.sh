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
  # SDL's message box draws with a 12-point X core font, which a bare X server such as Xvfb lacks: without one the
  # boxes of the Xvfb tests fail and go to standard error
  xfonts-base
)
# One dpkg-query for all of them: `make run` asks on every start.
# (it fails when one of them is unknown to dpkg: that one is then missing like the others not installed).
installed=" $({ dpkg-query -W -f='${Package} ${db:Status-Abbrev}\n' "${packages[@]}" 2>/dev/null || true; } |
  awk '$2 == "ii" { printf "%s ", $1 }') "
missing=()
for p in "${packages[@]}"; do
  [[ $installed == *" $p "* ]] || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
