// Dialog doubles for tests: message boxes recorded and answered from a script, and a scripted comment prompt.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/dialogs.h"
#include "platform/text_prompt.h"

namespace plat {

// Records every box (text and caption converted to UTF-8), prints "caption: text" to standard error and answers from
// the scripted queue, OK when it is empty.
class RecordingDialogs : public Dialogs {
 public:
  struct Box {
    std::string textUtf8, captionUtf8;
    BoxKind kind;
    bool owned;
  };
  BoxAnswer Show(std::string_view textCp932, std::string_view captionCp932, BoxKind kind, bool owned) override;

  void QueueAnswer(BoxAnswer a) { answers_.push_back(a); }
  const std::vector<Box>& Boxes() const { return boxes_; }
  void Clear() { boxes_.clear(); }
  bool quiet = false;                      // true: nothing printed to standard error
  std::function<void(const Box&)> onShow;  // runs while the box is "up", before it answers (e.g. to close the window)

 private:
  std::vector<Box> boxes_;
  std::deque<BoxAnswer> answers_;
};

// Answers from a queue of (result, text); records the caption and the preset text of each run; Cancel when empty.
class ScriptedPrompt : public TextPrompt {
 public:
  struct Run_ {
    std::string captionCp932, presetCp932;
    size_t maxBytes;
  };
  PromptResult Run(std::string_view captionCp932, std::string& textCp932, size_t maxBytes) override;

  void QueueAnswer(PromptResult r, std::string textCp932 = {}) { answers_.emplace_back(r, std::move(textCp932)); }
  const std::vector<Run_>& Runs() const { return runs_; }
  std::function<void()> onRun;  // runs while the dialog is "up", before it answers (e.g. to move the clock)

 private:
  std::deque<std::pair<PromptResult, std::string>> answers_;
  std::vector<Run_> runs_;
};

}  // namespace plat
