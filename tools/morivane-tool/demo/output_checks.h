// Checks the generator runs on what it made before writing anything: each failure names the file and the rule broken.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "demo/demo.h"

namespace demo {

// The folder's part of a file's name in messages ("bmp\\"); empty for the game folder.
std::string FolderName(Folder folder);

// Every file of the game by folder and name, as DemoGame holds them (a checked folder may break its rules).
using GameFiles = std::map<Folder, std::map<std::string, std::vector<uint8_t>>>;

// Everything that can be judged before packing: names, pictures, scripts, the names the program itself opens, the
// inventory. One line per failure, "FILE: RULE".
std::vector<std::string> CheckOutput(const GameFiles& files);

// Names: ASCII of a-z A-Z 0-9 _ - ., unique in their folder without case, archive entries at most 31 bytes.
std::vector<std::string> CheckNames(const GameFiles& files);

// Pictures of system\, bmp\ and chara\ against the picture rules: BMP form, kind and key colour, size, cells and
// alpha regions; every picture has a rule.
std::vector<std::string> CheckPictures(const GameFiles& files);

// One picture against its rule (what CheckPictures runs on each), for a generator that checks every picture as it is
// made and then lets its bytes go.
std::vector<std::string> CheckPicture(Folder folder, const std::string& name, std::span<const uint8_t> bytes);
// A picture's height, when it is a BMP of the form the rules read.
std::optional<int> PictureHeight(std::span<const uint8_t> bytes);
// The date cards: the day number, month and logo of each day on rows apart, by the heights of the system\ pictures
// (nullopt for a picture not made). CheckPictures runs it on the files it is given.
std::vector<std::string> CheckStacks(const std::function<std::optional<int>(const std::string&)>& heightOf);

// What the gallery's viewer shows of an event picture: its size, and its screen (the picture centred on black along a
// side within the screen's, from its top or left edge along a longer side) sampled every 8 pixels, 100 x 75 colours
// 0xRRGGBB row by row.
struct ViewerLook {
  int width = 0, height = 0;
  std::vector<uint32_t> screen;
};
std::optional<ViewerLook> LookInViewer(std::span<const uint8_t> bytes);
// Whether a bmp\ picture is one of several variants of a gallery slot: the pictures CheckGallery looks at.
bool SharesAGallerySlot(std::string_view name);
// The gallery's slots of several variants, by the looks of their pictures (nullopt for a picture not made): a picture
// larger than the screen only as the last variant (the viewer never steps on from one), and every two variants of a
// slot visibly different on the viewer's screen (a click that seems to do nothing reads as a fault).
std::vector<std::string> CheckGallery(const std::function<std::optional<ViewerLook>(const std::string&)>& lookOf);

// Every script's commands measured; every name a command loads made in its folder (a sprite's face sheet too, the
// sounds of text tags); name and text limits; jump and choice targets at command starts; the ordering rules of the
// story; message ids unique across the scripts; every valid opcode present.
std::vector<std::string> CheckScripts(const GameFiles& files);
inline std::vector<std::string> CheckScripts(const DemoGame& game) { return CheckScripts(game.Files()); }

// The scripts the program starts by name: a new game's, the scene list's, and the script check's when it is shipped.
std::vector<std::string> CheckProgramScripts(const GameFiles& files);

// Texts drawn into pictures, against the names of the game's files: no text may name a file (its name without the
// extension, four characters or more, anywhere in the text without case) or read as a debug label ("page 1",
// "slot 2", "frame 3", "row 4", "variant 5", "Char 01").
std::vector<std::string> CheckDrawnTexts(const GameFiles& files, const std::vector<std::string>& texts);

// The number of files in each folder, stand-ins left out.
std::vector<std::string> CheckInventory(const GameFiles& files);

// A file's size and a 128-bit hash of its bytes: what the archive check compares a decoded entry with, once the
// file's own bytes are gone.
struct FileDigest {
  uint64_t size = 0, a = 0, b = 0;
  bool operator==(const FileDigest&) const = default;
};
FileDigest DigestOf(std::span<const uint8_t> bytes);

// A built archive against the files it was made from: every entry found, read back through the engine's stages to
// the same bytes; sound archives unstaged, their unpacked size the stored size.
std::vector<std::string> CheckArchive(std::string_view archiveName, const std::map<std::string, FileDigest>& files,
                                      std::span<const uint8_t> archive, bool sounds);
std::vector<std::string> CheckArchive(std::string_view archiveName,
                                      const std::map<std::string, std::vector<uint8_t>>& files,
                                      std::span<const uint8_t> archive, bool sounds);

// The whole output on disk (archives and loose files) under 64 MB; empty when it is.
std::string CheckSize(uint64_t bytesWritten);

}  // namespace demo
