// How the program tells a refusal of the FFmpeg module for want of memory from any other: the first ends the program
// the out-of-memory way, the others leave it without movies and say why.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace plat {

struct LoaderRefusal {
  bool outOfMemory = false;
  std::string why;  // dlerror's text, and the cause a probe found when the text names none
};

// The errno a mapping of `object`'s code meets (0: it maps), for the object as dlerror names it: a path, or the name
// of a library the module needs.
using CodeMappingProbe = std::function<int(std::string_view object)>;

// The dynamic loader gives the errno it met at the end of its text (": Cannot allocate memory"), but a segment it
// could not map comes without one, in the text and in errno alike (glibc 2.36), whether the address space was full or
// the file may not be mapped executable (a noexec mount: EPERM; a security policy: EACCES). Such a refusal is probed
// on the object named: memory when it maps, or meets ENOMEM or EAGAIN; its errno, and no memory, otherwise.
LoaderRefusal JudgeLoaderRefusal(std::string_view dlerrorText, const CodeMappingProbe& probe);

// The program's probe: the object's first page mapped as the loader maps code (read and execute, private). A library
// named without a folder is looked for in the folders of the libraries loaded; one not found there is taken to map.
int ProbeCodeMapping(std::string_view object);

}  // namespace plat
