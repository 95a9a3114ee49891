// The script engine object: construction with its system pictures and tables, destruction, the script loader and
// the interpreter of one command per frame.
#include "scenario/script_engine.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/graphics/picture.h"
#include "engine/graphics/sine_table.h"
#include "engine/resource/resource_file.h"
#include "engine/resource/resource_paths.h"
#include "engine/shell/app.h"
#include "engine/shell/settings.h"
#include "engine/sound/sound_channel.h"
#include "platform/clock.h"
#include "platform/crt_random.h"
#include "platform/dialogs.h"
#include "platform/host.h"

EnginePictureSet EnginePictures;
Picture* ScreenSnapshot = nullptr;
// TransitionMask is defined with the transitions that read it (engine/graphics/transition.cpp).
Picture* OverlayLayers[5] = {};
Picture* FaceFrame[10] = {};
int16_t SlotSpriteIds[10] = {};
plat::Rect IconRects[37] = {};
int32_t lastShowPosition = 0;
PixelBlender* pixelBlender = nullptr;
ScriptEngine* theScriptEngine = nullptr;

namespace {

// Misspelt on purpose: the script error boxes have always shown exactly this caption; do not correct it.
constexpr const char* kErrorCaption = "Erorr";

Picture* LoadSystemPicture(const char* path) {
  auto* picture = new Picture();
  picture->Load(path, 0);  // a missing file leaves an empty picture, which draws nothing
  return picture;
}

void DeletePicture(Picture*& picture) {
  delete picture;
  picture = nullptr;
}

// Bounded copy into a fixed field: at most size - 1 bytes, never splitting a double-byte character, zero-terminated.
template <size_t N>
void CopyField(char (&field)[N], std::string_view text) {
  size_t n = 0;
  while (n < text.size() && text[n] != '\0') {
    const auto lead = static_cast<uint8_t>(text[n]);
    const size_t width = (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC) ? 2 : 1;
    if (n + width > N - 1 || n + width > text.size()) break;
    n += width;
  }
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), n);
}

// A string operand: exactly the stated bytes, cut at a zero inside them.
std::string_view CommandString(const uint8_t* command, const CommandExtent& extent) {
  std::string_view s(reinterpret_cast<const char*>(command + extent.headerLength), extent.stringLength);
  return s.substr(0, std::min(s.size(), s.find('\0')));
}

void SetMode(AppMode mode) { theApp->mode = mode; }

