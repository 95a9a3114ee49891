// Writing a picture as a PAM file (RGB_ALPHA) for the tool's commands that produce pictures.
#pragma once

#include <string>

class Picture;

// Written whole or not at all (WriteWholeFile); on failure false, with the reason in `failure`.
bool WritePam(const Picture& picture, const std::string& path, std::string& failure);
