// Modal message boxes with fixed texts and captions.
#pragma once

#include <string_view>

namespace plat {

enum class BoxKind { Ok, OkCancelQuestion };
enum class BoxAnswer { Ok, Cancel };

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  virtual BoxAnswer Show(std::string_view textCp932, std::string_view captionCp932, BoxKind kind, bool owned) = 0;
};

}  // namespace plat
