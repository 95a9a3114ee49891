// The scene list, second of the extras: fifteen scene thumbnails; a scene already seen is replayed from its script,
// whose end comes back to a fresh list.
#pragma once

#include <array>
#include <cstdint>

#include "platform/geometry.h"
#include "screens/screen.h"

// Scene n (1-15) is replayed from entry n; entry 0 is empty.
extern const std::array<const char*, 16> SceneScriptTable;

class SceneReplayScreen final : public Screen {
 public:
  SceneReplayScreen() = default;
  void Update(plat::Window* window) override;

  static constexpr int kScenes = 15;

  // `state` (the base's): 0 open, 1 fade-in, 2 the list, 3 fade to black and the replay, 4 leave, 5 title tab glow.
  uint8_t hoveredScene = 0;  // 1-15, only a seen scene; 0 none
  uint8_t previousScene = 0;
  uint8_t hoveredTab = 0;  // 1, 3 or 4; 0 none
  uint8_t previousTab = 0;
  uint32_t stepStart = 0;
  plat::Rect sceneRects[kScenes] = {};
  plat::Rect tabRects[4] = {};
  uint8_t hoverSoundPending = 0;

 private:
  void Open();
  void FadeIn();
  void Run();
  void StartReplay();
  void Leave();
  void FlashButton();
  static bool Seen(int k);
};
