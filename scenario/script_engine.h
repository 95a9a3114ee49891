// The one scenario object: the loaded script and its interpreter state, the story's run flags and stage state, and the
// working state of every story mode.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/geometry.h"
#include "scenario/script_command.h"

namespace plat {
class Window;
}
class Picture;
class PixelBlender;
namespace slots {
struct PanelStyle;
}
enum class AppMode : uint8_t;

// The screen shake that the window's paint applies (filled by op StartShake).
struct ScreenShake {
  uint8_t active = 0;      // the shake runs
  uint8_t loop = 0;        // command byte 3
  uint32_t startTime = 0;  // ms
  uint32_t period = 0;     // ms
  int16_t amplitude = 0;   // pixels
  uint8_t kind = 0;        // 0 horizontal, 1 vertical, 2-5 diagonal, 6 and 7 row waves
  int32_t phase = 0;       // direction of the diagonal kinds: 1 or 2
};

// Flat snow: three groups of 64 particles.
struct SnowFlakeGroup {
  int32_t x[64];
  int32_t y[64];
  int32_t drift[64];
  int32_t speed[64];
  int32_t cell[64];
};
struct SnowFlakes {
  SnowFlakeGroup groups[3];
  int32_t cleared32[64];  // cleared by the constructor, used by nothing else
  int16_t cleared16[64];
  int16_t unused[3];  // never written
};

// {x, y, w, h}
struct SizedRect {
  int32_t x, y, w, h;
};

// The system pictures of the message window and the story modes, all from the folder "system\". The engine creates
// them in its constructor and deletes them in its destructor; a missing file leaves an empty picture.
struct EnginePictureSet {
  Picture* windowSkin = nullptr;       // "system\window.bmp" (or window2/window3 after op SetWindowStyle)
  Picture* clickWait = nullptr;        // "system\c_wait.bmp"
  Picture* selectBase = nullptr;       // "system\select_base.bmp"
  Picture* windowComposite = nullptr;  // the skin's size, green key, skin drawn keyed into it; text is drawn into it
  Picture* emoteIcons = nullptr;       // "system\T_ICON.bmp"
  Picture* snow = nullptr;             // "system\snow.bmp"
  Picture* band = nullptr;             // "system\obi.bmp"
  Picture* dayLabels = nullptr;        // "system\day.bmp"
  Picture* dayStrips = nullptr;        // "system\day2.bmp"
  Picture* systemIcons = nullptr;      // "system\system_icons.bmp"
  Picture* choiceBars = nullptr;       // "system\select_p.bmp"
  Picture* black = nullptr;            // "system\black.bmp"
  Picture* workCopy = nullptr;         // 800x600 copy of the screen (choice menu, cross-fade, window fade-in)
};
extern EnginePictureSet EnginePictures;

// Other pictures and tables owned by the engine.
extern Picture* ScreenSnapshot;     // keyed copy of the game screen without the message window
extern Picture* TransitionMask;     // mask picture of the transition mode
extern Picture* OverlayLayers[5];   // layer 0 is drawn under the snow
extern Picture* FaceFrame[10];      // face sheet of each character slot
extern int16_t SlotSpriteIds[10];   // sprite id of each character slot
extern plat::Rect IconRects[37];    // system icons, numbered from 1 (entry 0 unused)
extern int32_t lastShowPosition;    // word 1 of the most recent op ShowCharacter
extern PixelBlender* pixelBlender;  // the blend modes of the story's drawing
// Slot 00 as the QuickLoad icon last read it (a save record, zero past what the file held).
inline constexpr size_t kQuickLoadBufferSize = 2119544;
extern uint8_t QuickLoadBuffer[kQuickLoadBufferSize];
// Waits for the read of slot 00 into QuickLoadBuffer that the pool may be doing ahead of the icon.
void AwaitQuickLoadRead();

class ScriptEngine;
// The one engine, from window creation to window destruction; null outside that time.
extern ScriptEngine* theScriptEngine;