// The message reduced to its double-byte characters, ruby readings dropped: the base of a ruby "<" base "<" reading
// ">" stays. A lead byte whose partner is the end of the text ends the walk.
void ReduceToDoubleByte(std::string_view text, bool dropRuby, char (&out)[256]) {
  std::memset(out, 0, sizeof out);
  size_t n = 0;
  bool rubyOpen = false;
  for (size_t i = 0; i < text.size() && text[i] != '\0';) {
    const auto b = static_cast<uint8_t>(text[i]);
    if (b > 0x80) {
      if (i + 1 >= text.size() || text[i + 1] == '\0') break;
      if (n + 2 <= sizeof out - 1) {
        out[n++] = text[i];
        out[n++] = text[i + 1];
      }
      i += 2;
      continue;
    }
    if (dropRuby && b == '<') {
      if (!rubyOpen) {
        rubyOpen = true;
        ++i;
        continue;
      }
      rubyOpen = false;
      const size_t close = text.find('>', i + 1);
      if (close == std::string_view::npos) break;
      i = close + 1;
      continue;
    }
    ++i;
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// Construction and destruction

ScriptEngine::ScriptEngine(plat::Window* window) : hwnd(window) {
  EnginePictures.windowSkin = LoadSystemPicture("system\\window.bmp");
  EnginePictures.clickWait = LoadSystemPicture("system\\c_wait.bmp");
  EnginePictures.selectBase = LoadSystemPicture("system\\select_base.bmp");
  EnginePictures.windowComposite = new Picture();
  EnginePictures.windowComposite->CreateKeyed(EnginePictures.windowSkin->Width(), EnginePictures.windowSkin->Height());
  EnginePictures.windowComposite->BlitKeyed(EnginePictures.windowSkin, 0, 0, nullptr, nullptr, nullptr);
  EnginePictures.emoteIcons = LoadSystemPicture("system\\T_ICON.bmp");
  EnginePictures.snow = LoadSystemPicture("system\\snow.bmp");
  EnginePictures.band = LoadSystemPicture("system\\obi.bmp");
  EnginePictures.dayLabels = LoadSystemPicture("system\\day.bmp");
  EnginePictures.dayStrips = LoadSystemPicture("system\\day2.bmp");
  EnginePictures.systemIcons = LoadSystemPicture("system\\system_icons.bmp");
  EnginePictures.choiceBars = LoadSystemPicture("system\\select_p.bmp");
  EnginePictures.black = LoadSystemPicture("system\\black.bmp");

  for (auto& face : FaceFrame) face = nullptr;
  BuildTrigTables();
  static const plat::Rect kIconRects[37] = {
      {},
      {476, 518, 502, 547},
      {507, 522, 551, 545},
      {565, 522, 599, 545},
      {620, 522, 654, 545},
      {684, 519, 712, 547},
      {733, 517, 765, 549},
      {461, 514, 499, 552},
      {500, 514, 543, 552},
      {544, 514, 600, 552},
      {601, 514, 659, 552},
      {660, 514, 739, 552},
      {733, 517, 765, 549},
      // 13-18: cells of the icon sheet as (x, y, w, h)
      {237, 0, 27, 29},
      {237, 29, 45, 23},
      {237, 52, 35, 23},
      {237, 75, 35, 23},
      {237, 98, 28, 28},
      {237, 155, 32, 32},
      {500, 443, 542, 472},
      {531, 447, 591, 470},
      {589, 447, 639, 470},
      {644, 447, 694, 470},
      {708, 444, 752, 472},
      {752, 441, 784, 462},
      // 25-30: cells of the icon sheet as (x, y, w, h)
      {0, 0, 58, 38},
      {0, 38, 63, 38},
      {0, 76, 76, 39},
      {0, 115, 76, 39},
      {0, 154, 79, 38},
      {237, 155, 32, 32},
      {485, 439, 539, 477},
      {524, 439, 583, 477},
      {568, 439, 640, 477},
      {625, 439, 699, 477},
      {684, 439, 779, 477},
      {752, 441, 784, 462},
  };
  std::copy(std::begin(kIconRects), std::end(kIconRects), IconRects);

  // Icon animation paths.
  {
    int n = 0;
    for (int v : {514, 514, 515, 515, 516, 517, 518, 518, 519, 520, 520, 520, 520, 520, 519}) iconPathX[n++] = v;
    for (int v = 519; v >= 508; --v) iconPathX[n++] = static_cast<int16_t>(v);
    for (int k = 0; k < 6; ++k) iconPathX[n++] = 508;
    for (int v = 509; v <= 514; ++v) iconPathX[n++] = static_cast<int16_t>(v);
  }
  {
    int n = 0;
    for (int v : {446, 445, 444, 443, 442, 442, 442, 442, 443, 444, 445, 446, 447, 448, 449, 449}) iconPathY[n++] = v;
    for (int k = 0; k < 7; ++k) iconPathY[n++] = 450;
    for (int v : {449, 448, 448, 447, 446, 445, 444, 443, 442, 441, 440, 439, 438, 437, 437, 436}) iconPathY[n++] = v;
  }
  {
    int n = 0;
    for (int k = 0; k < 4; ++k) iconPathY2[n++] = 444;
    for (int v : {443, 442, 441}) iconPathY2[n++] = static_cast<int16_t>(v);
    for (int k = 0; k < 4; ++k) iconPathY2[n++] = 440;
    for (int v = 441; v <= 448; ++v) iconPathY2[n++] = static_cast<int16_t>(v);
    for (int v : {448, 447, 446, 445}) iconPathY2[n++] = static_cast<int16_t>(v);
    for (int k = 0; k < 11; ++k) iconPathY2[n++] = 444;
  }
  {
    int n = 0;
    for (int v : {0, 32, 64, 96, 128, 160, 192, 224}) iconPathAlpha[n++] = static_cast<uint8_t>(v);
    for (int k = 0; k < 23; ++k) iconPathAlpha[n++] = 255;
    for (int v : {224, 196, 160, 98, 64, 32, 0, 0, 0}) iconPathAlpha[n++] = static_cast<uint8_t>(v);
  }
  static const SizedRect kChapterTitleRects[6][2] = {
      {{497, 34, 292, 59}, {632, 103, 158, 30}}, {{497, 34, 292, 59}, {632, 103, 158, 30}},
      {{497, 34, 292, 59}, {646, 99, 146, 41}},  {{497, 34, 294, 59}, {651, 103, 139, 31}},
      {{564, 34, 225, 60}, {611, 103, 178, 37}}, {{538, 47, 252, 46}, {282, 103, 510, 53}},
  };
  std::memcpy(chapterTitleRects, kChapterTitleRects, sizeof chapterTitleRects);

  // Snow: every value takes a fresh rand() times the time.
  plat::Clock* clock = plat::host().clock;
  auto fresh = [clock]() { return static_cast<uint32_t>(plat::CrtRandom::Next()) * (clock ? clock->NowMs() : 0u); };
  for (int g = 0; g < 3; ++g) {
    SnowFlakeGroup& group = snowFlakes.groups[g];
    for (uint32_t i = 0; i < 64; ++i) {
      group.x[i] = static_cast<int32_t>((fresh() * i) % 800u);
      group.y[i] = static_cast<int32_t>((fresh() * i) % 600u);
      group.drift[i] = static_cast<int32_t>(fresh() % 3u) - 1;
      const uint32_t r = fresh();
      group.speed[i] = static_cast<int32_t>(g == 0 ? (r & 1u) + 2u : (r % 3u) + (g == 1 ? 2u : 3u));
      group.cell[i] = 0;
    }
  }

  snowArea = {0, 0, 800, 600};
  for (auto& layer : OverlayLayers) layer = nullptr;
  quickRects[0] = {303, 356, 382, 384};
  quickRects[1] = {418, 356, 497, 384};
  quickRects[2] = {225, 324, 577, 344};
  pixelBlender = new PixelBlender();
}

ScriptEngine::~ScriptEngine() {
  workerRunning = 0;  // nothing ever starts the worker thread
  DeletePicture(ScreenSnapshot);
  DeletePicture(EnginePictures.windowSkin);
  DeletePicture(EnginePictures.windowComposite);
  DeletePicture(EnginePictures.choiceBars);
  DeletePicture(EnginePictures.selectBase);
  DeletePicture(EnginePictures.black);
  DeletePicture(EnginePictures.systemIcons);
  DeletePicture(PictureTable[PictureSlot::BackUp]);
  DeletePicture(PictureTable[PictureSlot::BackgroundWithCharacters]);
  DeletePicture(EnginePictures.workCopy);
  DeletePicture(TransitionMask);
  DeletePicture(EnginePictures.snow);
  DeletePicture(EnginePictures.emoteIcons);
  DeletePicture(EnginePictures.clickWait);
  for (auto& layer : OverlayLayers) DeletePicture(layer);
  DeletePicture(EnginePictures.band);
  DeletePicture(EnginePictures.dayLabels);
  DeletePicture(EnginePictures.dayStrips);
  for (auto& face : FaceFrame) DeletePicture(face);
  delete pixelBlender;
  pixelBlender = nullptr;
}

// ---------------------------------------------------------------------------------------------------------------
// Loading

bool ScriptEngine::ReadScriptFile(std::string_view name, std::vector<uint8_t>& bytes) {
  SetBaseDirectory(ResourceDirectories::GetDirectory(ResourceKind::Script));
  ResourceFile file;
  // Jump targets and the size are 32-bit signed: a larger file cannot be a script.
  if (file.Open(name) != ResourceFile::kLoaded || file.GetSize() > 0x7FFFFFFEu) return false;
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
  snowArea = {0, 0, 800, 600};
  CopyField(theApp->scriptName, name);
  // A voice never outlives its script.
  if (voiceChannel) {
    voiceChannel->Stop();
    delete voiceChannel;
    voiceChannel = nullptr;
  }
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
  char text[512];
  std::snprintf(text, sizeof text, "Script \"%.*s\" stops: %.*s at offset 0x%zx",
                static_cast<int>(std::min<size_t>(script.size(), 255)), script.data(), static_cast<int>(why.size()),
                why.data(), offset);
  plat::host().dialogs->Show(text, kErrorCaption, plat::BoxKind::Ok, true);
  SetMode(replayMode ? AppMode::SceneReplay : AppMode::Title);
}

// ---------------------------------------------------------------------------------------------------------------
// The interpreter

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
    // The same box comes up on every frame until the window is closed.
    char text[64];
    std::snprintf(text, sizeof text, "Not Found ScrNo\n[%8d][%#08zx]", opcode, offset);
    plat::host().dialogs->Show(text, kErrorCaption, plat::BoxKind::Ok, true);
    return true;
  }
  const auto extent = MeasureCommand(std::span<const uint8_t>(scriptBase, static_cast<size_t>(scriptSize)), offset);
  if (!extent) {
    StopScript("a command reaches past the end of the script or has a header length of 0", offset);
    return true;
  }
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
  const size_t offset = static_cast<size_t>(command - scriptBase);
  uint8_t* const next = scriptBase + extent.next;
  const uint8_t b2 = command[2];
  const uint8_t b3 = command[3];
  auto word = [command](int n) { return ScriptCommand::Word(command, n); };
  auto proceed = [&](AppMode mode = AppMode::Script) {
    SetMode(mode);
    programCounter = next;
  };
  auto variable = [&](int64_t number) -> int32_t* {
    if (number < 0 || number >= 128) {
      StopScript("a variable number is outside 0-127", offset);
      return nullptr;
    }
    return &variables[number];
  };
  auto jumpIf = [&](auto holds) {
    int32_t* v = variable(word(1));
    if (!v) return;
    if (holds(*v, word(2))) {
      if (JumpTo(word(3), offset)) SetMode(AppMode::Script);
    } else {
      proceed();
    }
  };

  switch (static_cast<Opcode>(command[0])) {
    case Opcode::Message:
      programCounter = OpMessage(command, extent);
      return;
    case Opcode::EndScript:
      theApp->dirtyRect = {0, 0, 800, 600};
      proceed(replayMode ? AppMode::SceneReplay : AppMode::Title);
      return;
    case Opcode::LoadScript:
      if (uint8_t* start = OpLoadScript(command, extent)) programCounter = start;
      return;
    case Opcode::SetAppMode:
      proceed(replayMode ? AppMode::Script : static_cast<AppMode>(b2));
      return;
    case Opcode::SetVar:
    case Opcode::AddVar: {
      int32_t* v = variable(ScriptCommand::Uint16(command, 2));
      if (!v) return;
      // Added as 32-bit two's complement, as the machine did.
      *v = command[0] == static_cast<uint8_t>(Opcode::SetVar)
               ? word(1)
               : static_cast<int32_t>(static_cast<uint32_t>(*v) + static_cast<uint32_t>(word(1)));
      proceed();
      return;
    }
    case Opcode::JumpIfEqual:
      jumpIf([](int32_t a, int32_t b) { return a == b; });
      return;
    case Opcode::JumpIfNotEqual:
      jumpIf([](int32_t a, int32_t b) { return a != b; });
      return;
    case Opcode::JumpIfGreater:
      jumpIf([](int32_t a, int32_t b) { return a > b; });
      return;
    case Opcode::JumpIfLess:
      jumpIf([](int32_t a, int32_t b) { return a < b; });
      return;
    case Opcode::JumpIfGreaterEqual:
      jumpIf([](int32_t a, int32_t b) { return a >= b; });
      return;
    case Opcode::JumpIfLessEqual:
      jumpIf([](int32_t a, int32_t b) { return a <= b; });
      return;
    case Opcode::SetMessageId:
      messageId = word(1);
      proceed();
      return;
    case Opcode::Jump:
      if (JumpTo(word(1), offset)) SetMode(AppMode::Script);
      return;
    case Opcode::Wait:
      duration = word(1);
      theApp->dirtyRect = {0, 0, 800, 600};
      proceed(AppMode::Wait);
      return;
    case Opcode::Transition:
      type = b2;
      duration = word(1);
      proceed(AppMode::Transition);
      return;
    case Opcode::Quake:
      type = b2;
      duration = word(1);
      proceed(AppMode::Quake);
      return;
    case Opcode::Pan:
      index = b2;
      type = b3;
      panBlend = command[4];
      panFrom[0] = ScriptCommand::Int16(command, 8);
      panFrom[1] = ScriptCommand::Int16(command, 10);
      panTo[0] = ScriptCommand::Int16(command, 12);
      panTo[1] = ScriptCommand::Int16(command, 14);
      panTime = ScriptCommand::Uint32(command, 16);
      proceed(AppMode::Pan);
      return;
    case Opcode::ShowChoices:
      choiceSet = b2;
      proceed(AppMode::Choice);
      return;
    case Opcode::ClearChoices:
      OpClearChoices(command);
      proceed();
      return;
    case Opcode::AddChoice:
      programCounter = OpAddChoice(command, extent);
      SetMode(AppMode::Script);
      return;
    case Opcode::SetFlag:
      // Persistent flags: a number outside the table is skipped, never written into the neighbouring fields.
      if (b3 < std::size(theSettings.sceneSeen)) theSettings.sceneSeen[b3] = 1;
      proceed();
      return;
    case Opcode::SetGlobalFlag: {
      const auto flag = static_cast<int8_t>(b2);
      if (flag >= 0 && flag < static_cast<int>(std::size(theSettings.endingSeen))) theSettings.endingSeen[flag] = 1;
      proceed();
      return;
    }
    case Opcode::JumpIfGlobalFlag: {
      const auto flag = static_cast<int8_t>(b2);
      const bool set =
          flag >= 0 && flag < static_cast<int>(std::size(theSettings.endingSeen)) && theSettings.endingSeen[flag] == 1;
      if (!set) {
        proceed();
      } else if (JumpTo(word(1), offset)) {
        SetMode(AppMode::Script);
      }
      return;
    }
    case Opcode::SetDay: {
      const auto value = static_cast<int8_t>(b3);
      if (value > 0) day = b3;
      if (value == 0) day = 0;
      proceed();
      return;
    }
    case Opcode::SetSnowStyle:
      snowStyle = b3;
      proceed();
      return;
    case Opcode::Eyecatch:
      type = b3;
      proceed(AppMode::Eyecatch);
      return;
    case Opcode::SetScriptTag:
      scriptTag = b2;
      proceed();
      return;
    case Opcode::BalloonMessage:
      programCounter = OpBalloonMessage(command, extent);
      return;
    case Opcode::TintFade:
      index = b2;
      duration = word(1);
      tintArgb = (static_cast<uint32_t>(command[8]) << 24) | (static_cast<uint32_t>(command[9]) << 16) |
                 (static_cast<uint32_t>(command[10]) << 8) | command[11];
      proceed(AppMode::TintFade);
      return;
    case Opcode::WaitTimer:
      waitLayer = b2;
      // A layer past the five tables is not written; its wait then ends at once.
      if (b2 < 5) timerLength[b2] = static_cast<uint32_t>(word(1));
      proceed(AppMode::LayerWait);
      return;
    case Opcode::EmoteIcon:
      index = b2;
      type = b3;
      duration = word(1);
      proceed(AppMode::EmoteIcon);
      return;
    case Opcode::SelectBackdrop:
      penX = 712;
      modeStep = 0;
      proceed(AppMode::SelectBackdrop);
      return;
    case Opcode::Reserved48:
    case Opcode::Reserved49:
    case Opcode::Reserved50:
      proceed();
      return;
    default:
      // Stage, layer and sound commands: stepped over by their lengths until their own code is in.
      proceed();
      return;
  }
}

