// Writing an output file of the tool whole or not at all.
#pragma once

#include <functional>
#include <ostream>
#include <string>

// Writes `path` through a temporary file of its own beside it and a rename (plat::HostOutput), so a failed write never
// leaves half a file: `write` puts the content on the stream. On failure returns false and puts the reason, naming the
// file that could not be written, in `failure`.
bool WriteWholeFile(const std::string& path, const std::function<void(std::ostream&)>& write, std::string& failure);