// When the engine's constructor decodes the system pictures: before it returns, or on the worker pool while the
// window comes up (AwaitSystemPictures then finishes them before anything draws); or only those EnginePictures does
// not hold, when whoever ended the engine before kept its pictures there as they were decoded (a fuzz target that
// makes an engine for each input).
enum class SystemPictureLoad { Now, OnPool, Kept };

class ScriptEngine {
 public:
  explicit ScriptEngine(plat::Window* window, SystemPictureLoad load = SystemPictureLoad::Now);
  ~ScriptEngine();
  ScriptEngine(const ScriptEngine&) = delete;
  ScriptEngine& operator=(const ScriptEngine&) = delete;

  // Waits for the system pictures decoded on the pool, then builds the window composite from the skin; returns at
  // once when they are done.
  void AwaitSystemPictures();

  // Loads and decodes a script file; returns its start, which becomes the program counter. A script that cannot be
  // opened shows a box and returns null, leaving App::mode at the title (or the scene list in a replay).
  uint8_t* LoadScript(std::string_view name);
  // The second half of LoadScript: takes the stored (complemented) bytes of a script that has been read.
  uint8_t* UseScript(std::string_view name, std::vector<uint8_t> stored);
  // AppMode::Script: runs one command.
  bool Step();

  // Mode handlers that App::RunFrame dispatches to.
  bool RunMessageWindow(const char* text);
  bool RunVerticalText(const char* text);
  bool RunVoiceWait();
  bool RunBalloonWindow(const char* text);
  bool RunChoiceMenu();
  bool RunTransitionEffect(uint8_t code, int32_t duration);
  bool RunQuake(uint8_t kind, int32_t duration);
  bool RunPan();
  bool RunWait();
  bool RunTintFade();
  bool RunLayerWait();
  bool RunCrossFade();
  bool RunEmoteIcon();
  bool RunWindowFadeIn();
  bool RunSelectBackdrop();
  bool RunDateCard();
  bool RunEyecatch();
  bool RunPrologue();
  bool RunChapterCurtain();
  bool RunAnnSequence();
  bool RunGameOver();
  bool RunQuickSave();
  bool RunQuickLoad();

  // Frame end work of App::Redraw.
  bool OnSystemIcon(uint8_t icon, int unused);
  bool ComposeScreen();
  bool DrawMessageWindow();
  bool DrawSnow(uint8_t flat);
  // Pixel offset of the running screen shake for a window row (the paint shifts its copy by it).
  int16_t ShakeOffset(int row);

  // Offset of the program counter from the start of the script (for saves and messages).
  int32_t ProgramOffset() const;

  // ---- timed story effects (transition, quake, pan, wait, tint, layer wait, cross-fade, emote) ----
  // Advances one overlay layer's level fade and eased motion to the current time; layers 0-4.
  void UpdateLayerTween(int layer);
  // ---- end of timed story effects ----

  // ---- Story text: markup and the text windows (message_markup.cpp, modes/message_window.cpp,
  // modes/vertical_text.cpp, modes/voice_wait.cpp) ----
  // Performs the tag whose "#" is at text (byte `index` of the message); returns the index after its closing "#".
  // An unknown letter or a tag without its closing mark does nothing and returns index + 2.
  int RunTextTag(const char* text, int index);
  // Draws the reading after the ruby's second "<" (at text, byte `index`) over its base; returns the index after ">".
  int DrawRuby(const char* text, int index);
  // A right click on a typing or finished page: the system menu, or in a replay the question whether to stop it.
  bool HandleMessageRightClick();
  // The system icon 1-6 under the pointer, 0 for none.
  uint8_t HitTestSystemIcons();
  // Stage hooks of the "#f" and "#p" tags: the face cell (x, y, w, h) of a slot's sprite from the face table, false
  // when it has none (markup_stage_hooks.cpp); and the clearing of the slots and overlays that op ClearCharacters
  // also does, leaving the base frame and snow area alone (commands/stage_commands.cpp).
  bool MarkupFaceCell(int slot, int16_t (&cell)[4]) const;
  void MarkupClearCharacters();
  // ---- end of story text ----

