// The pictures the script is about to load, read ahead of the program counter and handed to the picture cache.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

class ScriptEngine;

inline constexpr int kCommandsAhead = 64;

// The picture files that the commands from `from` on load (the stage's pictures, transition masks, window skins, the
// eyecatch's and the chapter curtain's pictures, those of the date card, the announcement, the game over and the staff
// roll that a script's mode starts; the card's day is `day` until a SetDay ahead), nearest first and each once:
// straight on, both ways of
// every conditional jump, every target of a choice, at most `maxCommands` commands in all. A way ends at EndScript,
// LoadScript, a command that cannot run, or a target outside the script. `visited` (if given) gets the offsets of the
// commands read, in the order read.
std::vector<std::string> PicturesAhead(std::span<const uint8_t> script, size_t from, int maxCommands,
                                       std::vector<size_t>* visited = nullptr, uint8_t day = 0);

// Called as the interpreter reaches its program counter: names the pictures ahead to the cache, unless the last
// read-ahead of this script already passed the counter early on.
void PredictPicturesAhead(const ScriptEngine& engine);
