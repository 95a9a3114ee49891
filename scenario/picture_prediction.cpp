// Read-ahead over the compiled script: a breadth-first walk over the commands after the program counter, collecting
// the files that the stage commands and the transitions with masks would load.
#include "scenario/picture_prediction.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <unordered_set>
#include <utility>

#include "engine/graphics/picture_cache.h"
#include "engine/resource/resource_paths.h"
#include "engine/runtime/app.h"
#include "engine/runtime/settings.h"
#include "engine/sound/sound_channel.h"
#include "engine/sound/sound_device.h"
#include "scenario/commands/command_support.h"
#include "scenario/name_compare.h"
#include "scenario/script_command.h"
#include "scenario/script_engine.h"
#include "scenario/skip_rules.h"

namespace {

// A read-ahead is made again once the counter leaves the first part of the last one's way.
constexpr size_t kStillAhead = kCommandsAhead / 2;
// Scripts that LoadScript commands ahead load, read for their first pictures.
constexpr size_t kScriptsAhead = 2;

std::string MaskFile(uint8_t code) {
  int number = code >= 40 && code <= 59 ? code - 39 : code == 69 ? 30 : code == 70 ? 31 : 0;
  if (number == 0) return {};
  char name[32];
  std::snprintf(name, sizeof name, "bmp\\mask%02d.bmp", number);
  return name;
}

// The pictures a story mode that a script sets loads as it starts (the files its mode code opens).
std::vector<std::string> PicturesOfMode(AppMode mode, uint8_t day) {
  switch (mode) {
    case AppMode::DateCard: {
      // The day is read as a signed byte, as the card reads it.
      const int d = static_cast<int8_t>(day);
      std::vector<std::string> files = {"system\\day_base_b.bmp", "system\\day_base.bmp"};
      for (const char* format :
           {"system\\02%02d.bmp", "system\\02%02db.bmp", "system\\february%02d.bmp", "system\\february%02db.bmp"}) {
        char file[48];
        std::snprintf(file, sizeof file, format, d);
        files.emplace_back(file);
      }
      files.insert(files.end(), {"system\\day_logo.bmp", "system\\day_logo_b.bmp"});
      return files;
    }
    case AppMode::AnnSequence:
      return {"system\\ann_base.bmp", "system\\ann_base02.bmp", "system\\ann_base03.bmp", "system\\ann_moji.bmp"};
    case AppMode::GameOver:
      return {"system\\g_o_base.bmp", "system\\g_o_font.bmp"};
    case AppMode::StaffRoll:
      return {"system\\staff_roll_bg.bmp", "system\\staff_roll_font.bmp"};
    default:
      return {};
  }
}

struct LastReadAhead {
  const uint8_t* script = nullptr;
  int32_t size = -1;
  std::vector<size_t> near;  // the offsets read first
  // The pictures of the scripts read ahead while this script runs, by name and day: a read-ahead made again near a
  // LoadScript does not read and decode the same script again (a stale list only predicts; loads check their files).
  std::map<std::pair<std::string, uint8_t>, std::vector<std::string>> nextScripts;
};
LastReadAhead lastReadAhead;

}  // namespace