  // ---- members, in declaration order ----
  uint8_t pageAtOnce = 0;
  uint8_t skipOn = 0;
  uint8_t autoOn = 0;
  uint8_t day = 6;
  uint8_t snowStyle = 1;
  uint8_t skipWaits = 0;
  uint8_t choiceSet = 0;
  uint8_t replayMode = 0;
  ScreenShake shake;
  uint8_t bgmPlaying = 0;
  uint8_t ambientPlaying = 0;
  uint8_t balloonPage = 0;
  int16_t balloonX = 0, balloonY = 0;
  uint8_t scriptTag = 0;
  uint8_t reservedByte = 0;
  uint8_t bgmLowered = 0;
  char lineVoice[256] = {};
  char plainTextNoRuby[256] = {};
  char pendingVoice[256] = {};
  uint8_t voiceChained = 0;
  int32_t bgmFadeTime = 0;
  uint8_t spareFadeByte = 0;  // written by FadeOutBgm and PlayBgmFadeIn, read by nothing
  int32_t seFadeTime = 0;
  uint8_t seFadeChannel = 0;
  int32_t backgroundColour = 0;
  int32_t tintColour = 0;
  int32_t blackOut = 0;
  int32_t messageId = 0;
  uint8_t openedInGame = 0;
  uint8_t windowStyle = 0;
  std::string speakerName;  // empty: no speaker
  uint8_t overlayEffect = 0;
  SizedRect chapterTitleRects[6][2] = {};
  uint8_t chapter = 0;
  uint8_t iconPhase = 0, iconBusy = 0, hoveredIcon = 0;
  uint32_t iconStartTime = 0;
  uint8_t iconFrame = 0;
  int16_t iconPathX[39] = {};
  int16_t iconPathY[39] = {};
  int16_t iconPathY2[34] = {};
  uint8_t iconPathAlpha[40] = {};
  std::string currentBgmName;  // empty: no script music
  uint8_t dayBandShown = 0;
  int16_t screenLevel = 0;
  plat::Rect snowArea{0, 0, plat::kScreenWidth, plat::kScreenHeight};
  SnowFlakes snowFlakes = {};
  void* workerThread = nullptr;  // nothing starts it
  uint8_t workerRunning = 1;
  uint32_t snowTick = 0;
  uint8_t screenEffect = 0;
  uint8_t snow3d = 0;
  uint8_t reserved66 = 0;
  uint8_t hoveredButton = 0, previousButton = 0;
  uint8_t windowHidden = 0;
  int32_t speakerLength = 0;
  int32_t textIndex = 0;  // an int, not a byte: a page ends when the index reaches or passes its length
  uint8_t lineBytes = 0;
  uint8_t lineCount = 0;
  int16_t penX = 0, penY = 0;
  int16_t rubyX = 0, rubyY = 0;
  uint8_t rubyOpen = 0;
  int16_t rubyEndX = 0;
  uint8_t windowShown = 0;
  int16_t saveDate[5] = {};
  uint8_t modeStep = 0;
  uint8_t quickButton = 0, quickPreviousButton = 0, quickState = 0;
  uint32_t quickStateStart = 0;
  plat::Rect quickRects[3] = {};
  std::string messageText;
  uint32_t balloonStart = 0;
  int32_t balloonHeight = 0;
  int16_t balloonWidth = 0;
  int16_t balloonLines = 0, balloonLineBytes = 0;
  uint32_t clickWaitStart = 0;
  uint32_t clickWaitCells = 0;
  uint32_t textEndTime = 0;
  uint32_t glyphTime = 0;
  std::string choiceText[3];
  int32_t choiceTarget[3] = {};
  uint8_t choiceLength[3] = {};
  uint8_t choiceCount = 0;
  uint8_t hoveredChoice = 0, previousChoice = 0;
  int16_t quickGlideTarget[2] = {};
  int16_t quickGlideStart[2] = {};
  std::vector<uint8_t> scriptBuffer;  // the decoded file and one zero byte
  uint8_t* scriptBase = nullptr;
  uint8_t* programCounter = nullptr;
  uint8_t* resumePosition = nullptr;
  int32_t scriptSize = 0;
  int32_t variables[128] = {};
  uint8_t panBlend = 0;
  int16_t panFrom[2] = {};
  int16_t panTo[2] = {};
  uint32_t panTime = 0;
  int32_t duration = 0;
  uint8_t type = 0;
  uint16_t level = 0;
  uint16_t waveAmplitude = 0, waveAmplitude2 = 0;
  int16_t layerMotion[27][5] = {};
  uint32_t fadeTime[5] = {}, tweenTime[5] = {}, timerStart[5] = {}, timerLength[5] = {}, fadeStart[5] = {};
  uint8_t layerActive[5] = {}, fadeOut[5] = {}, fading[5] = {};
  uint8_t waitLayer = 0;
  uint8_t anyFading = 0;
  uint32_t tintArgb = 0;
  uint8_t index = 0;
  uint32_t stepStart = 0;
  int32_t effectDuration = 0;
  uint8_t effectType = 0;
  // Whether the running transition has drawn a frame: one skipped before its first frame ends on the new stage.
  bool transitionDrawn = false;
  plat::Rect choiceRects[3] = {};
  int32_t glyphPlaces[5][4] = {};
  int32_t glyphFrame[5] = {};
  uint32_t glyphStart[5] = {};
  uint8_t glyphStarted[5] = {};
  plat::Window* hwnd = nullptr;