uint8_t* ScriptEngine::OpMessage(uint8_t* command, const CommandExtent& extent) {
  resumePosition = command;
  const std::string_view text = CommandString(command, extent);
  messageText.assign(text);
  ReduceToDoubleByte(text, true, plainTextNoRuby);
  uint8_t* const next = command + extent.headerLength + extent.stringLength;
  resumePosition = next;

  App& app = *theApp;
  if (app.backlogCount >= App::kBacklogMax) {
    for (int row = 1; row < App::kBacklogMax; ++row) {
      std::memcpy(app.backlogText[row - 1], app.backlogText[row], sizeof app.backlogText[row]);
      std::memcpy(app.backlogSpeaker[row - 1], app.backlogSpeaker[row], sizeof app.backlogSpeaker[row]);
      std::memcpy(app.backlogVoice[row - 1], app.backlogVoice[row], sizeof app.backlogVoice[row]);
    }
    app.backlogCount -= 1;
  }
  // A count from a damaged save is clamped when the save is applied; this keeps a stray one off the tables too.
  const int row = std::clamp(app.backlogCount, 0, App::kBacklogMax - 1);
  CopyField(app.backlogText[row], messageText);
  CopyField(app.backlogSpeaker[row], speakerName);
  CopyField(app.backlogVoice[row], lineVoice);
  std::memset(lineVoice, 0, sizeof lineVoice);

  SetMode(AppMode::Message);
  return next;
}

