// Text: the message with its backlog row, the balloon message, the message number, and the message window's style
// and visibility.
#include <algorithm>
#include <cstring>

#include "scenario/commands/command.h"
#include "scenario/fixed_field.h"

namespace commands {
namespace {

// The message reduced to its double-byte characters, ruby readings dropped: the base of a ruby "<" base "<" reading
// ">" stays. A lead byte whose partner is the end of the text ends the walk.
void ReduceToDoubleByte(std::string_view text, bool dropRuby, char (&out)[256]) {
  std::memset(out, 0, sizeof out);
  size_t n = 0;
  bool rubyOpen = false;
  for (size_t i = 0; i < text.size() && text[i] != '\0';) {
    const auto b = static_cast<uint8_t>(text[i]);
    if (b > 0x80) {
      if (i + 1 >= text.size() || text[i + 1] == '\0') break;
      if (n + 2 <= sizeof out - 1) {
        out[n++] = text[i];
        out[n++] = text[i + 1];
      }
      i += 2;
      continue;
    }
    if (dropRuby && b == '<') {
      if (!rubyOpen) {
        rubyOpen = true;
        ++i;
        continue;
      }
      rubyOpen = false;
      const size_t close = text.find('>', i + 1);
      if (close == std::string_view::npos) break;
      i = close + 1;
      continue;
    }
    ++i;
  }
}

}  // namespace

void Message(const Command& c) {
  ScriptEngine& e = c.engine;
  const std::string_view text = c.String();
  e.messageText.assign(text);
  ReduceToDoubleByte(text, true, e.plainTextNoRuby);
  e.resumePosition = c.Next();

  App& app = *theApp;
  const int row = app.NewBacklogRow();
  CopyField(app.backlogText[row], e.messageText);
  CopyField(app.backlogSpeaker[row], e.speakerName);
  CopyField(app.backlogVoice[row], e.lineVoice);
  std::memset(e.lineVoice, 0, sizeof e.lineVoice);

  c.Proceed(AppMode::Message);
}

void SetMessageId(const Command& c) {
  c.engine.messageId = c.Word(1);
  c.Proceed();
}

void BalloonMessage(const Command& c) {
  ScriptEngine& e = c.engine;
  e.balloonX = ScriptCommand::Int16(c.bytes, 4);
  e.balloonY = ScriptCommand::Int16(c.bytes, 6);
  const std::string_view text = c.String();
  e.messageText.assign(text);
  ReduceToDoubleByte(text, false, e.plainTextNoRuby);
  c.Proceed(AppMode::Balloon);
}

void SetWindowStyle(const Command& c) { c.engine.OpSetWindowStyle(c.bytes, c.extent); }
void ShowSelectBase(const Command& c) { c.engine.OpShowSelectBase(c.bytes, c.extent); }
void HideWindow(const Command& c) { c.engine.OpHideWindow(c.bytes, c.extent); }

}  // namespace commands
