// The music room, third of the extras: the 23 tracks of the story on two pages of up to 18 rows; a row plays its
// track looped and marks it, the player buttons step to the previous or next track or stop the music.
#pragma once

#include <array>
#include <cstdint>

#include "platform/geometry.h"
#include "screens/screen.h"

class Picture;

// The tracks in the order of the list; the last two stand as "ama23.ogg" before "ama22.ogg".
inline constexpr int kMusicTracks = 23;
extern const std::array<const char*, kMusicTracks> MusicTrackTable;

class MusicRoomScreen final : public Screen {
 public:
  MusicRoomScreen() = default;
  void Update(plat::Window* window) override;

  // The whole list screen redrawn into the target, without hover looks.
  void DrawTrackList(Picture* target);

  static constexpr int kRows = 18;

  // `state` (the base's): 0 open, 1 fade-in, 2 the list, 5 title tab glow, 3 exit fade, 4 leave.
  uint8_t hoveredRow = 0;  // 1-18, only a row holding a track; 0 none
  uint8_t previousRow = 0;
  uint8_t hoveredPage = 0;  // page button 1-2, never the current page; 0 none
  uint8_t previousPage = 0;
  uint8_t hoveredTab = 0;  // 1, 2 or 4; 0 none
  uint8_t previousTab = 0;
  uint8_t hoveredButton = 0;  // 1 previous, 2 stop, 3 next; 0 none
  uint8_t previousButton = 0;
  int8_t page = 0;  // 0-1
  uint32_t stateStart = 0;
  plat::Rect rowRects[kRows] = {};
  plat::Rect pageRects[2] = {};
  plat::Rect tabRects[4] = {};
  plat::Rect buttonRects[3] = {};
  int8_t track = 3;  // the marked track, "ama04.ogg" on opening
  uint8_t hoverSoundPending = 0;

 private:
  void Open();
  void Run();
  void DrawRow(Picture* target, int r, int barRow);
  void DrawPageButtons(Picture* target);
  void DrawPageNumber(Picture* target);
  int TrackOf(int row) const { return kRows * page + row; }
};
