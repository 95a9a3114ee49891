#!/usr/bin/env bash
# Seed corpus of fuzz_resource_paths: a length byte, a base directory, a name (args: corpus dir, build dir).
set -euo pipefail
corpus=$1
mkdir -p "$corpus"
printf '\x0dc:\\game\\bmp\\..\\script\\Foo.BMP' >"$corpus/relative"
printf '\x02\\\\\\\\srv\\share\\x' >"$corpus/network"
printf '\x0bc:\\g\\\x83\x5c\\\\\x83\x5c/a.b.ogg' >"$corpus/shift-jis"
printf '\x04"c:\\prog.exe\x83' >"$corpus/quoted"
