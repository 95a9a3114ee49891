#include "platform/prompt_editor.h"

#include <optional>

#include "platform/cp932.h"

namespace plat {

namespace {

bool IsLead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// A lead byte at the very end (damaged preset) counts as one character so the caret never leaves the text.
size_t CharLength(std::string_view s, size_t at) {
  return IsLead(static_cast<unsigned char>(s[at])) && at + 1 < s.size() ? 2 : 1;
}

}  // namespace

size_t PromptEditor::FitBytes(std::string_view cp932, size_t maxBytes) {
  size_t at = 0;
  while (at < cp932.size()) {
    const size_t next = at + CharLength(cp932, at);
    if (next > maxBytes) break;
    at = next;
  }
  return at;
}

PromptEditor::PromptEditor(std::string_view presetCp932, size_t maxBytes)
    : text_(presetCp932.substr(0, FitBytes(presetCp932, maxBytes))), maxBytes_(maxBytes), caret_(text_.size()) {}

size_t PromptEditor::PrevBoundary(size_t at) const {
  // Lead and trail byte ranges overlap, so boundaries are only known when scanned from the start.
  size_t prev = 0, pos = 0;
  while (pos < at) {
    prev = pos;
    pos += CharLength(text_, pos);
  }
  return prev;
}

size_t PromptEditor::NextBoundary(size_t at) const { return at < text_.size() ? at + CharLength(text_, at) : at; }

bool PromptEditor::Insert(std::string_view utf8) {
  composition_.clear();
  const std::optional<std::string> cp932 = Utf8ToCp932(utf8);
  if (!cp932 || text_.size() + cp932->size() > maxBytes_) return false;
  text_.insert(caret_, *cp932);
  caret_ += cp932->size();
  return true;
}

void PromptEditor::Backspace() {
  if (caret_ == 0) return;
  const size_t from = PrevBoundary(caret_);
  text_.erase(from, caret_ - from);
  caret_ = from;
}

void PromptEditor::Delete() { text_.erase(caret_, NextBoundary(caret_) - caret_); }
void PromptEditor::Left() { caret_ = PrevBoundary(caret_); }
void PromptEditor::Right() { caret_ = NextBoundary(caret_); }
void PromptEditor::Home() { caret_ = 0; }
void PromptEditor::End() { caret_ = text_.size(); }

}  // namespace plat
