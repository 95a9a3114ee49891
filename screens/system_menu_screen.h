// The system menu over the story: save, load, backlog, settings and exit, the exit panel (return to the title, quit,
// cancel) and its confirmation panel. Driven by the mouse only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/geometry.h"
#include "screens/screen.h"

class SystemMenuScreen final : public Screen {
 public:
  SystemMenuScreen();
  ~SystemMenuScreen() override = default;

  // The pictures the menu opens on, for the picture cache while the story runs.
  static std::vector<std::string> PicturesToCome();

  void Update(plat::Window* window) override;

  // Entries of the picture table the screen fills while it runs.
  static constexpr int kMenuPicture = 30, kMenuOverlay = 31, kStrip = 32, kOpeningCopy = 33, kCorner = 34,
                       kItemParts = 35, kExitCopy = 39, kExitBackdrop = 40, kExitTop = 41, kExitPanel = 42,
                       kConfirmPanel = 43, kExitButtons = 44, kConfirmButtons = 45, kExitCancel = 46;

  uint8_t nextState = 0;
  uint8_t hoveredItem = 0;  // menu item 1-5; in the exit panel its button 1-3 (after it, the exit choice)
  uint8_t previousItem = 0;
  uint8_t confirmItem = 0;  // 1 OK, 2 cancel
  uint8_t previousConfirmItem = 0;
  uint32_t stateStart = 0;
  int32_t separatorOffset[5] = {};
  int32_t separatorY[5] = {};
  uint32_t separatorStart[5] = {};
  plat::Rect itemRects[5] = {};
  plat::Rect panelRects[3] = {};
  uint8_t separatorRunning[5] = {};
  int16_t labelHeights[5] = {};
  int16_t labelTops[5] = {};
  uint8_t glowPhase = 0;  // 0 none, 1 sliding in, 2 steady
  uint32_t glowStart = 0;
  int16_t glideTarget[2] = {};
  int16_t glideOrigin[2] = {};

 private:
  void Open();
  void FadeIn();
  void SlideIn();
  void ShowItems();
  void Run();
  void FadeOut();
  void Act();
  void OpenExitPanel();
  void DimScreen();
  void PopInExitPanel();
  void RunExitPanel();
  void DropExitPanel();
  void AfterExitChoice();
  void OpenConfirmPanel();
  void PopInConfirmPanel();
  void RunConfirmPanel();
  void DropConfirmPanel();
  void AfterConfirmChoice();
  void FinishExit(plat::Window* window);
  void GlideCursor(plat::Window* window);

  // Enters the cursor glide towards (x, y) when the settings ask for it, else goes straight to `then`.
  void StartGlide(int x, int y, uint8_t then);
  void DrawExitPanelAt(int dy);
  void DrawConfirmPanelAt(int dy);
  void ReturnToStory();
};
