// The event-picture gallery, first of the extras: ten pages of twenty thumbnail slots, each slot a picture with up to
// twelve variants of which only those seen in the story can be viewed, full screen, with large pictures dragged.
#pragma once

#include <cstdint>

#include "platform/geometry.h"
#include "screens/screen.h"

class Picture;

class CgGalleryScreen final : public Screen {
 public:
  CgGalleryScreen() = default;
  void Update(plat::Window* window) override;

  // Recomputes the current page's variantTotals and badgeCounts and draws the badge of every slot seen at all.
  void DrawCounts(Picture* target);

  // `state` (the base's): 0 open, 1 fade-in, 2 the page, 9 page change, 5 fade to a picture, 6 viewer, 7 fade back,
  // 8 title tab glow, 3 exit fade, 4 leave.
  uint8_t hoveredSlot = 0;  // 1-20, only a slot with a seen variant; 0 none
  uint8_t previousSlot = 0;
  uint8_t hoveredPage = 0;  // page button 1-10, never the current page; 0 none
  uint8_t previousPage = 0;
  uint8_t hoveredTab = 0;  // 2-4; 0 none
  uint8_t previousTab = 0;
  uint8_t largePicture = 0;              // the viewed picture is wider than 800 or taller than 600
  int32_t dragLastX = 0, dragLastY = 0;  // both 0: no drag under way
  int32_t scrollX = 0, scrollY = 0;      // requested top-left of the shown part of a large picture
  uint32_t stateStart = 0;
  int8_t page = 0;  // 0-9
  plat::Rect slotRects[20] = {};
  plat::Rect pageRects[10] = {};
  plat::Rect tabRects[4] = {};
  int32_t viewX = 0, viewY = 0;
  int32_t sourceX = 0, sourceY = 0;
  int32_t viewWidth = 0, viewHeight = 0;
  uint8_t seenCounts[20] = {};  // per slot of the page: its 12 flags summed in a byte
  int32_t variant = 0;          // the viewed variant, 0-11
  uint8_t variantTotals[20] = {};
  uint8_t badgeCounts[20] = {};
  uint8_t hoverSoundPending = 0;

 private:
  void Open();
  void FadeIn();
  void Run(plat::Window* window);
  void ChangePage();
  void OpenViewer(int v, bool fromSlot);
  void FadeToPicture();
  void View(plat::Window* window);
  void CloseViewer();
  void FadeBack();
  void FlashButton();
  void ExitFade();
  void Leave();

  int Slot() const { return hoveredSlot - 1; }
  void CountSeen();
  // The first variant from `from` with its seen flag set, among the slot's named variants; -1 when there is none.
  int SeenVariantFrom(int from) const;
  void PredictSlotPictures() const;  // the hovered slot's seen variants and the tabs' pictures
  void DrawPageButton(Picture* target, int j, bool hover);
  void DrawPageNumber(Picture* target);
  void DrawSeenTotal(Picture* target);
};