uint8_t* ScriptEngine::OpBalloonMessage(uint8_t* command, const CommandExtent& extent) {
  balloonX = ScriptCommand::Int16(command, 4);
  balloonY = ScriptCommand::Int16(command, 6);
  const std::string_view text = CommandString(command, extent);
  messageText.assign(text);
  ReduceToDoubleByte(text, false, plainTextNoRuby);
  SetMode(AppMode::Balloon);
  return command + extent.headerLength + extent.stringLength;
}

uint8_t* ScriptEngine::OpLoadScript(uint8_t* command, const CommandExtent& extent) {
  for (int i = 2; i <= 9; ++i) DeletePicture(PictureTable[i]);
  App& app = *theApp;
  std::memset(app.slotNames, 0, sizeof app.slotNames);
  std::memset(app.slotX, 0, sizeof app.slotX);
  std::memset(app.slotShown, 0, sizeof app.slotShown);
  std::memset(app.slotFace, 0, sizeof app.slotFace);
  SetMode(AppMode::Script);
  if (replayMode) {
    // A replayed scene never leaves its script.
    programCounter = command + extent.headerLength + extent.stringLength;
    return programCounter;
  }
  const std::string name(CommandString(command, extent));
  return LoadScript(name);
}

void ScriptEngine::OpClearChoices(uint8_t* command) {
  // A save made while the choices are up resumes here and builds the list again.
  resumePosition = command;
  for (auto& text : choiceText) text.clear();
  std::fill(std::begin(choiceTarget), std::end(choiceTarget), 0);
  std::fill(std::begin(choiceLength), std::end(choiceLength), 0);
  choiceCount = 0;
}

uint8_t* ScriptEngine::OpAddChoice(uint8_t* command, const CommandExtent& extent) {
  // The menu shows three choices; a fourth has no place and is passed over.
  if (choiceCount < 3) {
    const int k = choiceCount;
    choiceTarget[k] = ScriptCommand::Word(command, 1);
    choiceText[k].assign(CommandString(command, extent));
    choiceLength[k] = static_cast<uint8_t>(extent.stringLength);
    choiceCount += 1;
  }
  return command + extent.headerLength + extent.stringLength;
}