 private:
  struct PendingPictures;
  std::shared_ptr<PendingPictures> pendingPictures;

  friend struct Command;  // the command handlers (scenario/commands/) stop the script and jump through these

  // The script cannot run on: one box naming the script and the offset, then the title (the scene list in a replay).
  void StopScript(std::string_view why, size_t offset, std::string_view script = {});

 public:
  // The stored bytes of a script file from the script folder or its archive; false when it cannot be opened. Leaves
  // the base directory at the script folder.
  static bool ReadScriptFile(std::string_view name, std::vector<uint8_t>& bytes);

 private:
  // Runs the command at the program counter once its extent is known to lie inside the script.
  void Dispatch(uint8_t* command, const CommandExtent& extent);
  // A jump target inside the script, or nothing (after the stop box) when it lies outside.
  bool JumpTo(int32_t target, size_t commandOffset);

 public:
  // ---- stage, layer and sound commands (scenario/commands/{stage,layer,sound}_commands.cpp) ----
  // Each runs the command at `command`, sets App::mode and moves the program counter past the command.
  void ProceedPast(const CommandExtent& extent, AppMode mode);
  void OpLoadBackground(uint8_t* command, const CommandExtent& extent);
  void OpLoadDayBackground(uint8_t* command, const CommandExtent& extent);
  void OpClearCharacters(uint8_t* command, const CommandExtent& extent);
  void OpLoadCharacter(uint8_t* command, const CommandExtent& extent);
  void SetScrCharSet(uint8_t* command, const CommandExtent& extent);
  void OpShowCharacterFaded(uint8_t* command, const CommandExtent& extent);
  void OpFillPicture(uint8_t* command, const CommandExtent& extent);
  void OpTintStage(uint8_t* command, const CommandExtent& extent);
  void OpBlackOut(uint8_t* command, const CommandExtent& extent);
  void OpLoadOverlay(uint8_t* command, const CommandExtent& extent);
  void OpReleaseOverlays(uint8_t* command, const CommandExtent& extent);
  void OpHideWindow(uint8_t* command, const CommandExtent& extent);
  void OpCopyRect(uint8_t* command, const CommandExtent& extent);
  void OpCreatePicture(uint8_t* command, const CommandExtent& extent);
  void OpSetLayerTarget(uint8_t* command, const CommandExtent& extent);
  void OpSetScreenEffect(uint8_t* command, const CommandExtent& extent);
  void OpSetWindowStyle(uint8_t* command, const CommandExtent& extent);
  void OpSetLayerMotion(uint8_t* command, const CommandExtent& extent);
  void OpFadeLayer(uint8_t* command, const CommandExtent& extent);
  void OpResetLayerMotion(uint8_t* command, const CommandExtent& extent);
  void OpStartTimer(uint8_t* command, const CommandExtent& extent);
  void OpDrawLayer(uint8_t* command, const CommandExtent& extent);
  void OpReserved66(uint8_t* command, const CommandExtent& extent);
  void OpShowSelectBase(uint8_t* command, const CommandExtent& extent);
  void OpChapterCurtain(uint8_t* command, const CommandExtent& extent);
  void OpStartShake(uint8_t* command, const CommandExtent& extent);
  void OpStopShake(uint8_t* command, const CommandExtent& extent);
  void OpPlayBgm(uint8_t* command, const CommandExtent& extent);
  void OpStopBgm(uint8_t* command, const CommandExtent& extent);
  void OpFadeOutBgm(uint8_t* command, const CommandExtent& extent);
  void OpPlayBgmFadeIn(uint8_t* command, const CommandExtent& extent);
  void OpLowerBgm(uint8_t* command, const CommandExtent& extent);
  void OpPlayVoice(uint8_t* command, const CommandExtent& extent);
  void OpPlaySe(uint8_t* command, const CommandExtent& extent);
  void OpStopSe(uint8_t* command, const CommandExtent& extent);
  void OpFadeOutAmbient(uint8_t* command, const CommandExtent& extent);
  void OpPlaySeFadeIn(uint8_t* command, const CommandExtent& extent);
  // Scatters the snow once into a picture (the day background); scenario/snow_onto.cpp.
  bool DrawSnowOnto(Picture* picture);
  // Body and face of a character slot drawn by source alpha into `target` with the body's top-left at (left, top).
  void DrawCharacter(Picture* target, int slot, uint8_t face, int left, int top);
  // ---- end of the stage, layer and sound commands ----

