// The pieces the three extras screens (gallery, scene list, music room) share: the tab bar and its sounds, the music
// they keep playing, the grid of frames and thumbnails, the small digits, the title tab's glow, the exit fade and the
// cross-fades between whole pictures. Each screen passes its own picture entries.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/geometry.h"

class Picture;

namespace extras {

// ---- the tab bar: 1 gallery, 2 scene list, 3 music room, 4 back to the title ----
inline constexpr int kTabCount = 4;
plat::Rect TabRect(int tab);  // tab 1-4
// Tabs 1-3 into the target: `selected` in its selected cell, the other two in their normal cells.
void DrawTabBar(Picture* target, Picture* parts, int selected);
// The tab under (x, y), 1-4; 0 for none and for the screen's own tab.
int HitTab(int x, int y, int self);
// A change of the hovered tab on the screen: the old one's area restored from the clean base and its normal cell
// drawn (tab 4 has none), then the new one's area restored and its hover cell drawn.
void ShowTabHover(Picture* screen, Picture* clean, Picture* parts, int previous, int hovered);
// A click on a tab: its sound; tabs 1-3 switch the mode at once. True for tab 4, whose glow the screen then runs.
bool ClickTab(int tab);

// The pictures the tabs open on (each extras screen names them, with the title's, while it is up).
std::vector<std::string> PicturesToCome();
// Names `first`, then them and the title's to the picture cache.
void PredictTabPictures(std::vector<std::string> first = {});

// ---- music ----
inline constexpr const char* kExtrasMusic = "ama04.ogg";
// The music channel stopped and deleted, if there is one.
void StopMusic();
// The extras keep "ama04.ogg" playing and replace any other music with it (the name is recorded even with music off).
void ApplyMusicRule();
// The music ApplyMusicRule would start, decoded ahead (none when it would keep what plays, or music is off).
void PredictMusicRule();
// A track started looped from the music folder and recorded as the playing music; nothing at all with music off.
void StartTrack(std::string_view name);

// ---- the grid: slot k (0-based) in column k mod 5, row k / 5 ----
inline constexpr int kThumbW = 142, kThumbH = 106;
plat::Rect GridSlotRect(int k);  // the hit rectangle, which is where the thumbnail goes
// Every slot's frame (the `hovered` one, 1-based, as the added glow frame) and the thumbnail of each slot whose
// `seen` entry is not 0.
void DrawGrid(Picture* target, Picture* parts, Picture* thumbnails, int count, const uint8_t* seen, int hovered);

// ---- digits of "system\page0-9.bmp": 0-9, and 10 the slash; other values lie outside the sheet ----
inline constexpr int kSlash = 10;
void DrawDigit(Picture* target, Picture* digits, int64_t digit, int x, int y);

// ---- timed pieces; each returns true when it is over (or skipped) ----
// The glow of the title tab over 300 ms.
bool FlashTitleTab(Picture* screen, Picture* clean, Picture* parts, uint32_t start);
// The parts sheet fading out over the page as composed, 500 ms; at the end the page alone is on the screen.
bool ExitFade(Picture* screen, Picture* composed, Picture* parts, uint32_t start);
// One frame of a cross-fade over the whole screen from `from` to `to`, its level written into the story's screen
// level; at the end `to` is copied to the screen.
bool CrossFadeStep(Picture* from, Picture* to, uint32_t start, uint32_t durationMs);

}  // namespace extras
