// The comment dialog on SDL: a modal loop drawn over the frozen window image, with the input method on.
#pragma once

#include <memory>

#include "platform/text_prompt.h"
#include "platform/window.h"

namespace plat {

// The window gives the picture the dialog is drawn over; the dialog has its own glyph source, so the engine's
// current face and height are left as they were.
std::unique_ptr<TextPrompt> MakeSdlPrompt(Window* window);

}  // namespace plat
