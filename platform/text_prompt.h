// The modal comment dialog: one edit field, OK and CANCEL.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace plat {

enum class PromptResult { Ok = 1, Cancel = 2 };

class TextPrompt {
 public:
  virtual ~TextPrompt() = default;
  virtual PromptResult Run(std::string_view captionCp932, std::string& textCp932, size_t maxBytes) = 0;
};

}  // namespace plat
