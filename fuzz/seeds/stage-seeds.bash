# Seed corpus of one decode-stage fuzz target (sourced by fuzz/seeds/stage_*.sh).
# Arguments: corpus directory, build directory, stage name for morivane-tool pack, then hand-made seeds as printf
# formats. Plain files go in too (the targets also round-trip their input as plain data); when the build has a
# morivane-tool, the stage's own streams of those files are cut out of one-entry archives.
set -euo pipefail
corpus=$1
build=$2
stage=$3
shift 3
mkdir -p "$corpus"
i=0
for seed in "$@"; do
  printf "$seed" >"$corpus/hand-$i"
  i=$((i + 1))
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'PACKDAT. banana bandana \x81\x99\x88\xA4\x81\x40 #v voice01 \r\n' >"$work/text"
for _ in 1 2 3 4 5 6; do cat "$work/text" "$work/text" >"$work/t2" && mv "$work/t2" "$work/text"; done
head -c 2000 "$work/text" >"$corpus/plain-text"
awk 'BEGIN { for (i = 0; i < 1024; i++) printf "%c%c%c%c", 40 + int(i / 64), 40 + int(i / 64), 90, 0 }' \
  </dev/null >"$corpus/plain-picture"
printf 'a' >"$corpus/plain-one"
tool=$build/morivane-tool
if [ -x "$tool" ] && [ -n "$stage" ]; then
  for f in plain-text plain-picture plain-one; do
    mkdir -p "$work/in-$f"
    cp "$corpus/$f" "$work/in-$f/x.bin"
    "$tool" pack "$work/$f.dat" "$work/in-$f" --stages="$stage"
    tail -c +65 "$work/$f.dat" >"$corpus/stream-$f"  # one entry: its bytes follow the 16-byte header and one record
  done
fi