  // ---- scene composition and the system icons (scenario/scene_compose.cpp, scenario/system_icons.cpp) ----
  // The click-wait mark at the screen position (x, y), built up cell by cell and faded out, while a page waits.
  bool DrawClickWait(int x, int y);
  // The mark starts again from no cells (a page has just completed).
  void ResetClickWait();
  // The six icons, all but the pressed one while a press runs; the pressed one with its phases and its action.
  bool DrawSystemIcons(uint8_t hovered, int unused);
  bool AnimateSystemIcons(uint8_t unused);
  int16_t clickWaitLevels[8] = {};  // per cell: 0 enlarged, 128 settling, 254 shown
  uint8_t clickWaitFading = 0;      // all eight cells are fading out
  // ---- end of scene composition and the system icons ----
  // ---- saved games (scenario/save_record.cpp) ----
  // After a load: reloads the bodies and face sheets of slots 2-9 from App::slotNames and draws every shown one into
  // `picture` at its saved x and face.
  bool RestoreCharacters(Picture* picture);
  // The size of a script file as LoadScript would read it, or -1 when it cannot be opened (the check before a load).
  static int32_t ScriptFileSize(std::string_view name);
  // ---- end of saved games ----

  // ---- the quick panels (scenario/modes/quick_panels.cpp) ----
  // The date block of the date about to be saved (saveDate and day) at (x, y) and a level.
  void DrawSaveDate(Picture* to, int x, int y, int64_t level);
  // The slide-in's end: the cursor glide (glideState) when the settings ask for it, else the run (runState).
  void EnterQuickPanelRun(uint8_t runState, uint8_t glideState);
  // quickState := state, quickStateStart := now.
  void EnterQuickState(uint8_t state);
  // One frame of a panel's run: a button pressed starts the press (state 5), a right click the way back (state 4).
  // Returns the element clicked (3 the comment field), -1 for a right click, else 0.
  int RunQuickPanelFrame(const slots::PanelStyle& style);
  // The cursor glide onto the panel's first button, then the run (state 3).
  void StepQuickGlide();
  // Back to the game through the closing cross-fade; at its end App::returnMode.
  void LeaveQuickPanel();
  // ---- end of the quick panels ----

  // ---- choice menu and balloon window (scenario/modes/choice_menu.cpp, scenario/modes/balloon_window.cpp) ----
  // One overlay layer (0-4) advanced and drawn onto `target` as the composition draws it onto the screen.
  void DrawOverlayLayer(int layer, Picture* target);
  // ---- end of choice menu and balloon window ----
};
