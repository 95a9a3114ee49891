// Writing a picture as a PAM file (RGB_ALPHA) for the tool's commands that produce pictures.
#pragma once

#include <string>

class Picture;

// Writes beside `path` and renames, so a failed write never leaves half a file. On failure returns false and puts
// the reason, naming the file that could not be written, in `failure`.
bool WritePam(const Picture& picture, const std::string& path, std::string& failure);
