// The backlog: the story's message history four entries a page over the stage, scrolled by keys, wheel, arrows and
// the scroll bar, with a click replaying an entry's voice.
#pragma once

#include <cstdint>

#include "platform/geometry.h"
#include "screens/screen.h"

class Picture;

class BacklogScreen final : public Screen {
 public:
  BacklogScreen();
  ~BacklogScreen() override = default;

  void Update(plat::Window* window) override;

  // The four entries from history row `first` on, drawn into the picture.
  void DrawEntries(Picture* picture, int32_t first);
  // Close button, track, thumb and arrows into the picture; sets thumbOffset.
  void DrawScrollBar(plat::Window* window, Picture* picture, int32_t first);

  // Entries of the picture table the screen fills while it runs.
  static constexpr int kPage = 10, kCleanPage = 11, kControls = 12, kVoiceFrame = 13;

  // Areas of areaRects, 1-based.
  enum Area : uint8_t { kNone = 0, kSlot1 = 1, kSlot4 = 4, kUpArrow = 5, kDownArrow = 6, kTrack = 7, kClose = 8 };

  int32_t firstEntry = 0;
  int32_t maxFirstEntry = 0;
  int32_t entryCount = 0;
  int32_t wheelEntryCount = 0;
  int32_t thumbOffset = 0;
  int32_t dragStartOffset = 0;
  uint8_t dragging = 0;
  int32_t dragStartY = 0;
  plat::Window* window = nullptr;
  uint8_t hoveredArea = 0;
  uint8_t previousArea = 0;
  uint32_t stateStart = 0;
  plat::Rect areaRects[8] = {};
  int16_t rubyStartX = 0, rubyEndX = 0, rubyY = 0;
  uint8_t rubyOpen = 0;

 private:
  void Open();
  void FadeIn();
  void Run();
  void FadeOut();
  void Close();
  void Highlight(bool rising);

  void RedrawPage();
  void LeaveTowardsStory();
  void DrawText(Picture* picture, const char* text, int slot);
  void DrawRubyReading(Picture* picture, const char* reading, int length);
};

// The clean page (entry 11) over the whole picture.
void DrawBacklogBackground(Picture* picture);
