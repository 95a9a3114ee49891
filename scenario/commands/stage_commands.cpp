// The stage: backgrounds, characters and pictures, the day and the snow, and the commands that hand a frame-spanning
// effect (wait, transition, quake, pan, tint fade, emote icon, eyecatch, backdrop choice) to its story mode.
#include "platform/byte_order.h"
#include "scenario/commands/command.h"

namespace commands {

void Wait(const Command& c) {
  c.engine.duration = c.Word(1);
  theApp->dirtyRect = {0, 0, plat::kScreenWidth, plat::kScreenHeight};
  c.Proceed(AppMode::Wait);
}

void Transition(const Command& c) {
  c.engine.type = c.B2();
  c.engine.duration = c.Word(1);
  c.Proceed(AppMode::Transition);
}

void Quake(const Command& c) {
  c.engine.type = c.B2();
  c.engine.duration = c.Word(1);
  c.Proceed(AppMode::Quake);
}

void Pan(const Command& c) {
  ScriptEngine& e = c.engine;
  e.index = c.B2();
  e.type = c.B3();
  e.panBlend = c.bytes[4];
  e.panFrom[0] = ScriptCommand::Int16(c.bytes, 8);
  e.panFrom[1] = ScriptCommand::Int16(c.bytes, 10);
  e.panTo[0] = ScriptCommand::Int16(c.bytes, 12);
  e.panTo[1] = ScriptCommand::Int16(c.bytes, 14);
  e.panTime = ScriptCommand::Uint32(c.bytes, 16);
  c.Proceed(AppMode::Pan);
}

void SetDay(const Command& c) {
  const auto value = static_cast<int8_t>(c.B3());
  if (value > 0) c.engine.day = c.B3();
  if (value == 0) c.engine.day = 0;
  c.Proceed();
}

void SetSnowStyle(const Command& c) {
  c.engine.snowStyle = c.B3();
  c.Proceed();
}

void Eyecatch(const Command& c) {
  c.engine.type = c.B3();
  c.Proceed(AppMode::Eyecatch);
}

void TintFade(const Command& c) {
  c.engine.index = c.B2();
  c.engine.duration = c.Word(1);
  c.engine.tintArgb = plat::ReadBe32(c.bytes + 8);
  c.Proceed(AppMode::TintFade);
}

void EmoteIcon(const Command& c) {
  c.engine.index = c.B2();
  c.engine.type = c.B3();
  c.engine.duration = c.Word(1);
  c.Proceed(AppMode::EmoteIcon);
}

void SelectBackdrop(const Command& c) {
  c.engine.penX = 712;
  c.engine.modeStep = 0;
  c.Proceed(AppMode::SelectBackdrop);
}

// Stepped over by their lengths until the stage's own code is in.
void LoadBackground(const Command& c) { c.Proceed(); }
void LoadDayBackground(const Command& c) { c.Proceed(); }
void ClearCharacters(const Command& c) { c.Proceed(); }
void LoadCharacter(const Command& c) { c.Proceed(); }
void ShowCharacter(const Command& c) { c.Proceed(); }
void FillPicture(const Command& c) { c.Proceed(); }
void TintStage(const Command& c) { c.Proceed(); }
void CopyRect(const Command& c) { c.Proceed(); }
void CreatePicture(const Command& c) { c.Proceed(); }
void BlackOut(const Command& c) { c.Proceed(); }
void SetScreenEffect(const Command& c) { c.Proceed(); }
void ShowCharacterFaded(const Command& c) { c.Proceed(); }
void ChapterCurtain(const Command& c) { c.Proceed(); }
void StartShake(const Command& c) { c.Proceed(); }
void StopShake(const Command& c) { c.Proceed(); }

}  // namespace commands
