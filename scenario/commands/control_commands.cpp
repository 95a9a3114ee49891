// Control flow: the script's end and the next script, the mode byte, jumps and conditional jumps, the choice list,
// and the persistent flags.
#include <algorithm>
#include <iterator>
#include <string>

#include "engine/graphics/picture.h"
#include "engine/runtime/settings.h"
#include "scenario/commands/command.h"

namespace commands {
namespace {

template <class Holds>
void JumpIf(const Command& c, Holds holds) {
  int32_t* v = c.Variable(c.Word(1));
  if (!v) return;
  if (holds(*v, c.Word(2))) {
    if (c.JumpTo(c.Word(3))) theApp->mode = AppMode::Script;
  } else {
    c.Proceed();
  }
}

}  // namespace

void EndScript(const Command& c) {
  theApp->dirtyRect = {0, 0, plat::kScreenWidth, plat::kScreenHeight};
  c.Proceed(c.engine.replayMode ? AppMode::SceneReplay : AppMode::Title);
}

void LoadScript(const Command& c) {
  for (int i = 2; i <= 9; ++i) {
    delete PictureTable[i];
    PictureTable[i] = nullptr;
  }
  App& app = *theApp;
  std::fill(&app.slotNames[0][0], &app.slotNames[0][0] + sizeof app.slotNames, '\0');
  std::fill(std::begin(app.slotX), std::end(app.slotX), 0);
  std::fill(std::begin(app.slotShown), std::end(app.slotShown), 0);
  std::fill(std::begin(app.slotFace), std::end(app.slotFace), 0);
  app.mode = AppMode::Script;
  if (c.engine.replayMode) {
    // A replayed scene never leaves its script.
    c.engine.programCounter = c.Next();
    return;
  }
  const std::string name(c.String());
  if (uint8_t* start = c.engine.LoadScript(name)) c.engine.programCounter = start;
}

void SetAppMode(const Command& c) { c.Proceed(c.engine.replayMode ? AppMode::Script : static_cast<AppMode>(c.B2())); }

void JumpIfEqual(const Command& c) {
  JumpIf(c, [](int32_t a, int32_t b) { return a == b; });
}
void JumpIfNotEqual(const Command& c) {
  JumpIf(c, [](int32_t a, int32_t b) { return a != b; });
}
void JumpIfGreater(const Command& c) {
  JumpIf(c, [](int32_t a, int32_t b) { return a > b; });
}
void JumpIfLess(const Command& c) {
  JumpIf(c, [](int32_t a, int32_t b) { return a < b; });
}
void JumpIfGreaterEqual(const Command& c) {
  JumpIf(c, [](int32_t a, int32_t b) { return a >= b; });
}
void JumpIfLessEqual(const Command& c) {
  JumpIf(c, [](int32_t a, int32_t b) { return a <= b; });
}

void Jump(const Command& c) {
  if (c.JumpTo(c.Word(1))) theApp->mode = AppMode::Script;
}

void ShowChoices(const Command& c) {
  c.engine.choiceSet = c.B2();
  c.Proceed(AppMode::Choice);
}

void ClearChoices(const Command& c) {
  ScriptEngine& e = c.engine;
  // A save made while the choices are up resumes here and builds the list again.
  e.resumePosition = c.bytes;
  for (auto& text : e.choiceText) text.clear();
  std::fill(std::begin(e.choiceTarget), std::end(e.choiceTarget), 0);
  std::fill(std::begin(e.choiceLength), std::end(e.choiceLength), 0);
  e.choiceCount = 0;
  c.Proceed();
}

void AddChoice(const Command& c) {
  ScriptEngine& e = c.engine;
  // The menu shows three choices; a fourth has no place and is passed over.
  if (e.choiceCount < 3) {
    const int k = e.choiceCount;
    e.choiceTarget[k] = c.Word(1);
    e.choiceText[k].assign(c.String());
    e.choiceLength[k] = static_cast<uint8_t>(c.extent.stringLength);
    e.choiceCount += 1;
  }
  c.Proceed();
}

void SetFlag(const Command& c) {
  // Persistent flags: a number outside the table is skipped, never written into the neighbouring fields.
  if (c.B3() < std::size(theSettings.sceneSeen)) theSettings.sceneSeen[c.B3()] = 1;
  c.Proceed();
}

void SetGlobalFlag(const Command& c) {
  const auto flag = static_cast<int8_t>(c.B2());
  if (flag >= 0 && flag < static_cast<int>(std::size(theSettings.endingSeen))) theSettings.endingSeen[flag] = 1;
  c.Proceed();
}

void JumpIfGlobalFlag(const Command& c) {
  const auto flag = static_cast<int8_t>(c.B2());
  const bool set =
      flag >= 0 && flag < static_cast<int>(std::size(theSettings.endingSeen)) && theSettings.endingSeen[flag] == 1;
  if (!set) {
    c.Proceed();
  } else if (c.JumpTo(c.Word(1))) {
    theApp->mode = AppMode::Script;
  }
}

void SetScriptTag(const Command& c) {
  c.engine.scriptTag = c.B2();
  c.Proceed();
}

// Reserved commands do nothing but pass.
void Reserved48(const Command& c) { c.Proceed(); }
void Reserved49(const Command& c) { c.Proceed(); }
void Reserved50(const Command& c) { c.Proceed(); }

}  // namespace commands
