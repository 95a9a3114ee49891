// The script check screen, a developer tool: a grid of every story script, from which a click starts any of them as
// a replayed scene, and on which scripts are marked (their names then show in yellow), the marks kept in the
// settings. No mode reaches it: the program starts in it on request (`--script-check`).
#pragma once

#include <cstdint>

#include "platform/geometry.h"
#include "screens/screen.h"

class DebugScriptScreen final : public Screen {
 public:
  DebugScriptScreen();
  void Update(plat::Window* window) override;

  // The script under the cursor (1-266), 0 for none; kLeaveToTitle after a right click outside the grid.
  int32_t hoveredScript = 0;
  int32_t previousScript = 0;  // hoveredScript of the previous frame
  uint32_t stateStart = 0;
  uint32_t elapsed = 0;
  plat::Rect cellRects[266] = {};  // script i at i - 1

  static constexpr int32_t kLeaveToTitle = 282;
  static constexpr uint32_t kFadeInMs = 1000, kFadeOutMs = 1500;
  static constexpr int kCellWidth = 100, kCellHeight = 17, kColumns = 8;

 private:
  void Open();
  void FadeIn();
  void Grid(plat::Window* window);
  void FadeOut();
  void Leave();
  int HitTest() const;
  void DrawName(int script, uint32_t colour, int target);
  void RestoreCell(int script);
  void RedrawGrid();
  void StartFadeOut();
};
