// morivane-tool transition: draws one step of a numbered transition over the 800x600 screen and writes it as a PAM.
#include "engine/graphics/transition.h"

#include <charconv>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "command.h"
#include "engine/graphics/picture.h"
#include "pam.h"
#include "platform/posix/posix_files.h"

namespace {

// The whole string must be a decimal int32. Empty text, "+5", " 5", "5x" and out-of-range values
// all return false.
bool ParseInt(const std::string& text, int32_t& out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && ptr == end && !text.empty();
}

// Loads a BMP with the engine's decoder; null (with a message) when the file cannot be read or is refused.
std::unique_ptr<Picture> LoadBmp(const std::string& path) {
  std::string why;
  const auto read = plat::ReadHostFile(path, &why);
  if (!read) {
    std::fprintf(stderr, "transition: cannot read %s: %s\n", path.c_str(), why.c_str());
    return nullptr;
  }
  const std::vector<uint8_t>& file = *read;
  auto picture = std::make_unique<Picture>();
  // A picture is refused when its bytes cannot be read in, or when decoding returns 0.
  BitmapHandle block = picture->image->ReadBitmapBytes(file);
  if (!block || picture->image->DecodeBitmap(std::move(block), 0) == 0) {
    std::fprintf(stderr, "transition: %s: not a picture the engine can load\n", path.c_str());
    return nullptr;
  }
  return picture;
}

// Parses the arguments, loads OLD, NEW and the optional mask, copies OLD onto an 800x600 screen,
// draws NEW over it at LEVEL, and writes the screen as a PAM.
int RunTransitionCommand(const std::vector<std::string>& args) {
  std::string maskPath;
  std::vector<std::string> positional;
  for (size_t i = 0; i < args.size(); ++i) {
    // --mask may stand anywhere. A --mask with no value after it counts as a positional argument,
    // so the count check fails.
    if (args[i] == "--mask" && i + 1 < args.size()) {
      maskPath = args[++i];
    } else {
      positional.push_back(args[i]);
    }
  }
  int32_t code = 0, level = 0;
  if (positional.size() != 5) {
    return tool::kBadArguments;
  }
  if (!ParseInt(positional[0], code) || !ParseInt(positional[1], level)) {
    std::fprintf(stderr, "transition: CODE and LEVEL must be whole numbers (got '%s' and '%s')\n",
                 positional[0].c_str(), positional[1].c_str());
    return tool::kBadArguments;
  }
  // An out-of-range code only warns, and the run goes on to write the unchanged screen.
  if (code < 0 || code >= kTransitionCodeCount) {
    std::fprintf(stderr, "transition: code %d is outside 0-79 and draws nothing\n", code);
  }
  std::unique_ptr<Picture> old = LoadBmp(positional[2]);
  std::unique_ptr<Picture> fresh = LoadBmp(positional[3]);
  std::unique_ptr<Picture> mask = maskPath.empty() ? nullptr : LoadBmp(maskPath);
  // Each failed load has already printed its own message.
  if (!old || !fresh || (!maskPath.empty() && !mask)) return tool::kFailed;

  Picture screen;
  if (!screen.CreateKeyed(800, 600)) {
    std::fprintf(stderr, "transition: cannot make the 800x600 screen\n");
    return tool::kFailed;
  }
  // The screen starts as the old picture, so the step is drawn over it.
  screen.image->BlitCopy(old.get(), 0, 0, nullptr, nullptr, nullptr);
  // TransitionMask is set only for this call and cleared after it, so it never points at the mask
  // once the mask is freed on return.
  TransitionMask = mask.get();
  // The whole 800x600 rectangle is drawn at step level.
  RunTransition(static_cast<TransitionEffect>(code), &screen, fresh.get(), old.get(), 0, 0, 0, 0, 800, 600, level, 0);
  TransitionMask = nullptr;
  std::string failure;
  if (!WritePam(screen, positional[4], failure)) {
    std::fprintf(stderr, "transition: %s\n", failure.c_str());
    return tool::kFailed;
  }
  return 0;
}

}  // namespace

const tool::Command tool::kTransition{"transition", "CODE LEVEL OLD.bmp NEW.bmp OUT.pam [--mask MASK.bmp]",
                                      "draw one step of a numbered transition over the 800x600 screen as a PAM",
                                      RunTransitionCommand};
