// The comment field's editing rules: CP932 text, a byte limit that never splits a character, a caret that moves by
// whole characters, and the input method's uncommitted composition kept apart from the text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace plat {

class PromptEditor {
 public:
  // The preset text is cut at maxBytes without splitting a double-byte character; the caret goes to its end.
  PromptEditor(std::string_view presetCp932, size_t maxBytes);

  // Committed UTF-8 text: refused whole (false) if a character has no CP932 form or the text would pass the limit.
  bool Insert(std::string_view utf8);
  void Backspace();
  void Delete();
  void Left();
  void Right();
  void Home();
  void End();

  // The input method's text being composed, drawn at the caret; empty when no composition is active.
  void SetComposition(std::string_view utf8) { composition_ = utf8; }
  bool Composing() const { return !composition_.empty(); }
  const std::string& Composition() const { return composition_; }

  const std::string& Text() const { return text_; }
  size_t Caret() const { return caret_; }  // byte offset, always on a character boundary

  // The length of the whole characters of s that fit in maxBytes.
  static size_t FitBytes(std::string_view cp932, size_t maxBytes);

 private:
  size_t PrevBoundary(size_t at) const;
  size_t NextBoundary(size_t at) const;

  std::string text_;
  std::string composition_;
  size_t maxBytes_;
  size_t caret_ = 0;
};

}  // namespace plat
