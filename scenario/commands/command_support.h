// Helpers shared by the stage, layer and sound commands: string operands, bounded name fields and the picture table
// entries that the commands replace.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/graphics/picture.h"
#include "engine/resource/resource_paths.h"
#include "scenario/script_command.h"

namespace commands {

// A string operand: exactly the stated bytes, cut at a zero inside them.
inline std::string_view StringOperand(const uint8_t* command, const CommandExtent& extent) {
  std::string_view s(reinterpret_cast<const char*>(command + extent.headerLength), extent.stringLength);
  return s.substr(0, std::min(s.size(), s.find('\0')));
}

// Bounded copy into a fixed field: at most N - 1 bytes, never splitting a double-byte character, zero-terminated.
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
  if (n != 0) std::memcpy(field, text.data(), n);
}

// The text up to its last '.' followed by `ending`; a name without a dot keeps all of it.
inline std::string ReplaceExtension(std::string_view name, std::string_view ending) {
  const size_t dot = name.rfind('.');
  std::string out(dot == std::string_view::npos ? name : name.substr(0, dot));
  out += ending;
  return out;
}

inline bool IsPictureIndex(int index) { return index >= 0 && index < kPictureTableSize; }

// Stage and Screen live as long as the window: nothing deletes them, and an empty picture (a file that could not be
// read, pixels that could not be had) leaves them as they were.
inline void InstallPicture(int index, Picture* picture) {
  const bool permanent = index == PictureSlot::Stage || index == PictureSlot::Screen;
  if (permanent && (picture->Width() == 0 || picture->Height() == 0)) {
    delete picture;
    return;
  }
  delete PictureTable[index];
  PictureTable[index] = picture;
}

// A new picture read from a resource folder; empty when the file cannot be read, or when the name (from a script or
// a saved game) would leave the folder.
inline Picture* LoadPicture(ResourceKind kind, std::string_view name) {
  auto* picture = new Picture();
  if (StaysInFolder(name)) picture->Load(ResourceDirectories::GetDirectory(kind) + std::string(name), 0);
  return picture;
}

// A new 800x600 picture with the green colour key; empty when the pixels cannot be had.
inline Picture* NewStagePicture() {
  auto* picture = new Picture();
  if (picture->image->Create(800, 600)) picture->image->SetColorKey(0, 255, 0);
  return picture;
}

// NewStagePicture filled with one colour (Image::Fill's colour).
inline Picture* NewStagePicture(uint32_t colour) {
  auto* picture = new Picture();
  if (picture->image->CreateFilled(800, 600, colour)) picture->image->SetColorKey(0, 255, 0);
  return picture;
}

// The keyed copy of the whole 800x600 of `source` into `target` at (0, 0).
inline void CopyStage(Picture* target, Picture* source) {
  if (target == nullptr || source == nullptr) return;
  const Rect all{0, 0, 800, 600};
  target->BlitKeyed(source, 0, 0, &all, nullptr, nullptr);
}

// A new 800x600 picture holding a copy of `source`.
inline Picture* StageCopyOf(Picture* source) {
  auto* copy = new Picture();
  copy->CreateKeyedCopy(800, 600, source);
  return copy;
}

// Source-alpha blit of the whole of `source` to (x, y); nothing when either picture is missing.
inline void DrawWholeByAlpha(Picture* target, Picture* source, int x, int y) {
  if (target != nullptr && source != nullptr) target->BlitAlpha(source, x, y, nullptr, nullptr, nullptr);
}

// The band, and for days 1-29 the day label and strip, drawn by source alpha (the day background and a loaded save).
void DrawBandAndDay(Picture* target, uint8_t day);

}  // namespace commands
