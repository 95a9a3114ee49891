// script\0206-01-00.s: the first story day, one step of the demo's plan after another, so that every stage, layer,
// sound and effect command and every text window runs once. Message ids 100-199 are this script's.
#include "demo/demo.h"

namespace demo {

// Registers a single script file, 0206-01-00.s, under Folder::Script; its text is the raw string
// literal passed through Script. Steps run top to bottom in the order of the numbered comments
// inside. Labels such as loop:, a: and choice: are jump targets named by target=. Every
// SetMessageId sits directly before the Message or speaker line it numbers, and the ids used
// (100-123) stay inside this script's 100-199 range. A new message therefore needs an unused id
// from that range.
void AddDayOneScript(DemoGame& game) {
  // Step 12's trace: var 0 starts at 0 and the loop adds 1 until JumpIfLess 0 < 3 fails, leaving
  // it at 3. With 3, each following test is taken: equal to 3, not equal to 9, greater than 0,
  // greater or equal to 3, less or equal to 3, then the plain Jump. So no "分岐エラー" message is
  // reached unless a comparison misbehaves. In step 13, the over branch sets app mode 45, shows a
  // message and jumps back to choice:. The go and show branches instead end in LoadScript of the
  // next day's scripts.
  game.Add(Folder::Script, "0206-01-00.s", Script(R"(# 0206-01-00.s
# 1. The date card of February 6.
SetDay day=6
SetAppMode mode=38

# 2. Snow over the day background with its band, two characters, the music and the rain.
SetScreenEffect effect=1
SetSnowStyle style=2
LoadDayBackground picture=1 name="bg01.bmp"
LoadCharacter slot=2 name="kad100a.bmp"
LoadCharacter slot=3 name="nan100a.bmp"
ShowCharacter slot=2 face=0 x=250 y=0
Transition code=39 time=1000
PlayBgm loop=1 name="ama01"
PlaySe channel=1 loop=1 name="amb_rain"

# 3. Text: narration, a speaker with a voice, a line break mark and a ruby, sizes and a bell, a face change with a
#    chained voice, both characters placed by the text under a speaker with ruby, then the window taken away.
SetMessageId id=100
Message text="雪が降っている。朝から一度も止まない。"
SetMessageId id=101
Message text="♯カド"
PlayVoice loop=0 name="kad_0001"
SetMessageId id=102
Message text="「今日は＄<雪<ゆき>がよく積もるな」"
SetMessageId id=103
Message text="文字が#s20#小さくなり、#s26#元に戻る。#b(0)se_bell#鐘が鳴った。"
PlayVoice loop=0 name="nan_0001"
SetMessageId id=104
Message text="#f(2)[1]#カドの顔が変わる。#v(0)kad_0002#声が続く。"
SetMessageId id=123
Message text="♯ナン"
SetMessageId id=105
Message text="#p(2)[0]250:(3)[2]550#「<二人<ふたり>で見る<雪<ゆき>は、静かだね」"
HideWindow

# 4. Characters again: a cross-fade to another face, an emotion icon, a pause.
ClearCharacters
ShowCharacter slot=3 face=0 x=550 y=0
ShowCharacter slot=2 face=0 x=250 y=0
ShowCharacterFaded slot=2 face=1 time=600
EmoteIcon slot=2 icon=0 time=800
Wait time=500

# 5. Quakes: the window shake after a message, a diagonal quake, a looping shake under a message.
SetMessageId id=106
Message text="足元が揺れた。"
Quake kind=6 time=600
Quake kind=0 time=400
StartShake kind=0 loop=1 amplitude=6 period=200
SetMessageId id=107
Message text="揺れはしばらく続いた。"
StopShake

# 6. Layers: fog on the blend path, light on the alpha path moving and fading in, a wait for the light.
LoadOverlay layer=0 name="ov_fog.bmp"
LoadOverlay layer=1 name="ov_light.bmp"
SetLayerMotion layer=0 x=0 y=0 w=800 h=600 sx=0 sy=0 sw=800 sh=600 level=96
SetLayerMotion layer=1 x=100 y=100 w=400 h=300 sx=0 sy=0 sw=400 sh=300 level=0
SetLayerTarget layer=1 easing=1 x=400 y=150 w=400 h=300 sx=0 sy=0 sw=400 sh=300 time=1500
FadeLayer layer=1 direction=0 time=1000
StartTimer layer=0
StartTimer layer=1
WaitTimer layer=1 time=1500
SetMessageId id=108
Message text="霧の向こうに光が差した。"
DrawLayer layer=0
ResetLayerMotion

# 7. Stage operations: the wide picture and the odd-sized ones, a pan, a picture cut from the stage, a plain colour,
#    a tint, a black-out, a mask wipe and a tint fade.
LoadBackground picture=1 name="f003a.bmp"
LoadOverlay layer=2 name="e001k1.bmp"
LoadOverlay layer=3 name="e001k2.bmp"
LoadOverlay layer=4 name="e001k3.bmp"
ReleaseOverlays
Pan picture=1 easing=1 blend=0 fromX=0 fromY=0 toX=800 toY=0 time=3000
CreatePicture picture=20 width=400 height=300
CopyRect picture=20 x=0 y=0 source=0 sx=200 sy=150 w=400 h=300
FillPicture picture=1 colour=0x203040
TintStage alpha=64 red=255 green=160 blue=64
Transition code=4 time=800
BlackOut picture=1
Transition code=45 time=1000
LoadBackground picture=1 name="e001.bmp"
Transition code=40 time=800
TintFade index=0 time=800 alpha=96 red=0 green=0 blue=64

# 8. Sound operations.
LowerBgm
PlaySe channel=0 loop=0 name="se_door"
FadeOutBgm time=1000
PlayBgmFadeIn loop=1 time=1000 name="ama02"
StopSe
PlaySeFadeIn channel=1 time=1000 name="amb_wind"
SetMessageId id=109
Message text="扉の音のあと、風が吹き始めた。"
FadeOutAmbient time=1000
StopBgm

# 9. Six balloons in a row, the sixth built from the fifth one's skin.
LoadBackground picture=1 name="bg02.bmp"
Transition code=39 time=500
BalloonMessage x=40 y=40 text="ひとつめ"
BalloonMessage x=300 y=60 text="ふたつめ"
BalloonMessage x=80 y=200 text="みっつめ"
BalloonMessage x=320 y=240 text="よっつめ"
BalloonMessage x=60 y=380 text="いつつめ"
BalloonMessage x=420 y=400 text="むっつめ"
SetWindowStyle style=0

# 10. Vertical text over its backdrop, then the second skin.
SetWindowStyle style=1
SetMessageId id=110
Message text="縦書きの頁。「雪」、そして。"
SetMessageId id=111
Message text="二行目の言葉ー続き。"
SelectBackdrop
SetMessageId id=112
Message text="背景を敷いた後の言葉。"
ShowSelectBase
SetWindowStyle style=2
SetMessageId id=113
Message text="二つ目の窓の言葉。"
SetWindowStyle style=0

# 11. A new background, the eyecatch and the first chapter curtain.
LoadBackground picture=1 name="bg03.bmp"
Transition code=39 time=500
SetMessageId id=114
Message text="場面が変わる。"
Eyecatch variant=0
ChapterCurtain chapter=1

# 12. Variables: every conditional jump is taken; falling through shows the error message.
SetVar var=0 value=0
loop:
AddVar var=0 value=1
JumpIfLess var=0 value=3 target=loop
JumpIfEqual var=0 value=3 target=a
SetMessageId id=115
Message text="分岐エラー"
a:
JumpIfNotEqual var=0 value=9 target=b
SetMessageId id=116
Message text="分岐エラー"
b:
JumpIfGreater var=0 value=0 target=c
SetMessageId id=117
Message text="分岐エラー"
c:
JumpIfGreaterEqual var=0 value=3 target=d
SetMessageId id=118
Message text="分岐エラー"
d:
JumpIfLessEqual var=0 value=3 target=e
SetMessageId id=119
Message text="分岐エラー"
e:
Jump target=f
SetMessageId id=120
Message text="分岐エラー"
f:

# 13. The choice: give up (game over, then the choice again), go on, or see the showcase.
LoadBackground picture=1 name="bg02.bmp"
LoadCharacter slot=2 name="kad100a.bmp"
ShowCharacter slot=2 face=0 x=400 y=0
Transition code=39 time=500
SetMessageId id=121
Message text="どうする？"
choice:
ClearChoices
AddChoice text="諦める" target=over
AddChoice text="進む" target=go
AddChoice text="見本を見る" target=show
ShowChoices set=0
over:
SetAppMode mode=45
LoadBackground picture=1 name="bg02.bmp"
Transition code=39 time=500
SetMessageId id=122
Message text="もう一度選ぶ。"
Jump target=choice
go:
LoadScript name="0206-02-00.s"
show:
LoadScript name="0207-01-00.s"
)"));
}

}  // namespace demo
