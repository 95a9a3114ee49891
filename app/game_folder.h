// Whether a folder holds a game the program can start on.
#pragma once

#include <string>

#include "platform/files.h"

// The game's two indispensable parts, each an archive or a folder in the current folder of `files`: "no game in
// FOLDER: script.dat or script/ ... missing" when one is not there, empty when both are. The program and a play
// refuse such a folder with it, before anything is made there.
std::string NoGameIn(plat::Files& files);