std::vector<std::string> PicturesAhead(std::span<const uint8_t> script, size_t from, int maxCommands,
                                       std::vector<size_t>* visited, uint8_t day, std::vector<std::string>* scripts,
                                       uint8_t balloonPage) {
  std::vector<std::string> files;
  std::unordered_set<std::string> named;
  auto name = [&](std::string file) {
    if (!file.empty() && named.insert(file).second) files.push_back(std::move(file));
  };
  std::unordered_set<size_t> seen;
  // Each way carries the story's day as the commands on it leave it, for the date card's pictures, and the balloon
  // page, for the balloons' skins.
  struct Way {
    size_t at;
    uint8_t day, balloonPage;
  };
  std::deque<Way> ways{{from, day, balloonPage}};
  int read = 0;
  auto follow = [&](int64_t target) {
    if (target >= 0 && static_cast<uint64_t>(target) < script.size())
      ways.push_back({size_t(target), day, balloonPage});
  };
  while (!ways.empty() && read < maxCommands) {
    const size_t at = ways.front().at;
    day = ways.front().day;
    balloonPage = ways.front().balloonPage;
    ways.pop_front();
    if (!seen.insert(at).second) continue;
    const auto extent = MeasureCommand(script, at);
    if (!extent) continue;
    ++read;
    if (visited != nullptr) visited->push_back(at);
    const uint8_t* c = script.data() + at;
    const std::string_view text = commands::StringOperand(c, *extent);
    // A name that would leave the game folder is refused at its load; nothing reads it ahead either.
    const bool readable = StaysInFolder(text);
    switch (static_cast<Opcode>(c[0])) {
      case Opcode::LoadScript:
        if (scripts != nullptr && readable && !text.empty() &&
            std::find(scripts->begin(), scripts->end(), text) == scripts->end()) {
          scripts->emplace_back(text);
        }
        continue;
      case Opcode::EndScript:
        continue;
      case Opcode::LoadBackground:
      case Opcode::LoadDayBackground:
      case Opcode::LoadOverlay:
        if (readable) name(ResourceDirectories::GetDirectory(ResourceKind::Bmp) + std::string(text));
        break;
      case Opcode::LoadCharacter:
        if (!readable) break;
        name(ResourceDirectories::GetDirectory(ResourceKind::Chara) + std::string(text));
        name(ResourceDirectories::GetDirectory(ResourceKind::Chara) + commands::ReplaceExtension(text, "f.bmp"));
        break;
      case Opcode::Transition:
        name(MaskFile(c[2]));
        break;
      case Opcode::SetWindowStyle:
        name(c[2] == 1 ? "system\\window3.bmp" : c[2] == 2 ? "system\\window2.bmp" : "system\\window.bmp");
        break;
      case Opcode::Eyecatch:
        name(c[3] == 1 ? "system\\eye_base_02.bmp" : "system\\eye_base.bmp");
        name(c[3] == 1 ? "system\\eye_word_02.bmp" : "system\\eye_word.bmp");
        break;
      case Opcode::ChapterCurtain:
        // The curtain's number: the command's chapter byte less one, as a byte, plus one.
        for (const char* part : {"base", "line", "moji01", "moji02"}) {
          char file[48];
          std::snprintf(file, sizeof file, "system\\maku%02d_%s.bmp", uint8_t(c[2] - 1) + 1, part);
          name(file);
        }
        break;
      case Opcode::SetDay:
        if (static_cast<int8_t>(c[3]) >= 0) day = c[3];
        break;
      case Opcode::BalloonMessage:
        name(BalloonSkinFile(balloonPage));
        balloonPage = static_cast<uint8_t>(balloonPage + 1);  // each balloon closed moves the page on
        break;
      case Opcode::SetAppMode:
        for (std::string& file : PicturesOfMode(static_cast<AppMode>(c[2]), day)) name(std::move(file));
        break;
      case Opcode::Jump:
        follow(ScriptCommand::Word(c, 1));
        continue;
      case Opcode::JumpIfEqual:
      case Opcode::JumpIfNotEqual:
      case Opcode::JumpIfGreater:
      case Opcode::JumpIfLess:
      case Opcode::JumpIfGreaterEqual:
      case Opcode::JumpIfLessEqual:
        follow(ScriptCommand::Word(c, 3));
        break;
      case Opcode::JumpIfGlobalFlag:
      case Opcode::AddChoice:
        follow(ScriptCommand::Word(c, 1));
        break;
      default:
        break;
    }
    ways.push_back({extent->next, day, balloonPage});
  }
  return files;
}

void PredictPicturesAhead(const ScriptEngine& engine) {
  if (engine.scriptBase == nullptr || engine.programCounter == nullptr || engine.scriptSize <= 0) return;
  const size_t offset = static_cast<size_t>(engine.programCounter - engine.scriptBase);
  LastReadAhead& last = lastReadAhead;
  if (last.script == engine.scriptBase && last.size == engine.scriptSize &&
      std::find(last.near.begin(), last.near.end(), offset) != last.near.end()) {
    return;
  }
  std::vector<size_t> visited;
  std::vector<std::string> scripts;
  std::vector<std::string> files =
      PicturesAhead(std::span<const uint8_t>(engine.scriptBase, static_cast<size_t>(engine.scriptSize)), offset,
                    kCommandsAhead, &visited, engine.day, &scripts, engine.balloonPage);
  if (last.script != engine.scriptBase || last.size != engine.scriptSize) last.nextScripts.clear();
  // Scripts are small: the next ones are read here, and a missing one only names nothing (its LoadScript says so).
  const std::string base = GetBaseDirectory();
  bool read = false;
  for (size_t i = 0; i < scripts.size() && i < kScriptsAhead; ++i) {
    auto [at, added] = last.nextScripts.try_emplace({scripts[i], engine.day});
    if (added) {
      std::vector<uint8_t> next;
      read = true;
      if (ScriptEngine::ReadScriptFile(scripts[i], next)) {
        for (uint8_t& b : next) b = static_cast<uint8_t>(~b);
        at->second = PicturesAhead(next, 0, kCommandsAhead / 2, nullptr, engine.day);
      }
    }
    for (const std::string& file : at->second) {
      if (std::find(files.begin(), files.end(), file) == files.end()) files.push_back(file);
    }
  }
  if (read) SetBaseDirectory(base);
  last.script = engine.scriptBase;
  last.size = engine.scriptSize;
  visited.resize(std::min(visited.size(), kStillAhead));
  last.near = std::move(visited);
  PictureCache::Shared().Predict(PictureCache::Reader::Script, files);
}

