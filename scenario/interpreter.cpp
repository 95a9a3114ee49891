// The interpreter: the script loader, one command per frame measured against the opcode table and handed to its
// handler (scenario/commands/), and the stop box of a script that cannot run on.
#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

#include "engine/resource/resource_file.h"
#include "engine/resource/resource_paths.h"
#include "engine/runtime/app.h"
#include "engine/runtime/interface_sound.h"
#include "engine/sound/sound_channel.h"
#include "platform/cp932.h"
#include "platform/dialogs.h"
#include "platform/host.h"
#include "scenario/commands/command.h"
#include "scenario/fixed_field.h"
#include "scenario/opcode_runs.h"
#include "scenario/picture_prediction.h"
#include "scenario/script_engine.h"

namespace {

// Misspelt on purpose: the script error boxes have always shown exactly this caption; do not correct it.
constexpr const char* kErrorCaption = "Erorr";

// One handler per opcode value; the invalid values 31 and 32 have none and never get this far. Which values got one
// is kept beside the handlers: GCC's sanitized builds take no compare of a function's address in a constant
// expression, and the check below must hold in every build.
struct HandlerTable {
  std::array<CommandHandler, kOpcodeCount> handlers{};
  std::array<bool, kOpcodeCount> set{};
};

constexpr HandlerTable kHandlerTable = [] {
  HandlerTable t;
  auto at = [&t](Opcode op, CommandHandler h) {
    t.handlers[static_cast<size_t>(op)] = h;
    t.set[static_cast<size_t>(op)] = true;
  };
  using namespace commands;
  at(Opcode::Message, Message);
  at(Opcode::EndScript, EndScript);
  at(Opcode::LoadScript, LoadScript);
  at(Opcode::SetAppMode, SetAppMode);
  at(Opcode::SetVar, SetVar);
  at(Opcode::AddVar, AddVar);
  at(Opcode::JumpIfEqual, JumpIfEqual);
  at(Opcode::JumpIfNotEqual, JumpIfNotEqual);
  at(Opcode::JumpIfGreater, JumpIfGreater);
  at(Opcode::JumpIfLess, JumpIfLess);
  at(Opcode::JumpIfGreaterEqual, JumpIfGreaterEqual);
  at(Opcode::JumpIfLessEqual, JumpIfLessEqual);
  at(Opcode::SetMessageId, SetMessageId);
  at(Opcode::Jump, Jump);
  at(Opcode::Wait, Wait);
  at(Opcode::LoadBackground, LoadBackground);
  at(Opcode::LoadDayBackground, LoadDayBackground);
  at(Opcode::ClearCharacters, ClearCharacters);
  at(Opcode::LoadCharacter, LoadCharacter);
  at(Opcode::ShowCharacter, ShowCharacter);
  at(Opcode::Transition, Transition);
  at(Opcode::Quake, Quake);
  at(Opcode::FillPicture, FillPicture);
  at(Opcode::TintStage, TintStage);
  at(Opcode::Pan, Pan);
  at(Opcode::CopyRect, CopyRect);
  at(Opcode::CreatePicture, CreatePicture);
  at(Opcode::ShowChoices, ShowChoices);
  at(Opcode::ClearChoices, ClearChoices);
  at(Opcode::AddChoice, AddChoice);
  at(Opcode::SetFlag, SetFlag);
  at(Opcode::SetGlobalFlag, SetGlobalFlag);
  at(Opcode::PlayBgm, PlayBgm);
  at(Opcode::StopBgm, StopBgm);
  at(Opcode::FadeOutBgm, FadeOutBgm);
  at(Opcode::PlayBgmFadeIn, PlayBgmFadeIn);
  at(Opcode::LowerBgm, LowerBgm);
  at(Opcode::PlayVoice, PlayVoice);
  at(Opcode::PlaySe, PlaySe);
  at(Opcode::StopSe, StopSe);
  at(Opcode::FadeOutAmbient, FadeOutAmbient);
  at(Opcode::PlaySeFadeIn, PlaySeFadeIn);
  at(Opcode::SetDay, SetDay);
  at(Opcode::SetSnowStyle, SetSnowStyle);
  at(Opcode::Eyecatch, Eyecatch);
  at(Opcode::BlackOut, BlackOut);
  at(Opcode::Reserved48, Reserved48);
  at(Opcode::Reserved49, Reserved49);
  at(Opcode::Reserved50, Reserved50);
  at(Opcode::SetScriptTag, SetScriptTag);
  at(Opcode::JumpIfGlobalFlag, JumpIfGlobalFlag);
  at(Opcode::LoadOverlay, LoadOverlay);
  at(Opcode::SetLayerTarget, SetLayerTarget);
  at(Opcode::BalloonMessage, BalloonMessage);
  at(Opcode::SetScreenEffect, SetScreenEffect);
  at(Opcode::SetWindowStyle, SetWindowStyle);
  at(Opcode::ReleaseOverlays, ReleaseOverlays);
  at(Opcode::SetLayerMotion, SetLayerMotion);
  at(Opcode::FadeLayer, FadeLayer);
  at(Opcode::TintFade, TintFade);
  at(Opcode::WaitTimer, WaitTimer);
  at(Opcode::ResetLayerMotion, ResetLayerMotion);
  at(Opcode::StartTimer, StartTimer);
  at(Opcode::DrawLayer, DrawLayer);
  at(Opcode::Reserved66, Reserved66);
  at(Opcode::ShowCharacterFaded, ShowCharacterFaded);
  at(Opcode::EmoteIcon, EmoteIcon);
  at(Opcode::ShowSelectBase, ShowSelectBase);
  at(Opcode::SelectBackdrop, SelectBackdrop);
  at(Opcode::ChapterCurtain, ChapterCurtain);
  at(Opcode::HideWindow, HideWindow);
  at(Opcode::StartShake, StartShake);
  at(Opcode::StopShake, StopShake);
  return t;
}();

constexpr bool EveryValidOpcodeHasAHandler() {
  for (int op = 0; op < kOpcodeCount; ++op) {
    if (IsValidOpcode(static_cast<uint8_t>(op)) != kHandlerTable.set[op]) return false;
  }
  return true;
}
static_assert(EveryValidOpcodeHasAHandler());

}  // namespace

