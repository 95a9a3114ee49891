# Writes OUT, a C++ source holding each file of IN (a ;-list) as bytes under its file name less ".txt".
# Bytes rather than string literals: the texts are UTF-8 with any characters, and stay exactly as written.
set(body "")
set(table "")
set(n 0)
foreach(file IN LISTS IN)
  get_filename_component(name "${file}" NAME)
  string(REGEX REPLACE "\\.txt$" "" name "${name}")
  file(READ "${file}" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
  string(APPEND body "const char kText${n}[] = {${bytes}};\n")
  string(APPEND table "    {\"${name}\", std::string_view(kText${n}, sizeof kText${n})},\n")
  math(EXPR n "${n} + 1")
endforeach()
file(WRITE "${OUT}.new" "// Made by the build from tools/morivane-tool/demo/scripts/*.txt; do not edit.
#include \"demo/demo.h\"

namespace demo {
namespace {
${body}}  // namespace

const std::vector<StoryScriptText>& StoryScriptTexts() {
  static const std::vector<StoryScriptText> texts = {
${table}  };
  return texts;
}

}  // namespace demo
")
execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different "${OUT}.new" "${OUT}")
file(REMOVE "${OUT}.new")
