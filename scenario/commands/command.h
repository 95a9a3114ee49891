// One script command as its handler sees it, and the handlers, one function per opcode, grouped by what they work
// on: control flow and choices, variables, text and the message window, the stage, the layers, the sound.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/runtime/app.h"
#include "scenario/script_command.h"
#include "scenario/script_engine.h"

struct Command {
  ScriptEngine& engine;
  uint8_t* bytes;  // the command's first byte, inside the script
  const CommandExtent& extent;
  size_t offset;  // of the command from the start of the script

  uint8_t B2() const { return bytes[2]; }
  uint8_t B3() const { return bytes[3]; }
  int32_t Word(int n) const { return ScriptCommand::Word(bytes, n); }
  // The string operand: exactly the stated bytes, cut at a zero inside them.
  std::string_view String() const;
  uint8_t* Next() const { return bytes + extent.headerLength + extent.stringLength; }

  // The usual end of a command: the next mode, and the program counter on the next command.
  void Proceed(AppMode mode = AppMode::Script) const;
  // A jump inside the script; outside it the script stops with its box and false comes back.
  bool JumpTo(int32_t target) const;
  // Variable 0-127, or null after the stop box.
  int32_t* Variable(int64_t number) const;
  void Stop(std::string_view why) const;
};

using CommandHandler = void (*)(const Command&);

namespace commands {

// control_commands.cpp
void EndScript(const Command& c);
void LoadScript(const Command& c);
void SetAppMode(const Command& c);
void JumpIfEqual(const Command& c);
void JumpIfNotEqual(const Command& c);
void JumpIfGreater(const Command& c);
void JumpIfLess(const Command& c);
void JumpIfGreaterEqual(const Command& c);
void JumpIfLessEqual(const Command& c);
void Jump(const Command& c);
void ShowChoices(const Command& c);
void ClearChoices(const Command& c);
void AddChoice(const Command& c);
void SetFlag(const Command& c);
void SetGlobalFlag(const Command& c);
void JumpIfGlobalFlag(const Command& c);
void SetScriptTag(const Command& c);
void Reserved48(const Command& c);
void Reserved49(const Command& c);
void Reserved50(const Command& c);

// variable_commands.cpp
void SetVar(const Command& c);
void AddVar(const Command& c);

// text_commands.cpp
void Message(const Command& c);
void SetMessageId(const Command& c);
void BalloonMessage(const Command& c);
void SetWindowStyle(const Command& c);
void ShowSelectBase(const Command& c);
void HideWindow(const Command& c);

// stage_commands.cpp
void Wait(const Command& c);
void LoadBackground(const Command& c);
void LoadDayBackground(const Command& c);
void ClearCharacters(const Command& c);
void LoadCharacter(const Command& c);
void ShowCharacter(const Command& c);
void Transition(const Command& c);
void Quake(const Command& c);
void FillPicture(const Command& c);
void TintStage(const Command& c);
void Pan(const Command& c);
void CopyRect(const Command& c);
void CreatePicture(const Command& c);
void SetDay(const Command& c);
void SetSnowStyle(const Command& c);
void Eyecatch(const Command& c);
void BlackOut(const Command& c);
void SetScreenEffect(const Command& c);
void TintFade(const Command& c);
void ShowCharacterFaded(const Command& c);
void EmoteIcon(const Command& c);
void SelectBackdrop(const Command& c);
void ChapterCurtain(const Command& c);
void StartShake(const Command& c);
void StopShake(const Command& c);

// layer_commands.cpp
void LoadOverlay(const Command& c);
void SetLayerTarget(const Command& c);
void ReleaseOverlays(const Command& c);
void SetLayerMotion(const Command& c);
void FadeLayer(const Command& c);
void WaitTimer(const Command& c);
void ResetLayerMotion(const Command& c);
void StartTimer(const Command& c);
void DrawLayer(const Command& c);
void Reserved66(const Command& c);

// sound_commands.cpp
void PlayBgm(const Command& c);
void StopBgm(const Command& c);
void FadeOutBgm(const Command& c);
void PlayBgmFadeIn(const Command& c);
void LowerBgm(const Command& c);
void PlayVoice(const Command& c);
void PlaySe(const Command& c);
void StopSe(const Command& c);
void FadeOutAmbient(const Command& c);
void PlaySeFadeIn(const Command& c);

}  // namespace commands
