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

# The stage, layer and sound commands with their pictures (the fuzz world provides bg, ov, kad100a and the band).
cat >"$work/story.txt" <<'TXT'
  SetScreenEffect effect=1
  SetSnowStyle style=2
  SetDay day=11
  LoadDayBackground picture=1 name="bg.bmp"
  LoadBackground picture=1 name="bg.bmp"
  LoadCharacter slot=2 name="kad100a.bmp"
  ShowCharacter slot=2 face=7 x=400 y=0
  ShowCharacterFaded slot=2 face=1 time=10
  LoadOverlay layer=1 name="ov.bmp"
  SetLayerMotion layer=1 x=10 y=10 w=64 h=48 sx=0 sy=0 sw=64 sh=48 level=2
  SetLayerTarget layer=1 easing=1 x=100 time=50
  FadeLayer layer=1 direction=1 time=50
  StartTimer layer=1
  DrawLayer layer=1
  ResetLayerMotion
  CreatePicture picture=20 width=40 height=30
  CopyRect picture=20 source=0 sx=5 sy=5 w=40 h=30
  FillPicture picture=1 colour=0x203040
  TintStage alpha=64 red=255 green=160 blue=64
  BlackOut picture=1
  ReleaseOverlays
  HideWindow
  SetWindowStyle style=1
  ShowSelectBase
  SetWindowStyle style=2
  SetWindowStyle style=0
  StartShake kind=3 loop=1 amplitude=6 period=200
  StopShake
  ChapterCurtain chapter=0
  ClearCharacters
  PlayBgm loop=1 name="ama01"
  LowerBgm
  FadeOutBgm time=100
  PlayBgmFadeIn loop=1 time=100 name="ama02"
  PlayVoice name="kad_0001"
  PlaySe channel=1 loop=1 name="amb_rain"
  PlaySe channel=0 name="se_door"
  FadeOutAmbient time=100
  StopSe
  PlaySeFadeIn channel=1 time=100 name="amb_wind"
  StopBgm
  Reserved66 value=1
  EndScript
TXT
"$tool" asm "$work/story.txt" "$corpus/seed-story.s"

# The demo's own story scripts.
repo=$(cd "$(dirname "$0")/../.." && pwd)
for text in "$repo"/tools/morivane-tool/demo/scripts/*.txt; do
  "$tool" asm "$text" "$corpus/demo-$(basename "$text" .txt).s"
done
