#!/usr/bin/env bash
# Seed corpus of the script interpreter fuzz target: a few valid stored scripts made with morivane-tool asm.
# Arguments: corpus directory, build directory (holding morivane-tool).
set -euo pipefail
corpus=$1
tool=$2/morivane-tool
mkdir -p "$corpus"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat >"$work/control.txt" <<'TXT'
  SetVar var=0 value=0
loop:
  AddVar var=0 value=1
  JumpIfLess var=0 value=5 target=loop
  JumpIfGreater var=0 value=4 target=flags
  EndScript
flags:
  SetFlag scene=3
  SetGlobalFlag flag=2
  JumpIfGlobalFlag flag=2 target=done
  SetDay day=-1
done:
  SetAppMode mode=7
TXT

cat >"$work/message.txt" <<'TXT'
  SetMessageId id=12
  Message text="♯ゆり＄こんにちは<漢<かん>字。"
  BalloonMessage x=100 y=200 text="ふきだし"
  ClearChoices
  AddChoice text="進む" target=go
  AddChoice text="戻る" target=back
  ShowChoices set=1
go:
  LoadScript name="a.s"
back:
  EndScript
TXT

cat >"$work/stage.txt" <<'TXT'
  Wait time=100
  Transition code=39 time=500
  Pan picture=1 easing=2 blend=1 fromX=0 fromY=0 toX=100 toY=0 time=300
  TintFade index=1 time=300 alpha=128 red=255
  WaitTimer layer=2 time=40
  EmoteIcon slot=2 icon=3 time=500
  LoadBackground picture=1 name="bg01.bmp"
  PlayBgm loop=1 name="ama03"
  StartShake kind=2 loop=1 amplitude=8 period=200
  StopShake
  Eyecatch variant=1
  EndScript
TXT

for t in control message stage; do
  "$tool" asm "$work/$t.txt" "$corpus/seed-$t.s"
done
