// The pictures the script is about to load, read ahead of the program counter and handed to the picture cache.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/resource/resource_paths.h"

class ScriptEngine;

inline constexpr int kCommandsAhead = 64;

// The picture files that the commands from `from` on load (the stage's pictures, transition masks, window skins, the
// eyecatch's and the chapter curtain's pictures, those of the date card, the announcement, the game over and the staff
// roll that a script's mode starts; the card's day is `day` until a SetDay ahead; the balloons' skins, the next one
// that of page `balloonPage`), nearest first and each once:
// straight on, both ways of
// every conditional jump, every target of a choice, at most `maxCommands` commands in all. A way ends at EndScript,
// LoadScript, a command that cannot run, or a target outside the script. `visited` (if given) gets the offsets of the
// commands read, in the order read; `scripts` (if given) the names of the scripts that the LoadScript commands met
// load, nearest first.
std::vector<std::string> PicturesAhead(std::span<const uint8_t> script, size_t from, int maxCommands,
                                       std::vector<size_t>* visited = nullptr, uint8_t day = 0,
                                       std::vector<std::string>* scripts = nullptr, uint8_t balloonPage = 0);

// The skin file a balloon of page `balloonPage` (ScriptEngine::balloonPage) loads; empty for the page whose balloon is
// built from pieces of the window's skin.
std::string BalloonSkinFile(uint8_t balloonPage);

// Called as the interpreter reaches its program counter: names the pictures ahead to the cache, unless the last
// read-ahead of this script already passed the counter early on. The first commands of a script that a LoadScript
// ahead loads are read too (a script starts on its pictures, often a mode's whole set).
void PredictPicturesAhead(const ScriptEngine& engine);

inline constexpr int kSoundCommandsAhead = 8;
inline constexpr size_t kSoundsAhead = 2;

// The sounds that the commands from `from` on start, straight on (a jump followed, a way ends as above), at most
// `maxCommands` commands, nearest first and each once, at most `most`: the music and effect commands, the voice
// commands and the voice and effect tags of the messages ("#v(n)name#", "#b(n)name#"); each as its kind and file name
// (".ogg" in place of the extension).
std::vector<std::pair<ResourceKind, std::string>> SoundsAhead(std::span<const uint8_t> script, size_t from,
                                                              int maxCommands, size_t most);

// Called as the interpreter reaches its program counter: the sounds just ahead are opened and decoded ahead (not while
// the story skips, nor those switched off, nor the music already playing).
void PredictSoundsAhead(const ScriptEngine& engine);