namespace {

// The "#v(n)name#" and "#b(n)name#" tags of a message's text, in order. Shift-JIS never has '#' as a second byte.
void TagSounds(std::string_view text, const std::function<void(ResourceKind, std::string)>& add) {
  for (size_t at = text.find('#'); at != std::string_view::npos && at + 2 < text.size(); at = text.find('#', at + 1)) {
    const char letter = text[at + 1];
    if ((letter != 'v' && letter != 'b') || text[at + 2] != '(') continue;
    const size_t close = text.find(')', at + 3);
    if (close == std::string_view::npos) return;
    const size_t end = text.find('#', close + 1);
    if (end == std::string_view::npos) return;
    add(letter == 'v' ? ResourceKind::Voice : ResourceKind::Se,
        StripExtension(text.substr(close + 1, end - close - 1)) + ".ogg");
    at = end;
  }
}

}  // namespace

std::vector<std::pair<ResourceKind, std::string>> SoundsAhead(std::span<const uint8_t> script, size_t from,
                                                              int maxCommands, size_t most) {
  std::vector<std::pair<ResourceKind, std::string>> sounds;
  // Each name as the command or tag that starts it makes it.
  auto add = [&](ResourceKind kind, std::string file) {
    if (sounds.size() >= most || file == ".ogg") return;
    std::pair<ResourceKind, std::string> sound{kind, std::move(file)};
    if (std::find(sounds.begin(), sounds.end(), sound) == sounds.end()) sounds.push_back(std::move(sound));
  };
  std::unordered_set<size_t> seen;
  size_t at = from;
  for (int read = 0; read < maxCommands && sounds.size() < most && at < script.size(); ++read) {
    if (!seen.insert(at).second) break;
    const auto extent = MeasureCommand(script, at);
    if (!extent) break;
    const uint8_t* c = script.data() + at;
    const std::string_view text = commands::StringOperand(c, *extent);
    switch (static_cast<Opcode>(c[0])) {
      case Opcode::LoadScript:
      case Opcode::EndScript:
        return sounds;
      case Opcode::PlayBgm:
      case Opcode::PlayBgmFadeIn:
        add(ResourceKind::Bgm, commands::ReplaceExtension(text, ".ogg"));
        break;
      case Opcode::PlaySe:
      case Opcode::PlaySeFadeIn:
        add(ResourceKind::Se, commands::ReplaceExtension(text, ".ogg"));
        break;
      case Opcode::PlayVoice:
        add(ResourceKind::Voice, commands::ReplaceExtension(text, ".ogg"));
        break;
      case Opcode::Message:
      case Opcode::BalloonMessage:
        TagSounds(text, add);
        break;
      case Opcode::Jump: {
        const int64_t target = ScriptCommand::Word(c, 1);
        if (target < 0 || static_cast<uint64_t>(target) >= script.size()) return sounds;
        at = size_t(target);
        continue;
      }
      default:
        break;
    }
    at = extent->next;
  }
  return sounds;
}

void PredictSoundsAhead(const ScriptEngine& engine) {
  if (engine.scriptBase == nullptr || engine.programCounter == nullptr || engine.scriptSize <= 0) return;
  if (soundDevice.device == nullptr) return;  // nothing is heard: a channel opens nothing
  // While pages fly past, most of what would be decoded is never heard.
  const SkipState skip = SkipStateOf(engine);
  if (skip.ctrl || skip.skipOn) return;
  const size_t offset = static_cast<size_t>(engine.programCounter - engine.scriptBase);
  for (const auto& [kind, name] :
       SoundsAhead(std::span<const uint8_t>(engine.scriptBase, static_cast<size_t>(engine.scriptSize)), offset,
                   kSoundCommandsAhead, kSoundsAhead)) {
    const bool off = kind == ResourceKind::Bgm
                         ? theSettings.bgmOff == 1 || EqualsIgnoringCase(engine.currentBgmName, name)
                     : kind == ResourceKind::Se ? theSettings.seOff != 0
                                                : theSettings.voiceOff != 0;
    if (!off) PredictSound(kind, name);
  }
}