bool ScriptEngine::ReadScriptFile(std::string_view name, std::vector<uint8_t>& bytes) {
  // Script names come from scripts and saved games: one that would leave the script folder is not found.
  if (!StaysInFolder(name)) return false;
  SetBaseDirectory(ResourceDirectories::GetDirectory(ResourceKind::Script));
  ResourceFile file;
  // Jump targets and the size are 32-bit signed: a larger file cannot be a script.
  if (!file.Load(name) || file.GetSize() > 0x7FFFFFFEu) return false;
  const uint8_t* data = file.GetData();
  bytes.assign(data, data + file.GetSize());
  return true;
}

uint8_t* ScriptEngine::LoadScript(std::string_view name) {
  // The new file is read before anything changes: a script that cannot be opened stops the story with a box and
  // leaves the engine as it was.
  std::vector<uint8_t> stored;
  if (!ReadScriptFile(name, stored)) {
    StopScript("cannot be opened", 0, name);
    return nullptr;
  }
  return UseScript(name, std::move(stored));
}

uint8_t* ScriptEngine::UseScript(std::string_view name, std::vector<uint8_t> stored) {
  snowArea = {0, 0, plat::kScreenWidth, plat::kScreenHeight};
  CopyField(theApp->scriptName, name);
  // A voice never outlives its script.
  DeleteVoiceSlot();
  scriptSize = static_cast<int32_t>(stored.size());
  for (auto& b : stored) b = static_cast<uint8_t>(~b);
  stored.push_back(0);
  scriptBuffer = std::move(stored);
  scriptBase = programCounter = resumePosition = scriptBuffer.data();
  return scriptBase;
}

int32_t ScriptEngine::ProgramOffset() const {
  return programCounter && scriptBase ? static_cast<int32_t>(programCounter - scriptBase) : 0;
}

void ScriptEngine::StopScript(std::string_view why, size_t offset, std::string_view script) {
  if (script.empty()) script = theApp->scriptName;
  char at[32];
  std::snprintf(at, sizeof at, " at offset 0x%zx", offset);
  const std::string text = "Script \"" + plat::ShownNameCp932(script.substr(0, std::min<size_t>(script.size(), 255))) +
                           "\" stops: " + std::string(why) + at;
  plat::host().dialogs->Show(text, kErrorCaption, plat::BoxKind::Ok, true);
  theApp->mode = replayMode ? AppMode::SceneReplay : AppMode::Title;
}

bool ScriptEngine::Step() {
  if (!scriptBase || !programCounter) {
    StopScript("no script is loaded", 0);
    return true;
  }
  // Compared as offsets: a counter outside the buffer is never dereferenced.
  const auto offset = static_cast<size_t>(programCounter - scriptBase);
  if (programCounter < scriptBase || offset >= static_cast<size_t>(scriptSize)) {
    StopScript("the program counter leaves the script", offset);
    return true;
  }
  const uint8_t opcode = *programCounter;
  if (!IsValidOpcode(opcode)) {
    // Shown once, then the story stops as for every other script fault: the script cannot move past it.
    char text[64];
    std::snprintf(text, sizeof text, "Not Found ScrNo\n[%8d][0x%06zx]", opcode, offset);
    plat::host().dialogs->Show(text, kErrorCaption, plat::BoxKind::Ok, true);
    theApp->mode = replayMode ? AppMode::SceneReplay : AppMode::Title;
    return true;
  }
  const auto extent = MeasureCommand(std::span<const uint8_t>(scriptBase, static_cast<size_t>(scriptSize)), offset);
  if (!extent) {
    StopScript("a command reaches past the end of the script or has a header length of 0", offset);
    return true;
  }
  PredictPicturesAhead(*this);
  PredictSoundsAhead(*this);
  Dispatch(programCounter, *extent);
  return true;
}

bool ScriptEngine::JumpTo(int32_t target, size_t commandOffset) {
  if (target < 0 || target >= scriptSize) {
    StopScript("a jump target lies outside the script", commandOffset);
    return false;
  }
  programCounter = scriptBase + target;
  return true;
}

void ScriptEngine::Dispatch(uint8_t* command, const CommandExtent& extent) {
  const Command c{*this, command, extent, static_cast<size_t>(command - scriptBase)};
  ++opcodeRuns[command[0]];
  kHandlerTable.handlers[command[0]](c);
}

// ---- the handlers' view of their command ----

std::string_view Command::String() const {
  std::string_view s(reinterpret_cast<const char*>(bytes + extent.headerLength), extent.stringLength);
  return s.substr(0, std::min(s.size(), s.find('\0')));
}

void Command::Proceed(AppMode mode) const {
  theApp->mode = mode;
  engine.programCounter = Next();
}

bool Command::JumpTo(int32_t target) const { return engine.JumpTo(target, offset); }

int32_t* Command::Variable(int64_t number) const {
  if (number < 0 || number >= static_cast<int64_t>(std::size(engine.variables))) {
    Stop("a variable number is outside 0-127");
    return nullptr;
  }
  return &engine.variables[number];
}

void Command::Stop(std::string_view why) const { engine.StopScript(why, offset); }
