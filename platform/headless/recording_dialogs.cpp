// Dialog doubles: recorded message boxes and the scripted comment prompt.
#include "platform/headless/recording_dialogs.h"

#include <cstdio>

#include "platform/cp932.h"

namespace plat {

BoxAnswer RecordingDialogs::Show(std::string_view textCp932, std::string_view captionCp932, BoxKind kind, bool owned) {
  Box b{Cp932ToUtf8(textCp932), Cp932ToUtf8(captionCp932), kind, owned};
  if (!quiet) std::fprintf(stderr, "%s: %s\n", b.captionUtf8.c_str(), b.textUtf8.c_str());
  boxes_.push_back(std::move(b));
  // The box is already stored, so the hook finds it as Boxes().back().
  if (onShow) onShow(boxes_.back());
  // With no scripted answer every box gets Ok, so a test queues only the answers it needs.
  if (answers_.empty()) return BoxAnswer::Ok;
  BoxAnswer a = answers_.front();
  answers_.pop_front();
  return a;
}

PromptResult ScriptedPrompt::Run(std::string_view captionCp932, std::string& textCp932, size_t maxBytes) {
  // The preset is recorded before an answer can overwrite it.
  runs_.push_back({std::string(captionCp932), textCp932, maxBytes});
  if (onRun) onRun();
  if (answers_.empty()) return PromptResult::Cancel;
  auto [result, text] = std::move(answers_.front());
  answers_.pop_front();
  // Only an Ok answer replaces the caller's text; any other result leaves the preset untouched.
  if (result == PromptResult::Ok) textCp932 = std::move(text);
  return result;
}

}  // namespace plat
